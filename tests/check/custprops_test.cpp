// Custom order properties: names, the type lookup, both text forms, the
// display value and the order's stored string.
#include <gtest/gtest.h>

#include <string>

#include "check/custprops.h"
#include "check/orders.h"
#include "checkrefs_fixture.h"
#include "core/text/charsets.h"
#include "domain/meta/enumregistry.h"
#include "domain/meta/generatedprops.h"
#include "refs/items/leafcollections.h"

namespace vq::test {
namespace {

class CustomProps : public CheckRefsFixture {
 protected:
  CustomProps() {
    // Types are usable under an active group of the groups' classifier.
    RefCollectionNames()[kGeneratedPropGroupsRefNo] = "GeneratedPropGroups";
    auto* groups = new TGeneratedPropGroups;
    groups->SetName("GeneratedPropGroups");
    groups->MarkLoaded();
    RefCollectionNames()[kGeneratedPropTypesRefNo] = "GeneratedPropTypes";
    types_ = new TGeneratedPropTypes;
    types_->SetName("GeneratedPropTypes");
    types_->MarkLoaded();
    groups->GetLeafCollections().AddCollection(types_);
    for (int32_t ident : {0, 1, 2}) {
      auto* group = static_cast<TGeneratedPropGroup*>(groups->CreateItem(ident));
      group->FName = dynstr040("Group " + std::to_string(ident));
      group->FGroupKind = ident == 1 ? gpkOrderProps : gpkRefProps;
      group->FStatus = rsActive;
    }
    groups->FindRoot();
    Type(10, 1, "DeliveryNote", 0, "{11111111-2222-3333-4444-555555555555}");
    Type(11, 1, "Courier", 5)->FVQPropRefID = TLinkToRefColID(55);
    Type(12, 1, "Mood", 4);
    Type(13, 2, "Colour", 0, "{66666666-2222-3333-4444-555555555555}");
    Type(14, 1, "Retired", 0)->FStatus = rsInactive;
    auto* tables = NewCollection(55, "Tables", TNamedClassifierItem::StaticClass());
    AddNamed(tables, 7, "Terrace")->FStatus = rsActive;
    auto* values = NewCollection(kEnumDataInfosRefNo, "EnumDataInfos", TEnumDataInfo::StaticClass());
    auto* happy = AddNamed<TEnumDataInfo>(values, 3, "Happy");
    happy->FStatus = rsActive;
    happy->SetFlag(TReferentItem::rfLoading, true);
    happy->SetGUIDString("{ABCDEF00-2222-3333-4444-555555555555}");
    happy->SetFlag(TReferentItem::rfLoading, false);
    saved_ = DataLanguageSettings();
    TDataLanguageSettings cyrillic = saved_;
    cyrillic.MainCharset = 204;
    SetDataLanguageSettings(cyrillic);
  }
  ~CustomProps() override { SetDataLanguageSettings(saved_); }

  TGeneratedPropType* Type(int32_t ident, int32_t group, const std::string& name, int32_t kind,
                           const std::string& guid = {}) {
    auto* type = static_cast<TGeneratedPropType*>(types_->CreateItem(ident));
    type->SetFlag(TReferentItem::rfLoading, true);
    type->FName = dynstr040(name);
    type->SetParent(TLinkToGeneratedPropGroup(group));
    type->FVQTypeName = dynstr040(name);
    type->FVQPropKind = TIntsEnum(kind);
    if (!guid.empty()) type->SetGUIDString(guid);
    type->FStatus = rsActive;
    type->SetFlag(TReferentItem::rfLoading, false);
    return type;
  }

