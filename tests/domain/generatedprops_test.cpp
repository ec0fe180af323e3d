// Generated properties over small collections of types, values and class
// descriptions: which classes a type applies to, the properties the
// enumerator gives, the encodings and limits of the values, and the rules of
// system names, activation, copies and duplicate values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/generatedprops.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/custprops.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"
#include "support/errorcode.h"

namespace vq::test {

// The order class the order types answer for by name.
class TOrder : public TObject {
  VQ_OBJECT(TOrder, TObject)
};
VQ_BEGIN_CLASS(TOrder)
VQ_END_CLASS

namespace {

class GeneratedPropRules : public KernelFixture {
 protected:
  GeneratedPropRules() {
    StartBaseReferenceManager(false, "STATION1");
    IsRefServer = true;
    groups_ = RegisterLoaded<TGeneratedPropGroups>(kGeneratedPropGroupsRefNo, "GENERATEDPROPGROUPS");
    types_ = RegisterLoaded<TGeneratedPropTypes>(kGeneratedPropTypesRefNo, "GENERATEDPROPTYPES");
    datas_ = RegisterLoaded<TGeneratedPropDatas>(kGeneratedPropDatasRefNo, "GENERATEDPROPDATAS");
    datas_->SetIdentRange(1, 1 << 30);  // a local collection draws its own idents
    infos_ = RegisterLoaded<TClassInfos>(kClassInfosRefNo, "CLASSINFOS");
    dishes_ = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
    auto* info = static_cast<TClassInfoItem*>(infos_->CreateItem(7));
    info->SetNameOfClass(String32("TVQ7MenuItemUsual"));
    dish_ = static_cast<TVQ7MenuItem*>(dishes_->CreateItem(100));
    dish_->FName = dynstr040("Soup");
    dish_->FStatus = rsActive;
    // Types are usable under an active group of reference-item properties.
    groups_->GetLeafCollections().AddCollection(types_);
    Group(0, gpkRefProps);
    Group(1, gpkRefProps);
    groups_->FindRoot();
    RegisterGeneratedPropsEnumerator();
  }
  ~GeneratedPropRules() override {
    IsRefServer = false;
    StopBaseReferenceManager();
  }
  TGeneratedPropGroup* Group(int32_t ident, TGeneratedPropGroupKind kind) {
    auto* group = static_cast<TGeneratedPropGroup*>(groups_->CreateItem(ident));
    group->FName = dynstr040("Group " + std::to_string(ident));
    group->FGroupKind = kind;
    group->FStatus = rsActive;
    return group;
  }
  // An active type of that kind for the usual menu items.
  TGeneratedPropType* Type(int32_t ident, const char* systemName, int32_t kind, bool forDishes = true) {
    auto* t = static_cast<TGeneratedPropType*>(types_->CreateItem(ident));
    t->FName = dynstr040(std::string("Type ") + systemName);
    t->FVQTypeName = dynstr040(systemName);
    t->FVQPropKind = TIntsEnum(kind);
    t->FStatus = rsActive;
    t->SetParent(TLinkToGeneratedPropGroup(1));
    if (forDishes) {
      TGeneratedPropTypeClassInfos infos;
      infos.CreateItem(7);
      t->SetClassInfos(&infos);
    }
    return t;
  }
  const TPropInfo* Prop(TObject* item, const std::string& name) {
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(item, props, 0);
    for (const TPropInfo* p : props)
      if (p->Name == name) return p;
    return nullptr;
  }

