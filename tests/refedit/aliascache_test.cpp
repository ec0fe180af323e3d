// The inspector captions per class and language: built once, kept until
// cleared, merged over several objects, and a failure cached for nothing.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "domain/menu/menuitems.h"
#include "domain/money/currencies.h"
#include "domain/staff/aliases.h"
#include "domain/staff/bandedrights.h"
#include "inspector/base/propaliases.h"
#include "kernel/programcontext.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "support/editordialogs.h"
#include "support/fakeinspectordata.h"

namespace vq::test {
namespace {

class AliasCache : public ::testing::Test {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override {
    ClearAliasesCache();
    aliasData_.Language = [this] { return language_; };
    aliasData_.Aliases = [this](TvqAliasGroupRec& rec) {
      ++queries_[rec.ClassType->ClassName() + ":" + rec.Language];
      if (fail_) throw Exception("alias settings unreadable");
      TvqAliases& level = levels_[rec.ClassType->ClassName() + rec.Language];
      level.SetAsText(rec.ClassType == TCurrency::StaticClass() ? "[Main=Main]\nName=" + rec.Language + " name\n"
                                                                : "[Main=Main]\nCode=" + rec.Language + " code\n");
      rec.Entries[0] = &level;
      return true;
    };
  }
  void TearDown() override { ClearAliasesCache(); }

