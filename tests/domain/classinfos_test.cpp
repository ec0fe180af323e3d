// Class infos: lookup by class name, list merging, property logging, class
// captions and unique names; history values.
#include <gtest/gtest.h>

#include "domain/meta/classinfos.h"
#include "domain/settings/parameters.h"
#include "domain_fixture.h"

namespace vq::test {

// A class whose name is longer than the 32 characters a class info keeps.
class TAVeryLongClassNameThatExceedsThirtyTwo : public TNamedItem {
  VQ_OBJECT(TAVeryLongClassNameThatExceedsThirtyTwo, TNamedItem)
 public:
  using TNamedItem::TNamedItem;
};
VQ_BEGIN_CLASS(TAVeryLongClassNameThatExceedsThirtyTwo)
VQ_END_CLASS

// A class without an info of its own below one that has one.
class TTestNamedKind : public TTestNamed {
  VQ_OBJECT(TTestNamedKind, TTestNamed)
 public:
  using TTestNamed::TTestNamed;
};
VQ_BEGIN_CLASS(TTestNamedKind)
VQ_END_CLASS

namespace {

class ClassInfosTest : public DomainFixture {
 protected:
  ClassInfosTest() {
    RefCollectionNames()[kClassInfosRefNo] = "CLASSINFOS";
    infos_ = new TClassInfos;
    infos_->SetName("CLASSINFOS");
  }
  TClassInfoItem* Info(int32_t ident, const std::string& className, const std::string& hidden) {
    auto* info = static_cast<TClassInfoItem*>(infos_->CreateItem(ident));
    info->SetNameOfClass(String32(className));
    info->List(ciplHidden).SetText(hidden);
    return info;
  }
  TClassInfos* infos_ = nullptr;
};

TEST_F(ClassInfosTest, FoundByTheUpperCasedClassName) {
  TClassInfoItem* named = Info(30 * 256 + 1, "tTestNamed", "");
  named->FUserName = dynstr040("Test thing");
  named->FUserPlName = dynstr040("Test things");
  Info(30 * 256 + 2, TAVeryLongClassNameThatExceedsThirtyTwo::StaticClass()->ClassName(), "");
  infos_->MarkLoaded();
  EXPECT_EQ(named->FNameOfClass.Value(), "TTESTNAMED");
  EXPECT_EQ(FindClassInfo(TTestNamed::StaticClass()), named);
  EXPECT_EQ(FindClassInfo(TAVeryLongClassNameThatExceedsThirtyTwo::StaticClass()), nullptr)
      << "the stored name is cut to 32 characters, the lookup is not";
  EXPECT_EQ(FindClassInfo(static_cast<TClass>(nullptr)), nullptr);
  EXPECT_EQ(named->GetRefNo(), 30);
  TTestNamed item;
  EXPECT_EQ(item.GetClassCaption(), "Test thing");
  std::string plural;
  ClassCaptionPluralHook(TTestNamed::StaticClass(), plural);
  EXPECT_EQ(plural, "Test things");
  // Without an info the class name reads as words; an info without its
  // plural gives the singular name for both.
  std::string other;
  ClassCaptionHook(TNamedItem::StaticClass(), other);
  EXPECT_EQ(other, "");
  EXPECT_EQ(GetClassCaption(TNamedItem::StaticClass()), "Named item");
  EXPECT_EQ(GetClassCaptionPlural(TNamedItem::StaticClass()), "Named item");
  EXPECT_EQ(GetClassCaption(TTestNamedKind::StaticClass()), "Test thing") << "the nearest described ancestor's";
  EXPECT_EQ(GetClassCaptionPlural(TTestNamedKind::StaticClass()), "Test things");
  named->FUserPlName = dynstr040("");
  EXPECT_EQ(GetClassCaptionPlural(TTestNamed::StaticClass()), "Test thing");
  TClassInfoItem bad(65536);
  EXPECT_THROW(bad.GetRefNo(), ERangeError);
}

// The collection keeps its infos in an order by ciNameOfClass, through
// which a loaded collection is searched; before the load a scan finds them.
TEST_F(ClassInfosTest, TheNameOfClassKeysTheCollectionsOrder) {
  TClassInfoItem* named = Info(30 * 256 + 1, "TTestNamed", "");
  Info(30 * 256 + 2, "TNamedItem", "");
  EXPECT_EQ(FindClassInfo(TTestNamed::StaticClass()), named) << "not loaded yet";
  infos_->MarkLoaded();
  std::string key;
  named->GetSecondaryKey(0, key);
  EXPECT_EQ(key, "TTESTNAMED");
  EXPECT_EQ(infos_->FindBySecondaryKey("TTESTNAMED", 0, IllegalIdent), named);
  EXPECT_EQ(FindClassInfo(TTestNamed::StaticClass()), named);
  // A renamed info is found by its new name once posted.
  named->BeginEdit();
  named->SetNameOfClass(String32("TTestNamedKind"));
  named->Post();
  EXPECT_EQ(FindClassInfo(TTestNamedKind::StaticClass()), named);
  EXPECT_EQ(infos_->FindBySecondaryKey("TTESTNAMED", 0, IllegalIdent), nullptr);
}

TEST_F(ClassInfosTest, ListsMergeTheGlobalCollectionAndConditionalInfosOnce) {
  Info(kGlobalClassInfo, "", "Global");
  Info(30 * 256, "", "Collection");
  TClassInfoItem* mine = Info(30 * 256 + 1, "TTESTNAMED", "Own");
  Info(30 * 256 + 2, "TOTHER", "Sibling");  // neither collection-level nor conditional
  TClassInfoItem* conditional = Info(31 * 256 + 5, "TELSEWHERE", "Elsewhere");
  conditional->FConditionParameter = 77;
  TClassInfoItem* general = Info(7, "TANY", "Conditional");  // collection number 0
  general->FConditionParameter = 78;
  Info(8, "TANYMORE", "Unset")->FConditionParameter = 79;  // a missing parameter counts as on
  infos_->MarkLoaded();
  // A condition holds while its Boolean system parameter is off.
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  static_cast<TParameter*>(params->CreateItem(77))->FShortValue = 0;
  auto* on = static_cast<TParameter*>(params->CreateItem(78));
  on->FShortValue = 1;
  params->MarkLoaded();
  EXPECT_TRUE(ClassInfoConditionHolds(0));
  EXPECT_TRUE(ClassInfoConditionHolds(77));
  EXPECT_FALSE(ClassInfoConditionHolds(78));
  EXPECT_FALSE(ClassInfoConditionHolds(79));
  EXPECT_EQ(mine->GetPropList(ciplHidden).CommaText(), "Own,Global,Collection");
  EXPECT_EQ(mine->GetPropList(ciplHidden).CommaText(), "Own,Global,Collection") << "merged once";
  on->FShortValue = 0;
  EXPECT_EQ(mine->GetPropList(ciplReadOnly).Count(), 0);
  TClassInfoItem* fresh = Info(30 * 256 + 3, "TNEW", "New");
  EXPECT_EQ(fresh->GetPropList(ciplHidden).CommaText(), "New,Global,Conditional,Collection")
      << "in collection order; item-class infos without a condition and other collections stay out";
}

TEST_F(ClassInfosTest, PropertyLoggingAndStandardEntries) {
  TClassInfoItem* info = Info(30 * 256 + 1, "TTESTNAMED", "");
  infos_->MarkLoaded();
  info->SetPropertyLogged("Status", false);
  info->SetPropertyLogged("PRICETYPES^12", false);
  EXPECT_FALSE(info->IsPropertyLogged("Status"));
  EXPECT_FALSE(info->IsPropertyLogged("PRICETYPES^3")) << "cut after the first ^";
  EXPECT_TRUE(info->IsPropertyLogged("Comment"));
  AddStandardLogging();
  EXPECT_TRUE(info->IsPropertyLogged("Status")) << "the standard entries win";
  EXPECT_FALSE(info->IsPropertyLogged("AssignChildsOnServer"));
  // A second call (the server's copy already had them) adds nothing.
  const std::string once = info->List(ciplCompLog).Text();
  AddStandardLogging();
  EXPECT_EQ(info->List(ciplCompLog).Text(), once);
  info->SetPropertyLogged("PRICETYPES^", true);
  EXPECT_TRUE(info->IsPropertyLogged("PRICETYPES^1"));
}

// Unique names are demanded where the collection's class info asks for them,
// and only while system parameter 81 is on.
TEST_F(ClassInfosTest, CollectionInfosDemandUniqueNamesWhileParameter81IsOn) {
  TClassInfoItem* collection = Info(20 * 256, "", "");
  infos_->MarkLoaded();
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  auto* param81 = static_cast<TParameter*>(params->CreateItem(kParamCheckItemNameUnique));
  params->MarkLoaded();
  const struct {
    bool parameterOn, infoAsks, unique;
  } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const auto& k : cases) {
    param81->FShortValue = k.parameterOn ? 1 : 0;
    collection->FNamesUnique = k.infoAsks;
    EXPECT_EQ(NamesUniqueHook(20), k.unique) << k.parameterOn << " " << k.infoAsks;
  }
  EXPECT_EQ(CollectionInfo(20), collection);
}

// Names are unique only where parameter 81 is on and the collection's info
// asks for it: there a new active item named like another is renamed, and
// activating a new draft of that name is refused (644); elsewhere a second
// "Cafe" stays "Cafe".
TEST_F(ClassInfosTest, ASecondActiveNameIsKeptUnlessUniqueNamesAreDemanded) {
  TClassInfoItem* info = Info(20 * 256, "", "");
  infos_->MarkLoaded();
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  auto* param81 = static_cast<TParameter*>(params->CreateItem(kParamCheckItemNameUnique));
  params->MarkLoaded();
  TTestNamedCollection* cafes = NewCollection(20, "CAFES");
  cafes->Add(1, "Cafe", 1, rsActive);
  const struct {
    bool parameterOn, infoAsks;
    const char* renamedTo;
    int activation;
  } cases[] = {
      {false, false, "Cafe", 0}, {false, true, "Cafe", 0}, {true, false, "Cafe", 0}, {true, true, "Cafe (1)", 644}};
  int32_t ident = 2;
  for (const auto& k : cases) {
    param81->FShortValue = k.parameterOn ? 1 : 0;
    info->FNamesUnique = k.infoAsks;
    TTestNamed* named = cafes->Add(ident, "Other", ident, rsActive, true);
    named->SetName(dynstr040("Cafe"));
    EXPECT_EQ(named->FName.Value(), k.renamedTo) << k.parameterOn << " " << k.infoAsks;
    named->SetStatus(rsInactive);
    ++ident;
    TTestNamed* draft = cafes->Add(ident, "Cafe", ident, rsDraft, true);
    EXPECT_EQ(CodeOf([&] { draft->SetStatus(rsActive); }), k.activation) << k.parameterOn << " " << k.infoAsks;
    EXPECT_EQ(draft->FName.Value(), "Cafe");
    draft->SetStatus(rsInactive);
    ++ident;
  }
}

TEST_F(ClassInfosTest, NestedListsAreOwnedCopiedAndKeptInTheirTables) {
  TClassInfoItem* source = Info(10 * 256, "TVQ7MENUITEM", "");
  auto* help = static_cast<TSQLProp*>(source->GetSQLProps()->CreateItem(3));
  help->GetSQLPropHelp()->Add("SELECT NAME FROM MENU");
  source->GetHideItems()->CreateItem(77);
  TClassInfoItem copy;
  copy.Assign(source);
  auto* copied = static_cast<TSQLProp*>(copy.GetSQLProps()->FindItem(3));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, help);
  EXPECT_EQ(copied->GetSQLPropHelp()->Text(), help->GetSQLPropHelp()->Text());
  help->GetSQLPropHelp()->Add("ORDER BY NAME");
  EXPECT_EQ(copied->GetSQLPropHelp()->Count(), 1) << "the copy owns its own lines";
  EXPECT_NE(copy.GetHideItems()->FindItem(77), nullptr);

