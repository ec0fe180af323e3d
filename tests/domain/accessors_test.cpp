// The accessors of assignments kept in detail collections: the class and
// kind numbers of items, fiscal types of currencies on fiscal devices and
// the fiscal policy of a fiscal group.
#include <gtest/gtest.h>

#include <memory>

#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/menu/accessors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/enumregistry.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/periphery/scripts.h"
#include "domain/staff/employees.h"
#include "domain/stations/hardware.h"
#include "found_fixture.h"
#include "refs/items/classprops.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

TEST(ItemNumbersTest, ClassIndexAndKindNumberFollowTheRealClass) {
  struct Case {
    std::unique_ptr<TReferentItem> item;
    int32_t classIndex;
    int32_t kindNumber;
  };
  Case cases[] = {
      {std::make_unique<TDiscountMarkup>(), toDiscount, 11},  // every discount kind counts as a discount
      {std::make_unique<TDiscountPayment>(), toDiscount, 11},
      {std::make_unique<TCurrency>(), toCurrency, 0},
      {std::make_unique<TVQ7MenuItemUsual>(), toDish, 0},
      {std::make_unique<TUnchangeableOrderType>(), toUOT, 1},
      {std::make_unique<TKBDType>(), 0, 6},
      {std::make_unique<TPriceTypeCosts>(), 0, 16},
      {std::make_unique<TTaxDishRule>(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetItemClassTableIndex(c.item.get()), c.classIndex) << c.item->ClassName();
    EXPECT_EQ(GetItemKindNumber(c.item.get()), c.kindNumber) << c.item->ClassName();
  }
  EXPECT_EQ(GetItemClassTableIndex(nullptr), 0);
  EXPECT_EQ(GetItemKindNumber(nullptr), 0);
}

class AccessorsTest : public FoundFixture {
 protected:
  // Editing a device takes a local record lock, which only the reference server keeps.
  AccessorsTest() {
    IsRefServer = true;
    types_ = Register(NewCurrencyCollection(kCurrencyTypesRefNo), kCurrencyTypesRefNo, "CURRENCYTYPES");
    currencies_ = Register(NewCurrencyCollection(kCurrenciesRefNo), kCurrenciesRefNo, "CURRENCIES");
    devices_ = Register(new TFiscDevParamsCol(), kFiscDevParamsRefNo, "FISCDEVPARAMS");
    groups_ = Register(NewTaxCollection(kTaxDishTypesRefNo), kTaxDishTypesRefNo, "TAXDISHTYPES");
    policies_ = Register(NewTaxCollection(kTaxDishRulesRefNo), kTaxDishRulesRefNo, "TAXDISHRULES");
  }
  TReferentCollection *types_, *currencies_, *devices_, *groups_, *policies_;
};

TEST_F(AccessorsTest, FiscalTypesOfCurrenciesAndTheirTypes) {
  Item<TFiscDevParams>(devices_, 1, [](TFiscDevParams* d) { d->SetName(dynstr040("Printer")); });
  auto* type = Item<TCurrencyType>(types_, 5, [](TCurrencyType* t) { t->FStatus = rsActive; });
  auto* cash = Item<TCurrency>(currencies_, 7, [](TCurrency* c) { c->FParent = TLinkToCurrencyType(5); });
  EXPECT_EQ(GetFiscalType(cash, 1), 0) << "nothing assigned";
  SetFiscalType(type, 1, 4);
  EXPECT_EQ(GetFiscalType(type, 1), 4);
  EXPECT_EQ(GetFiscalType(cash, 1), 4) << "a currency without an entry answers as its type";
  SetFiscalType(cash, 1, 2);
  EXPECT_EQ(GetFiscalType(cash, 1), 2);
  ASSERT_NE(FindFiscalTypeAssign(cash, 1), nullptr);
  EXPECT_EQ(FindFiscalTypeAssign(cash, 1)->FRefNo, kCurrenciesRefNo);
  SetFiscalType(cash, 1, -1);
  EXPECT_EQ(GetFiscalType(cash, 1), 2) << "negative values of currencies are ignored";
  EXPECT_EQ(FindFiscalTypeAssign(cash, 9), nullptr) << "no such device";
  SetFiscalType(cash, 9, 3);  // nothing to store it in
  // A non-fiscal registration type answers for every device.
  cash->FFiscRegUnfiscType = fruSummary;
  EXPECT_EQ(GetFiscalType(cash, 1), -3);
  EXPECT_EQ(GetFiscalType(cash, 9), -3);
  type->FFiscRegUnfiscType = fruNoReceipt;
  EXPECT_EQ(GetFiscalType(type, 1), -1);
}

// A currency and a currency type with one ident each keep their own entry.
TEST_F(AccessorsTest, FiscalTypesOfACurrencyAndACurrencyTypeOfOneIdentAreBothStored) {
  auto* device = Item<TFiscDevParams>(devices_, 1, [](TFiscDevParams* d) { d->SetName(dynstr040("Printer")); });
  auto* type = Item<TCurrencyType>(types_, 5, [](TCurrencyType* t) { t->FStatus = rsActive; });
  auto* cash = Item<TCurrency>(currencies_, 5, [](TCurrency* c) { c->FParent = TLinkToCurrencyType(5); });
  SetFiscalType(type, 1, 4);
  SetFiscalType(cash, 1, 2);
  EXPECT_EQ(GetFiscalType(type, 1), 4);
  EXPECT_EQ(GetFiscalType(cash, 1), 2);
  ASSERT_EQ(device->GetValues()->GetCount(), 2);
  SetFiscalType(type, 1, 6);  // a change finds the type's own entry, not the currency's
  EXPECT_EQ(GetFiscalType(type, 1), 6);
  EXPECT_EQ(GetFiscalType(cash, 1), 2);
  EXPECT_EQ(device->GetValues()->GetCount(), 2);
  ASSERT_NE(FindFiscalTypeAssign(type, 1), nullptr);
  EXPECT_EQ(FindFiscalTypeAssign(type, 1)->FRefNo, kCurrencyTypesRefNo);
  EXPECT_EQ(FindFiscalTypeAssign(cash, 1)->FRefNo, kCurrenciesRefNo);
}

// A device without a name cannot be saved: the caller hears of it and the edit is over.
TEST_F(AccessorsTest, ARefusedFiscalTypeEditIsReported) {
  auto* device = Item<TFiscDevParams>(devices_, 2, [](TFiscDevParams*) {});
  auto* cash = Item<TCurrency>(currencies_, 7, [](TCurrency*) {});
  EXPECT_THROW(SetFiscalType(cash, 2, 2), Exception);
  EXPECT_FALSE(device->IsEditing());
}

TEST_F(AccessorsTest, FiscalPolicyIsTheLastMatchingActiveRule) {
  Item<TTaxDishType>(groups_, 3, [](TTaxDishType* g) {
    g->SetName(dynstr040("Food"));
    g->FCode = 30;
  });
  auto rule = [&](int32_t ident, int32_t group, TRecordStatus status, int32_t uot, int32_t cot) {
    Item<TTaxDishRule>(policies_, ident, [&](TTaxDishRule* r) {
      r->FTaxDishType = TLinkToTaxDishType(group);
      r->FStatus = status;
      r->FUOT = TUOT(uot);
      r->FCOT = TCOT(cot);
    });
  };
  rule(1, 3, rsActive, 0, 0);
  rule(2, 3, rsActive, 5, 0);
  rule(3, 3, rsInactive, 0, 0);
  rule(4, 4, rsActive, 0, 0);
  rule(5, 3, rsActive, 0, 8);
  struct Case {
    int32_t uot, cot, group, found;
  };
  const Case cases[] = {{5, 9, 3, 2}, {6, 9, 3, 1}, {6, 8, 3, 5}, {5, 8, 3, 5}, {6, 9, 4, 4}};
  for (const Case& c : cases) {
    TTaxDishRule* found = FindFiscalPolicy(c.uot, c.cot, c.group);
    ASSERT_NE(found, nullptr) << c.uot << "/" << c.cot << "/" << c.group;
    EXPECT_EQ(found->GetIdent(), c.found) << c.uot << "/" << c.cot << "/" << c.group;
  }
  EXPECT_EQ(CodeOf([] { FindFiscalPolicy(1, 1, 8); }), 3102);
}

class TradeGroupFlagTest : public AccessorsTest {
 protected:
  TradeGroupFlagTest() {
    groups_ = Register(new TTradeGroups(), kTradeGroupsRefNo, "TRADEGROUPS");
    details_ = Register(new TTradeGroupDetails(), kTradeGroupDetailsRefNo, "TRADEGROUPDETAILS");
    details_->SetIdentRange(1, 1 << 20);
    for (int32_t ident : {0, 5}) Item<TTradeGroup>(groups_, ident, [](TTradeGroup* g) { g->FStatus = rsActive; });
    groups_->FindRoot();
  }
  void AddDetail(int32_t object, int32_t group, TTradeGroupDetailFlag flag) {
    Item<TTradeGroupDetail>(details_, ++lastDetail_, [&](TTradeGroupDetail* d) {
      d->FTradeObject = toCurrency;
      d->FObjectSifr = object;
      d->FParent = TLinkToTradeGroup(group);
      d->FFlag = flag;
    });
    details_->RebuildIndexes();
  }
  TTradeGroups* groups_ = nullptr;
  TTradeGroupDetails* details_ = nullptr;
  int32_t lastDetail_ = 100;
};

TEST_F(TradeGroupFlagTest, TheDetailFollowsTheValueWritten) {
  constexpr int kNone = -1;  // no detail
  struct Case {
    int before;  // the currency's detail in group 5
    bool inMainGroup;
    TAffiliationType value;
    int after;
  };
  const Case cases[] = {
      {kNone, true, gatNone, kNone},  // nothing stored, the main group's detail still goes
      {kNone, false, gatRemoved, gdfRemove},
      {kNone, false, gatAdded, gdfAdd},
      {kNone, false, gatAddedJointly, kNone},
      {gdfAdd, false, gatRemoved, gdfRemove},
      {gdfAdd, false, gatInherited, gdfUndefined},
      {gdfAdd, true, gatAdded, gdfAdd},
      // Writing "none" withdraws an earlier add or remove rather than
      // leaving it in force.
      {gdfRemove, false, gatNone, kNone},
      {gdfAdd, false, gatNone, kNone},
  };
  int32_t ident = 10;
  for (const Case& c : cases) {
    ++ident;
    auto* cash = Item<TCurrency>(currencies_, ident, [](TCurrency*) {});
    if (c.before != kNone) AddDetail(ident, 5, TTradeGroupDetailFlag(c.before));
    if (c.inMainGroup) AddDetail(ident, 0, gdfAdd);
    SetItemTradeGroupFlag(cash, 5, c.value);
    TTradeGroupDetail* detail = details_->FindDetail(toCurrency, ident, 5);
    const std::string what = "before " + std::to_string(c.before) + ", value " + std::to_string(c.value);
    EXPECT_EQ(details_->FindDetail(toCurrency, ident, 0), nullptr) << what;
    if (c.after == kNone) {
      EXPECT_EQ(detail, nullptr) << what;
      continue;
    }
    ASSERT_NE(detail, nullptr) << what;
    EXPECT_EQ(detail->FFlag, c.after) << what;
    EXPECT_FALSE(detail->IsEditing()) << what;
  }
  // Without the group nothing changes, not even in the main group.
  auto* cash = Item<TCurrency>(currencies_, 50, [](TCurrency*) {});
  AddDetail(50, 0, gdfAdd);
  SetItemTradeGroupFlag(cash, 77, gatAdded);
  EXPECT_NE(details_->FindDetail(toCurrency, 50, 0), nullptr);
  EXPECT_EQ(details_->FindDetail(toCurrency, 50, 77), nullptr);
}

TEST_F(TradeGroupFlagTest, ItemClassesShowTheAccessorsAsRows) {
  struct Case {
    std::unique_ptr<TReferentItem> item;
    std::vector<uint16_t> lastRows;
  };
  Case cases[] = {
      {std::make_unique<TCurrency>(), {kFiscDevParamsRefNo, kTradeGroupsRefNo}},
      {std::make_unique<TCurrencyType>(), {kFiscDevParamsRefNo, kTradeGroupsRefNo}},
      {std::make_unique<TTaxRateItem>(), {kFiscDevParamsRefNo}},
      {std::make_unique<TEnumDataInfo>(), {kFiscDevParamsRefNo}},
      {std::make_unique<TDiscountUsual>(), {kTradeGroupsRefNo}},
      {std::make_unique<TDiscountType>(), {kTradeGroupsRefNo}},
      {std::make_unique<TClassificatorGroup>(), {kTradeGroupsRefNo}},
      {std::make_unique<TChangeableOrderType>(), {kTradeGroupsRefNo}},
      {std::make_unique<TEmployee>(), {kEmployeeGroupsRefNo}},
      {std::make_unique<TUnchangeableOrderType>(), {kChangeableOrderTypesRefNo}},
  };
  for (const Case& c : cases) {
    TRefPropTypes rows;
    c.item->GetRefPropTypes(rows);
    ASSERT_GE(rows.size(), c.lastRows.size()) << c.item->ClassName();
    for (size_t i = 0; i < c.lastRows.size(); ++i) {
      const TRefPropType& row = rows[rows.size() - c.lastRows.size() + i];
      EXPECT_EQ(row.RefNo, c.lastRows[i]) << c.item->ClassName();
      EXPECT_NE(row.Getter, nullptr) << c.item->ClassName();
      EXPECT_NE(row.Setter, nullptr) << c.item->ClassName();
    }
  }

  // A currency's rows read and write through the accessors.
  auto* device = Item<TFiscDevParams>(devices_, 1, [](TFiscDevParams* d) { d->SetName(dynstr040("Printer")); });
  auto* cash = Item<TCurrency>(currencies_, 7, [](TCurrency*) {});
  TRefPropTypes rows;
  cash->GetRefPropTypes(rows);
  const TRefPropType& fiscal = rows[rows.size() - 2];
  const TRefPropType& membership = rows.back();
  const TPropInfo* fiscalRow = MakeRefPropInfo(TCurrency::StaticClass(), &fiscal, device, "FISCDEVPARAMS");
  SetOrdProp(cash, fiscalRow, 4);
  EXPECT_EQ(GetFiscalType(cash, 1), 4);
  EXPECT_EQ(GetOrdProp(cash, fiscalRow), 4);
  auto* group = groups_->Find<TTradeGroup>(5);
  const TPropInfo* groupRow = MakeRefPropInfo(TCurrency::StaticClass(), &membership, group, "TRADEGROUPS");
  SetOrdProp(cash, groupRow, gatRemoved);
  EXPECT_EQ(GetOrdProp(cash, groupRow), gatRemoved);
  ASSERT_NE(details_->FindDetail(toCurrency, 7, 5), nullptr);
  EXPECT_TRUE(membership.ItemFilter(TCurrency::StaticClass(), group));
  group->FStatus = rsInactive;
  EXPECT_FALSE(membership.ItemFilter(TCurrency::StaticClass(), group)) << "only accessible groups";

  // An unchangeable order type's rows are its usages of changeable types;
  // taking away the default one clears the default.
  auto* changeable = Register(new TChangeableOrderTypes(), kChangeableOrderTypesRefNo, "CHANGEABLEORDERTYPES");
  auto* takeAway = Item<TChangeableOrderType>(changeable, 3, [](TChangeableOrderType*) {});
  TUnchangeableOrderType dineIn;
  dineIn.FDefaultCOT = TLinkToCOT(3);
  TRefPropTypes usages;
  dineIn.GetRefPropTypes(usages);
  const TPropInfo* usageRow =
      MakeRefPropInfo(TUnchangeableOrderType::StaticClass(), &usages.back(), takeAway, "CHANGEABLEORDERTYPES");
  SetOrdProp(&dineIn, usageRow, 1);
  EXPECT_TRUE(dineIn.GetUsage(3));
  EXPECT_EQ(GetOrdProp(&dineIn, usageRow), 1);
  SetOrdProp(&dineIn, usageRow, 0);
  EXPECT_FALSE(dineIn.GetUsage(3));
  EXPECT_EQ(dineIn.FDefaultCOT.Value(), 0);
}

// A pasted discount is an instance of its real class; membership written for
// it must read back.
TEST_F(TradeGroupFlagTest, ADiscountOfItsRealClassKeepsItsMembership) {
  TReferentCollection* discounts = Register(NewDiscountCollection(kDiscountsRefNo), kDiscountsRefNo, "DISCOUNTS");
  auto* markup = static_cast<TReferentItem*>(discounts->CreateItemOfClass(3, TDiscountMarkup::StaticClass()));
  EXPECT_EQ(GetTradeObjOf(markup), toDiscount);
  SetItemTradeGroupFlag(markup, 5, gatAdded);
  ASSERT_NE(details_->FindDetail(toDiscount, 3, 5), nullptr);
  EXPECT_EQ(ItemInTradeGroup(markup, 5), gatAdded);
}

}  // namespace
}  // namespace vq::test
