// Data languages: dictionaries loaded from a server station's "GetLangFiles",
// the per-thread choice of the alternative language, layout ids and the
// keyboard each mode asks for.
#include <gtest/gtest.h>

#include <thread>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "core/text/datalangs.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"

namespace vq::test {
namespace {

const char* kMain = "Deutsch\n \n00000407\n \n85\n \n85\nSalt\nSalz\nPepper\nPfeffer\n";
const char* kAlt = "Russian\n \n00000419\n \n85\n \n85\nSalt\nСоль\n";

class DataLangs : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    ResetDataDict(MainDataDict());
    ResetDataDict(AltDataDict());
    SetAltLanguageActive(false, 0);
  }
  void TearDown() override {
    ResetDataDict(MainDataDict());
    ResetDataDict(AltDataDict());
    SetAltLanguageActive(false, 0);
    ErrorKernel().Reset();
  }
};

class DataLangsFromServer : public DataLangs {
 protected:
  void SetUp() override {
    DataLangs::SetUp();
    task0_ = std::make_unique<TTask0Scope>();
    test::StartStationPair(a_, b_);
  }
  void TearDown() override {
    test::StopStationPair(*a_, *b_);
    task0_.reset();
    ClearServerFunctions();
    DataLangs::TearDown();
  }

  void Serve(TArrayOfConst answer) {
    RegisterOwnServerFunction(
        "GetLangFiles", [answer](const TArrayOfConst&, TArrayOfConst& results) { SetRPCValues(answer, results); });
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(DataLangsFromServer, BothDictionariesComeFromTheServer) {
  Serve({TVarRec(kMain), TVarRec(kAlt), TVarRec("data.DEU"), TVarRec("lang/data.rus")});
  LoadDataLanguages("B");
  EXPECT_EQ(MainDataDict().LangName, "Deutsch");
  EXPECT_EQ(MainDataDict().Ext, ".DEU");
  EXPECT_EQ(AltDataDict().Ext, ".rus");  // as given, not upper-cased
  std::string out;
  TranslateDataText("Salt", false, out);
  EXPECT_EQ(out, "Salz");
  TranslateDataText("Salt", true, out);
  EXPECT_EQ(out, "Соль");
  TranslateDataText("Pepper", true, out);
  EXPECT_EQ(out, "Pepper");
  EXPECT_EQ(GetDataLangLayoutId(), 0x0407);
  EXPECT_EQ(GetDataLangCharset(), 85);

  // An empty content resets that dictionary.
  Serve({TVarRec(kMain), TVarRec(""), TVarRec("data.DEU"), TVarRec("")});
  LoadDataLanguages("B");
  EXPECT_EQ(AltDataDict().LangName, "English");
  EXPECT_EQ(AltDataDict().KbdName, "00000409");
  EXPECT_EQ(AltDataDict().Count(), 0);
}

TEST_F(DataLangsFromServer, FailedLoadReports803AndChangesNothing) {
  Serve({TVarRec(kMain), TVarRec(kAlt), TVarRec("data.DEU"), TVarRec("data.RUS")});
  LoadDataLanguages("B");
  struct Case {
    const char* server;
    TArrayOfConst answer;
  } cases[] = {
      {"NOWHERE", {}},
      {"B", {TVarRec("only"), TVarRec("two")}},
      {"B", {TVarRec(1), TVarRec(2), TVarRec(3), TVarRec(4)}},
  };
  for (auto& c : cases) {
    Serve(c.answer);
    ErrorKernel().ErrorInfo().LastCode = 0;
    LoadDataLanguages(c.server);
    EXPECT_EQ(ErrorKernel().LastError(), 803) << c.server;
    EXPECT_EQ(MainDataDict().LangName, "Deutsch");
    EXPECT_EQ(AltDataDict().LangName, "Russian");
  }
}

TEST_F(DataLangs, EachThreadMayChooseTheAlternativeLanguage) {
  LoadDataDict(MainDataDict(), kMain, "x.DEU");
  LoadDataDict(AltDataDict(), kAlt, "x.RUS");
  bool inThread = false, otherThread = true;
  std::thread own([&] {
    SetAltLanguageActive(true, 1);
    inThread = IsAltLanguageActive();
    std::thread other([&] { otherThread = IsAltLanguageActive(); });
    other.join();
    // Without scope bit 0 the thread's own choice is cleared first.
    SetAltLanguageActive(false, 0);
    EXPECT_FALSE(IsAltLanguageActive());
    SetAltLanguageActive(true, 0);
  });
  own.join();
  EXPECT_TRUE(inThread);
  EXPECT_FALSE(otherThread);
  EXPECT_TRUE(IsAltLanguageActive());  // the process-wide flag
  EXPECT_EQ(GetDataLangLayoutId(), 0x0419);
  std::string out;
  TranslateCurDataText("Salt", out);
  EXPECT_EQ(out, "Соль");
}

TEST_F(DataLangs, LayoutIdsAndKeyboards) {
  struct Case {
    const char* kbd;
    int expected;  // -1: conversion error
  } cases[] = {{"", 1024}, {"00000419", 1049}, {"00010409", 0x0409}, {"zz", -1}};
  for (auto& c : cases) {
    MainDataDict().KbdName = c.kbd;
    if (c.expected < 0)
      EXPECT_THROW(GetDataLangLayoutId(), EConvertError) << c.kbd;
    else
      EXPECT_EQ(GetDataLangLayoutId(), c.expected) << c.kbd;
  }

  MainDataDict().KbdName = "00000419";
  MainDataDict().ToCharset = 204;
  AltDataDict().KbdName = "00000409";
  AltDataDict().ToCharset = 0;
  EXPECT_EQ(LanguageKeyboardId(3), "00000409");
  AltDataDict().ToCharset = 204;
  EXPECT_EQ(LanguageKeyboardId(3), "00000009");
  EXPECT_EQ(LanguageKeyboardId(2), "00000409");
  EXPECT_EQ(LanguageKeyboardId(7), "");

  EXPECT_TRUE(ActivateLanguageKeyboard(0));
  EXPECT_FALSE(ActivateLanguageKeyboard(7));
  AltDataDict().KbdName = "";
  EXPECT_FALSE(ActivateLanguageKeyboard(2));

  // No layout can be activated here; 804 is reported at most once per run.
  int reports = 0;
  for (int i = 0; i < 2; ++i) {
    ErrorKernel().ErrorInfo().LastCode = 0;
    EXPECT_FALSE(ActivateLanguageKeyboard(1));
    if (ErrorKernel().LastError() == 804) ++reports;
  }
  EXPECT_LE(reports, 1);
}

}  // namespace
}  // namespace vq::test