  // Published after PropRestricts.
  const auto& props = TClassInfoItem::StaticClass()->Properties();
  auto at = [&](const char* name) {
    for (size_t i = 0; i < props.size(); ++i)
      if (props[i]->Name == name) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(at("SQLProps"), 0);
  EXPECT_EQ(at("SQLProps"), at("PropRestricts") + 1);

  // The tables and their key and owner columns.
  struct Case {
    const char* property;
    const char* table;
  };
  const Case cases[] = {{"HideItems", "ClassInfoHideItems"},
                        {"PropRestricts", "ClassInfoPropRestricts"},
                        {"SQLProps", "ClassInfoSQLProps"}};
  for (const Case& c : cases) EXPECT_EQ(infos_->GetFieldName(c.property), c.table) << c.property;
  EXPECT_EQ(TSQLProps().GetFieldName("$Imposible$"), "EXTBASECONF");
  EXPECT_EQ(TSQLProps().GetFieldName("$PRNTFIELD$"), "CLASSINFO");
}

TEST(HistoryTest, LogValuesReadTheirBytesInMemoryOrder) {
  TLogValue v;
  v.SetInteger(0x01020304);
  EXPECT_EQ(v.FValue.size(), 4u);
  EXPECT_EQ(v.AsInteger(), 0x01020304);
  EXPECT_EQ(v.AsInt64(), 0x01020304) << "padded with zero bytes";
  v.SetInt64(-2);
  EXPECT_EQ(v.AsInt64(), -2);
  v.FValue = "A";
  EXPECT_EQ(v.AsInteger(), 65);
  EXPECT_EQ(HistoryModeCaption(15), "Added As Child");
  EXPECT_EQ(HistoryModeCaption(16), "");
  EXPECT_TRUE(IsAsChildChangeMode(18));
  THistoryEntry e;
  e.SetProp(String32("PRICETYPES^12"));
  EXPECT_EQ(e.FUserProp, "PRICETYPES^12");
}

}  // namespace
}  // namespace vq::test