  TGeneratedPropGroups* groups_ = nullptr;
  TGeneratedPropTypes* types_ = nullptr;
  TGeneratedPropDatas* datas_ = nullptr;
  TClassInfos* infos_ = nullptr;
  TVQ7MenuItems* dishes_ = nullptr;
  TVQ7MenuItem* dish_ = nullptr;
};

TEST_F(GeneratedPropRules, TypesApplyToTheirClassesByEitherRule) {
  TGeneratedPropType* weight = Type(1, "Weight", 3);
  TClass matched = nullptr;
  TGeneratedPropType* found = nullptr;
  const TClass usual = GetClass("TVQ7MenuItemUsual");
  ASSERT_NE(usual, nullptr);
  ASSERT_EQ(weight->ItemClasses().size(), 1u);
  EXPECT_EQ(weight->ItemClasses()[0], usual);
  // Rule A: the listed class descends from the class asked about.
  EXPECT_TRUE(weight->AppliesToClassOrDescendant(TVQ7MenuItem::StaticClass()));
  EXPECT_TRUE(weight->AppliesToClassOrDescendant(usual));
  EXPECT_TRUE(FindGenPropForPath("GENWEIGHT", TVQ7MenuItem::StaticClass(), found));
  EXPECT_EQ(found, weight);
  // Rule B: the class asked about is or descends from the listed one.
  EXPECT_TRUE(FindGenPropValue("genweight", usual, matched, found));
  EXPECT_EQ(matched, usual);
  EXPECT_FALSE(FindGenPropValue("genWeight", TVQ7MenuItem::StaticClass(), matched, found));
  EXPECT_FALSE(FindGenPropValue("Weight", usual, matched, found)) << "the name starts with gen";
  // An order type answers for "TOrder" with an empty class list; a draft answers nothing.
  Group(5, gpkOrderProps);
  TGeneratedPropType* table = Type(2, "Table", 0, false);
  table->SetParent(TLinkToGeneratedPropGroup(5));
  EXPECT_TRUE(FindGenPropValue("genTable", TOrder::StaticClass(), matched, found));
  EXPECT_EQ(found, table);
  EXPECT_EQ(matched, nullptr);
  EXPECT_FALSE(FindGenPropValue("genTable", usual, matched, found));
  weight->FStatus = rsDraft;
  EXPECT_FALSE(FindGenPropValue("genWeight", usual, matched, found));
}

TEST_F(GeneratedPropRules, TheEnumeratorGivesOnePropertyPerKindWithItsAliasLine) {
  Type(1, "Note", 0);
  Type(2, "Label", 2);
  Type(3, "Count", 3);
  Type(4, "Size", 4);
  Type(5, "Linked", 5);
  Type(6, "Since", 9);
  Type(7, "Other", 42);
  const struct {
    const char* name;
    const TTypeInfo* type;
  } cases[] = {
      {"genNote", VQ_TYPEINFO(TGeneratedANSIPropValue)},
      {"genLabel", VQ_TYPEINFO(TGeneratedUTF8PropValue)},
      {"genCount", VQ_TYPEINFO(TGeneratedI64PropValue)},
      {"genSize", VQ_TYPEINFO(TGeneratedLstPropValue)},
      {"genSince", VQ_TYPEINFO(TvqDate)},
      {"genOther", VQ_TYPEINFO(TGeneratedI64PropValue)},
  };
  for (const auto& c : cases) {
    const TPropInfo* p = Prop(dish_, c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->PropType, c.type) << c.name;
  }
  EXPECT_EQ(Prop(dish_, "genLinked"), nullptr) << "kind 5 gives no property";
  EXPECT_EQ(Prop(dish_, "genNote")->Index, 1);
  TStringList captions;
  std::vector<const TPropInfo*> props;
  CustomPropCaptions(TVQ7MenuItem::StaticClass(), props, &captions);
  EXPECT_GE(captions.IndexOf("[Extended=Extended]//"), 0) << captions.Text();
  EXPECT_GE(captions.IndexOf("genNote=Type Note//"), 0) << captions.Text();
}

TEST_F(GeneratedPropRules, ValuesAreEncodedByKindAndLimitedInLength) {
  Type(1, "Note", 0);
  Type(2, "Label", 2);
  Type(3, "Count", 3);
  Type(6, "Since", 9);
  // Nothing is created for an empty text or the type 0.
  SetStrProp(dish_, Prop(dish_, "genNote"), "");
  WriteGenPropValue(dish_, 0, "x");
  EXPECT_EQ(datas_->GetCount(), 0);

  SetStrProp(dish_, Prop(dish_, "genNote"), "hot");
  EXPECT_EQ(GetStrProp(dish_, Prop(dish_, "genNote")), "hot");
  TGeneratedPropData* stored = datas_->FindValue(1, kMenuItemsRefNo, 100);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FPropertyVal, "hot");

