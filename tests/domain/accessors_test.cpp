// The accessors of assignments kept in detail collections: the class and
// kind numbers of items, fiscal types of currencies on fiscal devices and
// the fiscal policy of a fiscal group.
#include <gtest/gtest.h>

#include <memory>

#include "domain/accessors.h"
#include "domain/currencies.h"
#include "domain/discounts.h"
#include "domain/hardware.h"
#include "domain/keyboards.h"
#include "domain/menuitems.h"
#include "domain/operations.h"
#include "domain/prices.h"
#include "domain/taxes.h"
#include "found_fixture.h"
#include "refs/refregistry.h"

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
  AccessorsTest() : wasServer_(IsRefServer) {
    IsRefServer = true;
    types_ = Register(NewCurrencyCollection(kCurrencyTypesRefNo), kCurrencyTypesRefNo, "CURRENCYTYPES");
    currencies_ = Register(NewCurrencyCollection(kCurrenciesRefNo), kCurrenciesRefNo, "CURRENCIES");
    devices_ = Register(new TFiscDevParamsCol(), kFiscDevParamsRefNo, "FISCDEVPARAMS");
    groups_ = Register(NewTaxCollection(kTaxDishTypesRefNo), kTaxDishTypesRefNo, "TAXDISHTYPES");
    policies_ = Register(NewTaxCollection(kTaxDishRulesRefNo), kTaxDishRulesRefNo, "TAXDISHRULES");
  }
  ~AccessorsTest() override { IsRefServer = wasServer_; }
  TReferentCollection *types_, *currencies_, *devices_, *groups_, *policies_;
  bool wasServer_;
};

TEST_F(AccessorsTest, FiscalTypesOfCurrenciesAndTheirTypes) {
  Item<TFiscDevParams>(devices_, 1, [](TFiscDevParams*) {});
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

TEST_F(AccessorsTest, FiscalPolicyIsTheLastMatchingActiveRule) {
  Item<TTaxDishType>(groups_, 3, [](TTaxDishType* g) { g->SetName(dynstr040("Food")); g->FCode = 30; });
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

}  // namespace
}  // namespace vq::test
