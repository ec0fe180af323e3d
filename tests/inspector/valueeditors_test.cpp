// The value editors: hours, network names, card-reader device idents and
// integers whose 0 is empty, on plain objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/halls/imagelists.h"
#include "domain/menu/prices.h"
#include "domain/money/currencies.h"
#include "domain/periphery/receipts.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/stations.h"
#include "fixtures.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/editors/graphicprop.h"
#include "inspector/editors/valueeditors.h"
#include "inspector/editors/valuerows.h"
#include "rtl/sysutils.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

template <class E>
std::unique_ptr<E> Bound(TObject* object, const char* property) {
  auto editor = std::make_unique<E>(nullptr, 1, nullptr);
  editor->SetDialogs(test::CurrentProgramDialogs());
  editor->SetPropEntry(0, object, object->ClassType()->FindProperty(property));
  return editor;
}

std::string Text(TvqPropertyEditor& e) {
  std::string text;
  e.GetValueText(text);
  return text;
}

TEST(ValueEditors, AnHourIsZeroToTwentyFourOrNoneAndNothingElse) {
  TSample s;
  auto hour = Bound<TFixedHourProperty>(&s, "Count");
  struct Case {
    const char* typed;
    bool accepted;
    int32_t stored;
    const char* shown;
  } cases[] = {
      {"24", true, 24, "24"}, {"0", true, 0, "0"},    {"", true, 255, ""},
      {"25", false, 255, ""}, {"-1", false, 255, ""}, {"x", false, 255, ""},
  };
  for (const Case& c : cases) {
    if (c.accepted) {
      EXPECT_NO_THROW(hour->SetValue(c.typed)) << c.typed;
    } else {
      EXPECT_THROW(hour->SetValue(c.typed), Exception) << c.typed;
    }
    EXPECT_EQ(s.FCount, c.stored) << c.typed;
    EXPECT_EQ(Text(*hour), c.shown) << c.typed;
  }
  try {
    hour->SetValue("25");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid Hour value 25");
  }
  EXPECT_EQ(hour->GetEditLimit(), 2);
}

TEST(ValueEditors, ANetworkNameTakesNoColonAndLongNamesOnlyWithANotice) {
  TCashStation station;
  auto name = Bound<TNetworkNameProperty>(&station, "NetName");
  std::vector<std::string> notices;
  NetworkNameNoticeHook.Set([&](const std::string& text) { notices.push_back(text); });
  name->SetValue("TILL1");
  EXPECT_EQ(station.FNetName, "TILL1");
  try {
    name->SetValue("TILL:2");
    ADD_FAILURE() << "a colon was taken";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 5066);
    EXPECT_EQ(e.Message(), "Property NetName can not contain any of the following characters: ':'");
  }
  EXPECT_EQ(station.FNetName, "TILL1");
  EXPECT_TRUE(notices.empty());
  name->SetValue("A-VERY-LONG-TILL-NAME");
  EXPECT_EQ(station.FNetName, "A-VERY-LONG-TILL-NAME");
  EXPECT_EQ(notices,
            std::vector<std::string>{"Network names longer than 16 symbols are not supported by NetBIOS protocol."});
  NetworkNameNoticeHook.Reset();
}

TEST(ValueEditors, ZeroReadsAsAcceptAnyOrAsEmpty) {
  TMcrAlgorithm algorithm;
  auto device = Bound<TMCRDeviceIdentPropertyEditor>(&algorithm, "MCRDeviceIdent");
  EXPECT_EQ(Text(*device), "Accept any");
  algorithm.FMCRDeviceIdent = 7;
  EXPECT_EQ(Text(*device), "7");
  TSample s;
  auto count = Bound<TvqIntegerNonZeroProperty>(&s, "Count");
  EXPECT_TRUE(count->IsValueEmpty());
  s.FCount = 3;
  EXPECT_FALSE(count->IsValueEmpty());
}