  // Unicode values read with the byte-order mark and are written only with it.
  const std::string bom = "\xEF\xBB\xBF";
  SetStrProp(dish_, Prop(dish_, "genLabel"), bom + "Суп");
  EXPECT_EQ(ReadGenPropValue(dish_, 2), "Суп");
  EXPECT_EQ(GetStrProp(dish_, Prop(dish_, "genLabel")), bom + "Суп");
  SetStrProp(dish_, Prop(dish_, "genLabel"), "no mark");
  EXPECT_EQ(ReadGenPropValue(dish_, 2), "Суп");

  SetInt64Prop(dish_, Prop(dish_, "genCount"), -42);
  EXPECT_EQ(ReadGenPropValue(dish_, 3), "-42");
  WriteGenPropValue(dish_, 3, "many");
  EXPECT_EQ(GetInt64Prop(dish_, Prop(dish_, "genCount")), 0);

  // A date keeps its day only.
  SetFloatProp(dish_, Prop(dish_, "genSince"), EncodeDate(2026, 3, 7).Value() + 0.75);
  EXPECT_EQ(ReadGenPropValue(dish_, 6), "2026-03-07T00:00:00");
  EXPECT_EQ(GetFloatProp(dish_, Prop(dish_, "genSince")), EncodeDate(2026, 3, 7).Value());

  const struct {
    int32_t type;
    size_t length;
    int limit;  // 0: accepted
  } limits[] = {{2, 2048, 0}, {2, 2049, 2048}, {1, 1024, 0}, {1, 1025, 1024}};
  for (const auto& c : limits) {
    const std::string before = ReadGenPropValue(dish_, c.type);
    const std::string text(c.length, 'a');
    if (c.limit == 0) {
      WriteGenPropValue(dish_, c.type, text);
      EXPECT_EQ(ReadGenPropValue(dish_, c.type), text) << c.length;
      continue;
    }
    try {
      WriteGenPropValue(dish_, c.type, text);
      ADD_FAILURE() << c.length << " was accepted";
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.Code, 5098);
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.limit)), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadGenPropValue(dish_, c.type), before) << "the old value stays";
  }
}

TEST_F(GeneratedPropRules, SystemNamesActivationAndCopies) {
  TGeneratedPropType* first = Type(1, "Weight", 3);
  for (const char* bad : {"1st", "with space", "Вес", "a-b"})
    EXPECT_EQ(CodeOf([&] { first->SetVQTypeName(dynstr040(bad)); }), 4132) << bad;
  first->SetVQTypeName(dynstr040("_Weight2"));
  EXPECT_EQ(first->FVQTypeName.Value(), "_Weight2");

  TGeneratedPropType* second = Type(2, "_WEIGHT2", 3);
  EXPECT_THROW(second->Validate(), Exception) << "the same name, already active";
  second->FStatus = rsDraft;
  EXPECT_NO_THROW(second->Validate());
  second->FStatus = rsActive;
  second->FVQTypeName = dynstr040("");
  EXPECT_THROW(second->Validate(), Exception) << "no system name";

  TGeneratedPropType copy;
  copy.Assign(first);
  EXPECT_EQ(copy.FVQTypeName.Value(), "_Weight2");
  EXPECT_EQ(copy.FStatus, rsDraft);
}

TEST_F(GeneratedPropRules, AnAppliedDuplicateValueDeletesTheOneHeld) {
  Type(1, "Note", 0);
  WriteGenPropValue(dish_, 1, "first");
  TGeneratedPropData* held = datas_->FindValue(1, kMenuItemsRefNo, 100);
  ASSERT_NE(held, nullptr);
  auto* applied = static_cast<TGeneratedPropData*>(datas_->CreateItem(held->GetIdent() + 1));
  applied->FVQTypeIdent = 1;
  applied->FObjectRefNo = kMenuItemsRefNo;
  applied->FObjectIdent = 100;
  applied->FPropertyVal = "second";
  datas_->RemoveFromIndexes(applied, false);
  datas_->AddToIndexes(applied);
  EXPECT_EQ(datas_->FindValue(1, kMenuItemsRefNo, 100), applied);
  EXPECT_EQ(datas_->GetCount(), 1);
  EXPECT_EQ(ReadGenPropValue(dish_, 1), "second");
}

}  // namespace
}  // namespace vq::test
