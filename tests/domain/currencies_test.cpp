// Currencies and restaurants: the coupled flags of a currency, the national
// currency rules of regions and restaurants, printer purposes and coordinates.
#include <gtest/gtest.h>

#include "domain/halls/restaurants.h"
#include "domain/money/currencies.h"
#include "domain/settings/parameters.h"
#include "found_fixture.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class CurrenciesTest : public FoundFixture {
 protected:
  CurrenciesTest() {
    types_ = Register(NewCurrencyCollection(kCurrencyTypesRefNo), kCurrencyTypesRefNo, "CURRENCYTYPES");
    rates_ = Register(NewCurrencyCollection(kRateClassesRefNo), kRateClassesRefNo, "RATECLASSES");
    currencies_ = Register(NewCurrencyCollection(kCurrenciesRefNo), kCurrenciesRefNo, "CURRENCIES");
    regions_ = Register(NewRestaurantCollection(kRestaurantRegionsRefNo), kRestaurantRegionsRefNo, "RESTAURANTREGIONS");
    restaurants_ = Register(NewRestaurantCollection(kRestaurantsRefNo), kRestaurantsRefNo, "RESTAURANTS");
    Type(1, pltCash);
    Type(2, pltCrCard);
    Type(3, pltOneDishOnly);
    Item<TRateClass>(rates_, 1, [](TRateClass* r) { r->FStatus = rsActive; });
    Item<TRateClass>(rates_, 2, [](TRateClass* r) {
      r->FRate = TRate(25000);
      r->FStatus = rsActive;
    });
  }
  TCurrencyType* Type(int32_t ident, TPayLineType format) {
    return Item<TCurrencyType>(types_, ident, [&](TCurrencyType* t) {
      t->FCurrencyFormat = format;
      t->FStatus = rsActive;
    });
  }
  TCurrency* Currency(int32_t ident, int32_t type) {
    return Item<TCurrency>(currencies_, ident, [&](TCurrency* c) {
      c->SetName(dynstr040("Cur " + std::to_string(ident)));
      c->FParent = TLinkToCurrencyType(type);
    });
  }
  TReferentCollection *types_, *rates_, *currencies_, *regions_, *restaurants_;
};

TEST_F(CurrenciesTest, NewCurrencyDefaults) {
  TCurrency c;
  EXPECT_EQ(c.FRateClass, 1);
  EXPECT_EQ(c.FMaxPercent.Value(), 10000);
  EXPECT_EQ(c.FUseBonusPercent.Value(), 10000);
  EXPECT_TRUE(c.GetLimitDishes()->IsEmpty());
  EXPECT_EQ(c.GetRate().Value(), kRateOne);
}

TEST_F(CurrenciesTest, FlagCouplingTable) {
  struct Case {
    const char* name;
    std::initializer_list<TCurrencyFlag> before;
    TCurrencyFlag flag;
    bool on;
    std::initializer_list<TCurrencyFlag> after;
  };
  const Case cases[] = {
      {"kb clears terminal", {cfAuthorizeTerminal}, cfExtraInfoWithKB, true, {cfExtraInfoWithKB}},
      {"terminal clears kb", {cfExtraInfoWithKB}, cfAuthorizeTerminal, true, {cfAuthorizeTerminal}},
      {"restrict clears auto change", {cfAutoChange}, cfRestrictChangeOnThisInPay, true, {cfRestrictChangeOnThisInPay}},
      {"auto change clears restrict", {cfRestrictChangeOnThisInPay}, cfAutoChange, true, {cfAutoChange}},
      {"basic clears round", {cfDontRoundChange}, cfBasicCurr, true, {cfBasicCurr}},
      {"extra info off clears kb", {cfExtraInfoNeeded, cfExtraInfoWithKB}, cfExtraInfoNeeded, false, {}},
      {"other flags stay", {cfOpenBox}, cfPrintInPrecheck, true, {cfOpenBox, cfPrintInPrecheck}},
  };
  for (const Case& c : cases) {
    TCurrency* cur = Currency(10, 1);
    cur->FFlags = TCurrencyFlags(c.before);
    cur->SetCurrFlag(c.flag, c.on);
    EXPECT_EQ(cur->FFlags.Bits(), TCurrencyFlags(c.after).Bits()) << c.name;
    currencies_->DeleteAndFree(cur);
  }
}