  TReferentCollection* types_ = nullptr;
  TDataLanguageSettings saved_;
};

TEST_F(CustomProps, NamesFindTheirPropertyIgnoringCase) {
  TCustomProps props;
  props.SetValue("", "lost");
  props.SetValue("0", "lost");
  EXPECT_EQ(props.GetCount(), 0) << "an empty name and \"0\" change nothing";

  props.SetValue("Table Note", "by the window");
  props.SetValue("deliverynote", "ring twice");
  props.SetValue("{66666666-2222-3333-4444-555555555555}", "red");
  ASSERT_EQ(props.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(props.GetProp(i)->GetUNI(), i + 1);

  EXPECT_EQ(props.GetValue("TABLE NOTE"), "by the window");
  props.SetValue("TABLE NOTE", "by the door");
  EXPECT_EQ(props.GetCount(), 3) << "set again under capitals: the same property";
  EXPECT_EQ(props.GetValue("table note"), "by the door");

  // A type found by system name or GUID gives the property its ident; an
  // order-property type also answers to its GUID and its system name.
  TCustomProp* note = props.GetProp(1);
  EXPECT_EQ(note->Sifr, 10);
  EXPECT_TRUE(note->IsOrderPropType());
  EXPECT_EQ(props.IndexOf("{11111111-2222-3333-4444-555555555555}"), 1);
  EXPECT_EQ(props.IndexOf("DELIVERYNOTE"), 1);
  TCustomProp* colour = props.GetProp(2);
  EXPECT_EQ(colour->Sifr, 13);
  EXPECT_FALSE(colour->IsOrderPropType()) << "a type of item properties";
  EXPECT_EQ(props.IndexOf("Colour"), -1) << "only order-property types match by system name";
  EXPECT_EQ(props.GetProp(0)->Sifr, 0);
  EXPECT_EQ(props.IndexOf("nothing"), -1);
  EXPECT_EQ(props.GetValue("nothing"), "");

  EXPECT_EQ(FindTypeIdent("Retired"), 0) << "inactive types are not found by name";
  EXPECT_EQ(FindTypeIdent("courier"), 11);
}

TEST_F(CustomProps, TextFormsAndKinds) {
  TCustomProps props;
  props.SetValueEx("Greeting", "Щи", true);
  TCustomProp* greeting = props.GetProp(0);
  EXPECT_EQ(greeting->VQPropKind, 2) << "untyped UTF-8";
  EXPECT_EQ(greeting->Value, "\xD9\xE8") << "the data language's 8-bit form";
  EXPECT_EQ(greeting->Value_UTF8, "Щи");
  EXPECT_EQ(greeting->GetDisplayValue(),
            "\xEF\xBB\xBF"
            "Щи");
  greeting->Value_UTF8 =
      "\xEF\xBB\xBF"
      "Щи";
  EXPECT_EQ(greeting->GetDisplayValue(),
            "\xEF\xBB\xBF"
            "Щи")
      << "one mark only";

  props.SetValue("Greeting", "\xD9\xE8");
  EXPECT_EQ(greeting->VQPropKind, 0) << "untyped 8-bit";
  EXPECT_EQ(greeting->Value_UTF8, "Щи");
  EXPECT_EQ(greeting->GetDisplayValue(), "\xD9\xE8");

  // Typed properties keep their type's kind whatever form the value takes.
  struct Case {
    const char* name;
    const char* value;
    int32_t kind;
    const char* shown;
  };
  const Case cases[] = {
      {"Courier", "7", 5, "Terrace"},
      {"Courier", "8", 5, "id = 8"},
      {"Courier", "x", 5, ""},
      {"Mood", "{ABCDEF00-2222-3333-4444-555555555555}", 4, "Happy"},
      {"Mood", "{00000000-2222-3333-4444-555555555555}", 4, "{00000000-2222-3333-4444-555555555555}"},
  };
  for (const Case& c : cases) {
    props.SetValueEx(c.name, c.value, true);
    TCustomProp* prop = props.GetProp(props.IndexOf(c.name));
    EXPECT_EQ(prop->VQPropKind, c.kind) << c.name;
    EXPECT_EQ(prop->GetDisplayValue(), c.shown) << c.value;
  }
}

TEST_F(CustomProps, TheTypeIsLookedUpOnce) {
  TCustomProp prop;
  prop.PropName = "Courier";
  ASSERT_NE(prop.GetPropType(), nullptr);
  EXPECT_EQ(prop.Sifr, 11);
  prop.PropName = "Mood";
  EXPECT_EQ(prop.GetPropType()->GetIdent(), 11) << "a renamed property keeps its type";
  TCustomProp missing;
  missing.PropName = "Nowhere";
  EXPECT_EQ(missing.GetPropType(), nullptr);
  EXPECT_EQ(missing.Sifr, 0);
}

TEST_F(CustomProps, AnOrderStoresItsPropertiesAsOneString) {
  TOrder order;
  EXPECT_EQ(order.GetCustomPropsString(), "") << "none: the empty text";
  order.GetCustomProps()->SetValue("DeliveryNote", "ring twice");
  order.GetCustomProps()->SetValueEx("Greeting", "Щи", true);
  const std::string stored = order.SaveToString();

  TOrder loaded;
  loaded.LoadFromString(stored);
  TCustomProps* props = loaded.GetCustomProps();
  ASSERT_EQ(props->GetCount(), 2);
  EXPECT_EQ(props->GetValue("deliverynote"), "ring twice");
  EXPECT_EQ(props->GetProp(1)->Value_UTF8, "Щи");
  EXPECT_EQ(props->GetProp(1)->Value, "\xD9\xE8");
  EXPECT_EQ(props->GetProp(1)->PropName, "Greeting");
  EXPECT_EQ(props->GetProp(1)->VQPropKind, 2);
  EXPECT_EQ(loaded.SaveToString(), stored);

  TCustomProps fromText(order.GetCustomPropsString());
  EXPECT_EQ(fromText.GetCount(), 2);
  fromText.LoadFromString("");
  EXPECT_EQ(fromText.GetCount(), 0) << "an empty text clears";
}

}  // namespace
}  // namespace vq::test