  std::string language_ = "English";
  bool fail_ = false;
  std::map<std::string, int> queries_;
  std::map<std::string, TvqAliases> levels_;
  TFakeInspectorData aliasData_;
};

TEST_F(AliasCache, OneBuildPerClassAndLanguage) {
  TCurrency a, b;
  TvqAliases aliases;
  ASSERT_TRUE(LoadObjectsAliases({&a}, aliases, false));
  ASSERT_TRUE(LoadObjectsAliases({&b}, aliases, false));
  EXPECT_EQ(queries_["TCurrency:English"], 1);
  EXPECT_NE(aliases.GetAsText().find("English name"), std::string::npos) << aliases.GetAsText();
  language_ = "German";
  ASSERT_TRUE(LoadObjectsAliases({&a}, aliases, false));
  EXPECT_EQ(queries_["TCurrency:German"], 1);
  EXPECT_NE(aliases.GetAsText().find("German name"), std::string::npos);
  EXPECT_EQ(AliasesCacheSize(), 2);
  ClearAliasesCache();
  ASSERT_TRUE(LoadObjectsAliases({&a}, aliases, false));
  EXPECT_EQ(queries_["TCurrency:German"], 2);
}

TEST_F(AliasCache, SeveralClassesAreMerged) {
  TCurrency currency;
  TVQ7MenuItem dish;
  TvqAliases aliases;
  ASSERT_TRUE(LoadObjectsAliases({&currency, &dish}, aliases, false));
  const std::string text = aliases.GetAsText();
  EXPECT_NE(text.find("English name"), std::string::npos) << text;
  EXPECT_NE(text.find("English code"), std::string::npos) << text;
  EXPECT_TRUE(LoadObjectsAliases({}, aliases, false));
}

TEST_F(AliasCache, AFailureCachesNothingAndIsShownWhenAsked) {
  TCurrency currency;
  TvqAliases aliases;
  fail_ = true;
  EXPECT_THROW(LoadObjectsAliases({&currency}, aliases, false), Exception);
  std::vector<std::string> shown;
  dialogs_.OnError = [&](const std::string& m, const std::string&) {
    shown.push_back(m);
    return false;
  };
  EXPECT_FALSE(LoadObjectsAliases({&currency, &currency}, aliases, true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Inspection settings were not loaded due to following errors:", 0), 0u);
  EXPECT_NE(shown[0].find("The edit form will be closed."), std::string::npos);
  EXPECT_EQ(AliasesCacheSize(), 0);
  fail_ = false;
  EXPECT_TRUE(LoadObjectsAliases({&currency}, aliases, false));
  EXPECT_EQ(AliasesCacheSize(), 1);
}

TEST_F(AliasCache, ClearingWithNoticeTellsTheFormsOnlyOnceTheCacheIsEmpty) {
  TCurrency currency;
  TvqAliases aliases;
  ASSERT_TRUE(LoadObjectsAliases({&currency}, aliases, false));
  ASSERT_EQ(AliasesCacheSize(), 1);
  std::vector<int> sizesSeen;
  AliasesChangedHook.Set([&] { sizesSeen.push_back(AliasesCacheSize()); });
  ClearAliasesCacheAndNotify();
  ClearAliasesCache();
  AliasesChangedHook.Reset();
  EXPECT_EQ(sizesSeen, std::vector<int>{0}) << "the plain clear tells nobody";
}

// A window over a collection of currencies.
class TfmAliasProbe : public TfmRefEdit {
 public:
  explicit TfmAliasProbe(TReferentCollection* currencies) : TfmRefEdit(ProgramDialogs()), currencies_(currencies) {}
  std::string FormClassName() const override { return "TfmAliasProbe"; }
  void InitForm() override {
    SetCollections({currencies_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* currencies_;
};

// Message 1434 after the cache was cleared, and 9779 after the language
// changed, give the open window's inspector the new captions.
TEST_F(AliasCache, AWindowTakesTheNewCaptionsOnMessages1434And9779) {
  TReferentCollection currencies(TCurrency::StaticClass(), 16, 16);
  currencies.CreateItem(1);
  TfmAliasProbe window(&currencies);
  window.AfterConstruction();
  window.FormShow();
  ASSERT_TRUE(window.SelectRows({0}, true));
  const auto caption = [&window] {
    TvqInspectorRow* row = window.Inspector().FindRow("Name");
    return row != nullptr ? row->Caption : std::string("(no row)");
  };
  ASSERT_EQ(caption(), "English name");
  struct Case {
    const char* language;
    bool clearFirst;
    int message;
    std::string expected;
  } cases[] = {
      {"German", true, kMsgAliasesChanged, "German name"},
      {"French", false, wmLanguageChanged, "French name"},
      {"Dutch", false, wmSaved, "French name"},  // no caption message: nothing reloads
  };
  for (const Case& c : cases) {
    language_ = c.language;
    if (c.clearFirst) ClearAliasesCache();
    window.HandleWindowMessage(c.message);
    EXPECT_EQ(caption(), c.expected) << c.message;
  }
}

// The notifier clears the cache and tells the forms on item changes of
// origin 0 or 1 only, and sits in a collection's list once however often
// it subscribes.
TEST_F(AliasCache, TheNotifierReactsToItemChangesOfLocalOrigin) {
  int told = 0;
  AliasesChangedHook.Set([&] { ++told; });
  struct Case {
    uint8_t origin;
    TNotifyChangeType type;
    bool tells;
  } cases[] = {
      {0, nInserted, true}, {1, nUpdated, true},   {0, nDeleted, true},         {1, nCollectionLoaded, true},
      {2, nUpdated, false}, {3, nInserted, false}, {0, nDeletedAsChild, false},
  };
  for (const Case& c : cases) {
    TCurrency currency;
    TvqAliases aliases;
    ASSERT_TRUE(LoadObjectsAliases({&currency}, aliases, false));
    told = 0;
    TNotifyArgs args;
    args.Origin = c.origin;
    args.ChangeType = c.type;
    TAliasNotifier::Instance().Changed(args);
    EXPECT_EQ(told, c.tells ? 1 : 0) << int(c.origin) << " " << int(c.type);
    EXPECT_EQ(AliasesCacheSize(), c.tells ? 0 : 1);
  }
  AliasesChangedHook.Reset();

  StartBaseReferenceManager(false, "MAN1");
  TReferentCollection aliases(TCurrency::StaticClass(), 16, 16);
  RefCollectionTable()[kAliasesRefNo] = &aliases;
  const int before = aliases.Notifications().Count(kNotifySync);
  TAliasNotifier::Instance().Subscribe(kAliasesRefNo);
  TAliasNotifier::Instance().Subscribe(kAliasesRefNo);
  EXPECT_EQ(aliases.Notifications().Count(kNotifySync), before + 1);
  TAliasNotifier::Instance().Subscribe(kBandedPropsRightsRefNo);  // no such collection: nothing
  TAliasNotifier::Instance().Unsubscribe(kAliasesRefNo);
  EXPECT_EQ(aliases.Notifications().Count(kNotifySync), before);
  RefCollectionTable()[kAliasesRefNo] = nullptr;
  StopBaseReferenceManager();
}

}  // namespace
}  // namespace vq::test
