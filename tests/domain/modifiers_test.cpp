// Modifiers, groups, schemes and scheme details: option-bit dependencies,
// combo rules, limits, default modifiers and group children.
#include <gtest/gtest.h>

#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain_fixture.h"
#include "refs/items/leafcollections.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

class ModifiersTest : public DomainFixture {
 protected:
  ModifiersTest() {
    RefCollectionNames()[kModiGroupsRefNo] = "MODIGROUPS";
    RefCollectionNames()[kModifiersRefNo] = "MODIFIERS";
    RefCollectionNames()[kModiSchemesRefNo] = "MODISCHEMES";
    RefCollectionNames()[kModiSchemeDetailsRefNo] = "MODISCHEMEDETAILS";
    groups_ = new TModiGroups;
    groups_->SetName("MODIGROUPS");
    mods_ = new tModifiers;
    mods_->SetName("MODIFIERS");
    groups_->GetLeafCollections().AddCollection(mods_);
    schemes_ = new TModiSchemes;
    schemes_->SetName("MODISCHEMES");
    details_ = new TModiSchemeDetails;
    details_->SetName("MODISCHEMEDETAILS");
    groups_->CreateItem(0);
    Group<TModiGroupUsual>(1, mgtUsual, "Sauces");
    Group<TModiGroupCombo>(2, mgtCombo, "Sides");
    auto* usualScheme = static_cast<TModiScheme*>(schemes_->CreateItem(1));
    usualScheme->FModiSchemeType = mstUsual;
    auto* comboScheme = static_cast<TModiScheme*>(schemes_->CreateItem(2));
    comboScheme->FModiSchemeType = mstCombo;
    mod_ = static_cast<TModifier*>(mods_->CreateItem(10));
    mod_->InitNew();
    mod_->FParent = 1;
    mod_->FName = dynstr040("Ketchup");
    for (TReferentCollection* c : std::initializer_list<TReferentCollection*>{groups_, mods_, schemes_, details_})
      c->MarkLoaded();
  }
  template <class C>
  void Group(int32_t ident, TModiGroupType type, const std::string& name) {
    auto* g = static_cast<TModiGroup*>(groups_->CreateItem(ident));
    g->FModiGroupType = type;
    g->FName = dynstr040(name);
    g->FStatus = rsActive;
  }
  TModiSchemeDetail* Detail(int32_t ident, int32_t scheme, int32_t group) {
    auto* d = static_cast<TModiSchemeDetail*>(details_->CreateItem(ident));
    d->FModiScheme = scheme;
    d->FModiGroup = group;
    return d;
  }
  uint32_t Bits() const { return mod_->FFlags.Bits(); }
  TModiGroups* groups_ = nullptr;
  tModifiers* mods_ = nullptr;
  TModiSchemes* schemes_ = nullptr;
  TModiSchemeDetails* details_ = nullptr;
  TModifier* mod_ = nullptr;
};

TEST_F(ModifiersTest, NewModifierOptions) {
  EXPECT_TRUE(mod_->GetSaveInCheck());
  EXPECT_TRUE(mod_->GetUseLimitedQnt());
  EXPECT_EQ(Bits(), 0x41u);
  EXPECT_EQ(mod_->FMaxOneDish, 1);
  EXPECT_FALSE(mod_->GetAddToName() || mod_->GetReplaceName() || mod_->GetInputName() || mod_->GetUseKurs());
}

TEST_F(ModifiersTest, OptionBitsOfALiveModifier) {
  mod_->SetAddToName(true);
  mod_->SetReplaceName(true);
  EXPECT_TRUE(mod_->GetReplaceName());
  EXPECT_FALSE(mod_->GetAddToName()) << "the two name options exclude each other";
  mod_->SetSaveInCheck(false);
  EXPECT_FALSE(mod_->GetReplaceName()) << "clearing SaveInCheck clears both name options";

  struct Case {
    uint32_t before, written, after;
  } cases[] = {{0, 0x30, 0x30}, {0, 0x20, 0x30}, {0x30, 0x20, 0x30}, {0x0C, 0x0C, 0x08}};  // bit by bit, 0 first
  for (const Case& c : cases) {
    mod_->FFlags = TModiOptions::FromBits(c.before);
    mod_->SetFlags(TModiOptions::FromBits(c.written));
    EXPECT_EQ(Bits(), c.after) << std::hex << c.before << " <- " << c.written;
  }
  mod_->FFlags = {};
  mod_->FMaxOneDish = 0;
  mod_->SetUseLimitedQnt(true);
  EXPECT_FALSE(mod_->GetUseLimitedQnt()) << "ignored while MaxOneDish is 0";
  mod_->SetInputName(true);
  mod_->SetUseFormatInput(true);
  mod_->SetInputName(false);
  EXPECT_FALSE(mod_->GetUseFormatInput());

  mod_->SetFlag(TReferentItem::rfLoading, true);
  mod_->SetFlags(TModiOptions::FromBits(0x0C));
  EXPECT_EQ(Bits(), 0x0Cu) << "loading stores the value as it comes";
}

TEST_F(ModifiersTest, ComboModifiersNeedADishAndNeverAddItsPrice) {
  mod_->FParent = 2;
  EXPECT_EQ(mod_->GetRealClass(), TModifierCombo::StaticClass());
  mod_->FFlags.Include(moAddMenuItemPrice);
  EXPECT_FALSE(mod_->GetAddMenuItemPrice());
  EXPECT_EQ(CodeOf([&] { mod_->RefreshDerived(); }), 4108);
  mod_->FDish = TLinkToVQ7MenuItemUsual(5);
  EXPECT_EQ(CodeOf([&] { mod_->RefreshDerived(); }), 0);
  mod_->FParent = 1;
  EXPECT_TRUE(mod_->GetAddMenuItemPrice());
}