TEST_F(CurrenciesTest, SideEffectsOnValues) {
  TCurrency* c = Currency(10, 2);
  c->FDiscount = 5;
  c->SetMaxPercent(TPercent(5000));
  EXPECT_EQ(c->FDiscount, 0);
  EXPECT_TRUE(c->FFlags.Contains(cfRestrictChangeOnThisInPay));
  // Turning the restriction off resets its companions.
  c->GetLimitDishes()->Include(3);
  c->FTipCharge = 4;
  c->SetCurrFlag(cfRestrictChangeOnThisInPay, false);
  EXPECT_TRUE(c->GetLimitDishes()->IsEmpty());
  EXPECT_EQ(c->FTipCharge, 0);
  EXPECT_EQ(c->FMaxPercent.Value(), 10000);
  EXPECT_FALSE(c->FFlags.Contains(cfRestrictChangeOnThisInPay));
  // A dish-limited currency of a non-cash type keeps the restriction when edited.
  c->FGroup = 2;
  c->SetCurrFlag(cfRestrictChangeOnThisInPay, true);
  c->SetCurrFlag(cfRestrictChangeOnThisInPay, false);
  EXPECT_TRUE(c->FFlags.Contains(cfRestrictChangeOnThisInPay));
  // A discount forces 100 %; a basic currency ignores it.
  c->SetDiscount(3);
  EXPECT_EQ(c->FMaxPercent.Value(), 10000);
  c->SetCurrFlag(cfBasicCurr, true);
  EXPECT_EQ(c->FDiscount, 0);
  c->SetDiscount(4);
  EXPECT_EQ(c->FDiscount, 0);
  // Calc-as-discount makes a print-discount currency restricted both ways.
  TCurrency* d = Currency(11, 1);
  d->SetCalcAsDiscount(TLinkToDiscountPayment(9));
  EXPECT_EQ(d->FFiscRegUnfiscType, fruPrintDiscount);
  EXPECT_TRUE(d->FFlags.Contains(cfRestrictThisInChange));
  EXPECT_TRUE(d->FFlags.Contains(cfReserveFiscal));
  d->SetCurrFlag(cfRestrictThisInChange, false);
  EXPECT_EQ(d->FCalcAsDiscount.Value(), 0);
}

TEST_F(CurrenciesTest, FiscalPayTypesAndReservation) {
  TCurrency* c = Currency(10, 1);
  c->SetFiscRegPayType(1, 4);
  EXPECT_EQ(c->GetFiscRegPayType(1), 4);
  c->SetFiscRegUnfiscType(fruNoReceipt);
  EXPECT_EQ(c->GetFiscRegPayType(1), -1);
  c->SetFiscRegPayType(1, 6);
  EXPECT_EQ(c->GetFiscRegPayType(1), -1);
  c->SetFiscRegUnfiscType(fruFiscal);
  EXPECT_EQ(c->GetFiscRegPayType(1), 4);
  EXPECT_EQ(CodeOf([&] { c->SetCurrFlag(cfReserveFiscal, true); }), 5410);
  c->SetFlag(TReferentItem::rfLoading, true);
  c->SetCurrFlag(cfReserveFiscal, true);
  EXPECT_TRUE(c->FFlags.Contains(cfReserveFiscal));
}

TEST_F(CurrenciesTest, OneDishTypeRestrictsChange) {
  TCurrency* c = Currency(10, 3);
  EXPECT_TRUE(c->GetCurrFlag(cfRestrictThisInChange));
  EXPECT_TRUE(c->GetCurrFlag(cfRestrictChangeOnThisInPay));
  EXPECT_FALSE(c->FFlags.Contains(cfRestrictThisInChange));
  TCurrency* cash = Currency(11, 1);
  EXPECT_FALSE(cash->GetCurrFlag(cfRestrictThisInChange));
  // A prepayment currency may not be dish-limited.
  EXPECT_EQ(CodeOf([&] { cash->SetGroup(2); }), 5411);
  cash->SetAllowPrepays(false);
  cash->SetGroup(2);
  EXPECT_EQ(CodeOf([&] { cash->SetAllowPrepays(true); }), 5411);
}

// A pay method changed on a type reaches its currencies through their own
// edits: each changed currency is posted, so its change is stored.
TEST_F(CurrenciesTest, APayMethodChangePostsTheChangedCurrencies) {
  struct TPosts {
    std::vector<int32_t> Idents;
    void After(const TNotifyArgs& args) {
      if (args.ChangeType == nUpdated) Idents.push_back(args.Ident);
    }
  } posts;
  currencies_->Notifications().Add(false, NotifyMethod<&TPosts::After>(&posts));
  ScopeExit forget([&] { currencies_->Notifications().RemoveAllOf(&posts); });
  TCurrency* plain = Currency(10, 2);
  TCurrency* limited = Currency(11, 2);
  limited->FGroup = 2;
  TCurrency* combo = Currency(12, 2);
  combo->FFlags.Include(cfUseComboCategory);
  auto* type = types_->Find<TCurrencyType>(2);
  type->SetCurrencyFormat(pltOneDishOnly);
  EXPECT_TRUE(plain->FFlags.Contains(cfUseComboCategory));
  EXPECT_TRUE(limited->FFlags.Contains(cfUseComboCategory));
  EXPECT_EQ(posts.Idents, (std::vector<int32_t>{10, 11})) << "the one already set is not written again";
  EXPECT_FALSE(plain->IsEditing());
  posts.Idents.clear();
  type->SetCurrencyFormat(pltCrCard);
  EXPECT_FALSE(plain->FFlags.Contains(cfUseComboCategory));
  EXPECT_TRUE(limited->FFlags.Contains(cfUseComboCategory)) << "a dish-limited currency keeps it";
  EXPECT_EQ(posts.Idents, (std::vector<int32_t>{10, 12}));
}