TEST(ValueEditors, AConstantPriceIsEditableOnlyOnAConstantsFormulaAndEmptyMeansNotSpecified) {
  TPriceFormula formula;
  auto fixed = Bound<TPriceConstProperty>(&formula, "Fixed");
  for (TPriceFormulaCalcType kind : {pfctScript, pfctManual, pfctConsts}) {
    formula.SetCalcType(kind);
    EXPECT_EQ(fixed->GetAttribute(paReadOnly), kind != pfctConsts) << int(kind);
  }
  struct Case {
    const char* typed;
    int64_t stored;
    const char* shown;
  } cases[] = {{"12.5", 1250, "12.50"},
               {"", kNoPrice, "[Not specified]"},
               {"0", 0, "0.00"},
               {"  ", kNoPrice, "[Not specified]"}};
  for (const Case& c : cases) {
    fixed->SetValue(c.typed);
    EXPECT_EQ(int64_t(formula.FFixed), c.stored) << c.typed;
    EXPECT_EQ(Text(*fixed), c.shown) << c.typed;
  }
}

TEST(ValueEditors, AFaceValueOfZeroCountsAsEmptyOnlyWhenAllAgree) {
  TCurrencyFaceValue a, b;
  auto face = std::make_unique<TvqABSMoneyNonZeroProperty>(nullptr, 2, nullptr);
  const TPropInfo* prop = TCurrencyFaceValue::StaticClass()->FindProperty("FaceValue");
  face->SetPropEntry(0, &a, prop);
  face->SetPropEntry(1, &b, prop);
  EXPECT_TRUE(face->IsValueEmpty());
  b.FFaceValue = TMoney(500);
  EXPECT_FALSE(face->IsValueEmpty());
  a.FFaceValue = TMoney(-500);
  EXPECT_EQ(Text(*face), "5.00");
}

TEST(ValueEditors, AnImageNodesPictureIsNoneOrBitmapAndGoesThroughThePictureDialog) {
  TImageNode node;
  auto image = Bound<TImageBitmapEdit>(&node, "Image");
  EXPECT_EQ(Text(*image), "(None)");
  node.SetImage(std::string("BM\x3e\0\0\0", 6));
  EXPECT_EQ(Text(*image), "(Bitmap)");
  // The dialog sees the node's bytes and hands new ones back; cancelled, nothing changes.
  std::string seen;
  bool accept = true;
  TScriptedContext context;
  context.Dialogs.OnModal(&ExecPictureDialog, [&](TvqPictureDialogData& data, TUserDialogs&) {
    seen = data.Graphic.Data;
    data.Graphic.Data = "GIF89a";
    return accept;
  });
  image->Edit(false);
  EXPECT_EQ(seen, std::string("BM\x3e\0\0\0", 6));
  EXPECT_EQ(node.GetImage(), "GIF89a");
  accept = false;
  EXPECT_THROW(image->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(node.GetImage(), "GIF89a");
  image->SetValue("");
  EXPECT_EQ(node.GetImage(), "");
  EXPECT_EQ(Text(*image), "(None)");
}

TEST(ValueEditors, FiscalPrintFlagsAreAUserSetRow) {
  RegisterValueEditors();
  TMaket maket;
  const TPropInfo* prop = TMaket::StaticClass()->FindProperty("FiscRegFlags");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(GetPropertyEditorClass(prop, &maket), TFiscRegPrintFlagsPropertyEditor::StaticEditorClass());
  auto flags = Bound<TFiscRegPrintFlagsPropertyEditor>(&maket, "FiscRegFlags");
  auto plain = Bound<TUserSetProperty>(&maket, "FiscRegFlags");
  for (uint32_t bits : {0u, 1u, 3u}) {
    maket.SetFiscRegFlags(tFiscRegPrintFlags::FromBits(bits));
    EXPECT_EQ(Text(*flags), Text(*plain)) << bits;
    EXPECT_TRUE(flags->GetAttribute(paSubProperties));
  }
}

}  // namespace
}  // namespace vq::test