// A detail's Name is its group's caption, so a detail never given a name of
// its own posts; a plain named item without one is still refused.
TEST_F(ModifiersTest, ASchemeDetailWithoutAStoredNamePostsUnderItsCaption) {
  TModiSchemeDetail* d = Detail(3, 1, 1);
  ASSERT_TRUE(d->FName.Value().empty());
  EXPECT_EQ(CodeOf([&] { d->Validate(); }), 0);
  EXPECT_EQ(GetStrProp(d, d->ClassType()->FindProperty("Name")), "Sauces");
  mod_->FName = dynstr040("");
  EXPECT_EQ(CodeOf([&] { mod_->Validate(); }), 533);
}

TEST_F(ModifiersTest, SchemeDetailsLimitsDefaultsAndCaptions) {
  TModiSchemeDetail* d = Detail(1, 1, 1);
  d->FName = dynstr040("x");
  d->SetUseUpLimit(true);
  d->SetUseDownLimit(true);
  d->FUpLimit = 1;
  d->FDownLimit = 2;
  EXPECT_EQ(CodeOf([&] { d->Validate(); }), 548);
  d->FUpLimit = 2;
  EXPECT_EQ(CodeOf([&] { d->Validate(); }), 0);
  d->SetDefaultModifier(10);
  EXPECT_TRUE(d->GetReplaceDefModifier());
  d->SetDefaultModifier(0);
  EXPECT_FALSE(d->GetReplaceDefModifier());
  d->SetFlag(TReferentItem::rfLoading, true);
  d->SetDefaultModifier(10);
  EXPECT_FALSE(d->GetReplaceDefModifier()) << "loading leaves the flag";
  d->SetFlag(TReferentItem::rfLoading, false);
  EXPECT_EQ(d->GetCaption(false), "Sauces");
  EXPECT_FALSE(d->GetChangesPrice());
  TModiSchemeDetail* combo = Detail(2, 2, 0);
  EXPECT_EQ(combo->GetCaption(false), "Undefined");
  EXPECT_TRUE(combo->GetChangesPrice()) << "always for a combo detail";
  EXPECT_EQ(combo->GetRealClass(), TModiSchemeDetailCombo::StaticClass());

  // A modifier placed under another group is no longer any detail's
  // default: after this station's move the detail is posted (so the change
  // reaches the server), after a move from elsewhere only the value follows.
  struct TPostCounter {
    int Posts = 0;
    void After(const TNotifyArgs& args) { Posts += args.ChangeType == nUpdated && args.Ident == 1; }
  } counter;
  details_->Notifications().Add(false, NotifyMethod<&TPostCounter::After>(&counter));
  ScopeExit forget([&] { details_->Notifications().RemoveAllOf(&counter); });
  mods_->NotifyAfter(10, mod_, 0, nullptr, 1, nAddedAsChild);
  EXPECT_EQ(d->FDefaultModifier, 0);
  EXPECT_EQ(counter.Posts, 0);
  d->SetDefaultModifier(10);
  mods_->NotifyAfter(10, mod_, 0, nullptr, 0, nAddedAsChild);
  EXPECT_EQ(d->FDefaultModifier, 0);
  EXPECT_FALSE(d->GetReplaceDefModifier());
  EXPECT_FALSE(d->IsEditing());
  EXPECT_EQ(counter.Posts, 1);

  std::string name;
  auto* sauces = groups_->Find<TModiGroup>(1);
  EXPECT_TRUE(sauces->HasChilds(name));
  auto* sides = groups_->Find<TModiGroup>(2);
  EXPECT_FALSE(sides->HasChilds(name));
  EXPECT_EQ(sauces->GetPresetLocks(), 0x04);
}

TEST_F(ModifiersTest, ModifierPricesMaySinkBelowZeroAndFallBackToTheDish) {
  RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
  RefCollectionNames()[kPricesRefNo] = "PRICES";
  auto* types = new TPriceTypes;
  types->SetName("PRICETYPES");
  auto* type = static_cast<TPriceType*>(types->CreateItem(1));
  auto* prices = new TPrices;
  prices->SetName("PRICES");
  auto* dishPrice = static_cast<TCommonPriceValue*>(prices->CreateItem(1));
  dishPrice->FPriceType = TLinkToPriceType(1);
  dishPrice->FObjectID = TLinkToSomeItem(5);
  dishPrice->FSpecies = psDish;
  dishPrice->FValue = TMoney(300);
  auto* own = static_cast<TCommonPriceValue*>(prices->CreateItem(2));
  own->FPriceType = TLinkToPriceType(1);
  own->FObjectID = TLinkToSomeItem(10);
  own->FSpecies = psModifier;
  types->MarkLoaded();
  prices->MarkLoaded();
  RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
  auto* menu = new TVQ7MenuItems;  // prices of species psDish belong to menu items
  menu->SetName("MENUITEMS");
  static_cast<TVQ7MenuItem*>(menu->CreateItem(5))->FName = dynstr040("Fries");
  menu->MarkLoaded();
  own->SetValue(TMoney(-500));
  EXPECT_EQ(own->GetValue().Value(), -500) << "a usual modifier's price keeps its sign";
  own->FValue = TMoney(kNoPrice);
  mod_->FDish = TLinkToVQ7MenuItemUsual(5);
  EXPECT_EQ(GetObjectPrice(mod_, type, psModifier, kNoPrice), 300) << "no own price: the dish's 3.00";
}

}  // namespace
}  // namespace vq::test