TEST_F(CurrenciesTest, TwoActiveBasicCurrenciesAreRefused) {
  TCurrency* a = Currency(10, 1);
  TCurrency* b = Currency(11, 1);
  a->FStatus = b->FStatus = rsActive;
  a->FFlags.Include(cfBasicCurr);
  b->FFlags.Include(cfBasicCurr);
  EXPECT_EQ(CodeOf([&] { b->Validate(); }), 5416);
  a->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { b->Validate(); }), 0);
}

TEST_F(CurrenciesTest, NationalCurrencyOfRegionsAndRestaurants) {
  TCurrency* national = Currency(10, 1);
  national->FStatus = rsActive;
  auto* region = Item<TVQ7RestaurantRegion>(regions_, 1, [](TVQ7RestaurantRegion* r) {
    r->SetName(dynstr040("North"));
    r->FCode = 1;
  });
  auto* restaurant = Item<TVQ7Restaurant>(restaurants_, 5, [](TVQ7Restaurant* r) {
    r->SetName(dynstr040("Main"));
    r->FCode = 5;
    r->FExtCode = 5;
    r->FRegion = TLinkToRestaurantRegion(1);
  });
  EXPECT_EQ(CodeOf([&] { restaurant->SetStatus(rsActive); }), 5401);
  region->FNationalCurrency = TLinkToCurrency(10);
  national->FRateClass = 2;
  EXPECT_EQ(CodeOf([&] { region->SetStatus(rsActive); }), 5414);
  national->FRateClass = 1;
  national->FGroup = 3;
  EXPECT_EQ(CodeOf([&] { region->SetStatus(rsActive); }), 5412);
  national->FGroup = 0;
  national->FMaxPercent = TPercent(9000);
  EXPECT_EQ(CodeOf([&] { region->SetStatus(rsActive); }), 5421);
  national->FMaxPercent = TPercent(10000);
  region->SetStatus(rsActive);
  EXPECT_TRUE(national->IsNational());
  EXPECT_EQ(restaurant->GetNationalCurrency().Value(), 10);
  EXPECT_EQ(CodeOf([&] { restaurant->SetStatus(rsActive); }), 0);
  // The national currency keeps 100 %, a rate of 1.0 and no dish limit.
  national->SetMaxPercent(TPercent(5000));
  EXPECT_EQ(national->FMaxPercent.Value(), 10000);
  EXPECT_EQ(CodeOf([&] { national->SetRateClass(2); }), 5414);
  EXPECT_EQ(CodeOf([&] { national->SetGroup(1); }), 5411);
  auto* rate = rates_->Find<TRateClass>(1);
  EXPECT_EQ(CodeOf([&] { rate->SetRate(TRate(20000)); }), 5414);
}

TEST_F(CurrenciesTest, RestaurantValues) {
  auto* r = Item<TVQ7Restaurant>(restaurants_, 5, [](TVQ7Restaurant* x) { x->FCode = 12000; });
  EXPECT_EQ(r->GetFullRestaurantCode(), -1);
  const int64_t degree = 10000000000LL;
  r->SetLocationLat(TCoordinate(90 * degree));
  EXPECT_EQ(r->FLocationLat.Value(), 90 * degree);
  r->SetLocationLat(TCoordinate(90 * degree + 1));
  EXPECT_EQ(r->FLocationLat.Value(), 90 * degree);
  r->SetLocationLong(TCoordinate(-180 * degree));
  EXPECT_EQ(r->FLocationLong.Value(), -180 * degree);
  // The basic currency is the first usable one, whatever is stored.
  r->FBasicCurrency = TLinkToCurrency(3);
  EXPECT_EQ(r->GetBasicCurrency().Value(), 0);
  TCurrency* basic = Currency(12, 1);
  basic->FStatus = rsActive;
  basic->FFlags.Include(cfBasicCurr);
  EXPECT_EQ(r->GetBasicCurrency().Value(), 12);
  EXPECT_EQ(r->GetPresetLockFlags(pmNone), 4);
  EXPECT_EQ(r->GetNotifierKey(true), "1375");
  TPrinterPurpose purpose;
  EXPECT_EQ(CodeOf([&] { purpose.SetDeviceTypes(TDeviceTypes{dtPrinter, dtDrawer}); }), 5403);
  purpose.SetDeviceTypes(TDeviceTypes{dtPrinter, dtPager});
  EXPECT_TRUE(purpose.FDeviceTypes.Contains(dtPager));
  purpose.SetPurposeFlag(0, 2);
  EXPECT_FALSE(purpose.GetPurposeFlag(0));
  purpose.SetPurposeFlag(0, 1);
  EXPECT_TRUE(purpose.GetPurposeFlag(0));
  TCellarbyConfig config;
  EXPECT_TRUE(config.IsProtected("CellarbyPass"));
}

}  // namespace
}  // namespace vq::test
