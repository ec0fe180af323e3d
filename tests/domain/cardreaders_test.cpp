// Card-reader algorithms and their index, deposit reasons, courses and voids.
#include <gtest/gtest.h>

#include "domain/money/discounts.h"
#include "domain/stations/cardreaders.h"
#include "found_fixture.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class CardReadersTest : public FoundFixture {
 protected:
  CardReadersTest() {
    algorithms_ = Register(NewCardReaderCollection(kMcrAlgorithmsRefNo), kMcrAlgorithmsRefNo, "MCRALGORITHMS");
    reasons_ = Register(NewCardReaderCollection(kDepositReasonsRefNo), kDepositReasonsRefNo, "DEPOSITCOLLECTREASONS");
  }
  TMcrAlgorithm* Algorithm(int32_t ident, TMcrObjectType type, int32_t object, TRecordStatus status = rsActive) {
    return Item<TMcrAlgorithm>(algorithms_, ident, [&](TMcrAlgorithm* a) {
      a->SetName(dynstr040("Alg " + std::to_string(ident)));
      a->FObjType = type;
      a->FObjID = object;
      a->FStatus = status;
    });
  }
  TReferentCollection *algorithms_, *reasons_;
};

TEST_F(CardReadersTest, IndexByObject) {
  TMcrAlgorithm* inactive = Algorithm(1, mtDiscount, 7, rsInactive);
  TMcrAlgorithm* active = Algorithm(2, mtDiscount, 7);
  Algorithm(3, mtCurrency, 7);
  EXPECT_EQ(FindMcrAlgorithm(mtDiscount, 7, false), inactive);
  EXPECT_EQ(FindMcrAlgorithm(mtDiscount, 7, true), active);
  EXPECT_EQ(FindMcrAlgorithm(mtDiscount, 8, false), nullptr);
  std::string a, b;
  inactive->GetSecondaryKey(0, a);
  active->GetSecondaryKey(0, b);
  EXPECT_EQ(a.size(), 9u);
  EXPECT_LT(a, b);
  // Rebinding moves the object from one algorithm to another, each
  // algorithm posted with its change.
  struct TPosts {
    std::vector<int32_t> Idents;
    void After(const TNotifyArgs& args) {
      if (args.ChangeType == nUpdated) Idents.push_back(args.Ident);
    }
  } posts;
  algorithms_->Notifications().Add(false, NotifyMethod<&TPosts::After>(&posts));
  ScopeExit forget([&] { algorithms_->Notifications().RemoveAllOf(&posts); });
  BindMcrAlgorithm(mtDiscount, 7, 5);
  EXPECT_EQ(inactive->FObjID, 0);
  EXPECT_EQ(posts.Idents, std::vector<int32_t>{1});
  Algorithm(5, mtDiscount, 0);
  posts.Idents.clear();
  BindMcrAlgorithm(mtDiscount, 7, 5);
  EXPECT_EQ(FindMcrAlgorithm(mtDiscount, 7, false)->GetIdent(), 5);
  EXPECT_EQ(active->FObjID, 0);
  EXPECT_EQ(posts.Idents, (std::vector<int32_t>{2, 5}));
  EXPECT_FALSE(algorithms_->Find(5)->IsEditing());
}

// Each object type binds objects of one collection: function keys (25) and
// modifiers (14) among them.
TEST(McrObjectTypesTest, CollectionOfEachObjectType) {
  const std::pair<TMcrObjectType, int32_t> cases[] = {
      {mtCurrency, 52},    {mtEmployee, 63}, {mtDiscount, 65},    {mtEntrance, 150},       {mtFunctionKey, 25},
      {mtInterface, 70},   {mtMenuItem, 10}, {mtScriptHeader, 0}, {mtMenuItemBarCode, 10}, {mtMenuItemCode, 10},
      {mtDishControl, 74}, {mtCOT, 32},      {mtPayment, 0},      {mtModifier, 14},
  };
  for (const auto& [type, refNo] : cases) EXPECT_EQ(McrObjectRefNo(type), refNo) << int(type);
}

TEST_F(CardReadersTest, ObjectTypeChanges) {
  auto* discounts = Register(NewDiscountCollection(kDiscountsRefNo), kDiscountsRefNo, "DISCOUNTS");
  Item<TDiscount>(discounts, 7, [](TDiscount* d) { d->SetName(dynstr040("Club")); });
  TMcrAlgorithm* bound = Algorithm(1, mtDiscount, 7);
  EXPECT_EQ(CodeOf([&] { bound->SetObjType(mtEmployee); }), 5530);
  EXPECT_EQ(bound->FObjType, mtDiscount);
  TMcrAlgorithm* orphan = Algorithm(2, mtDiscount, 99);
  orphan->SetObjType(mtEmployee);
  EXPECT_EQ(orphan->FObjType, mtEmployee);
  EXPECT_EQ(orphan->FObjID, 0);
  orphan->SetObjType(mtScriptHeader);
  orphan->SetAlgType(mcrCheckPrefix);
  EXPECT_EQ(orphan->FObjType, mtCurrency);
}

TEST_F(CardReadersTest, DepositReasonActivation) {
  auto reason = [&](int32_t ident, TNoYesFiscal cashIn, TNoYesFiscal cashOut) {
    return Item<TDepositCollectReason>(reasons_, ident, [&](TDepositCollectReason* r) {
      r->SetName(dynstr040("R" + std::to_string(ident)));
      r->FCode = ident;
      r->FExtCode = ident;
      r->FCashIn = cashIn;
      r->FCashOut = cashOut;
    });
  };
  TDepositCollectReason* out = reason(1, nyfNo, nyfFiscal);
  EXPECT_TRUE(out->GetReasonFlag(dcrTransmitSpent));
  EXPECT_EQ(CodeOf([&] { out->SetStatus(rsActive); }), 0);
  TDepositCollectReason* in = reason(2, nyfFiscal, nyfNo);
  EXPECT_EQ(CodeOf([&] { in->SetStatus(rsActive); }), 5531);
  in->FUndistrMarkup = TLinkToUndistributedMarkup(4);
  EXPECT_EQ(CodeOf([&] { in->SetStatus(rsActive); }), 0);
  TDepositCollectReason* prepay = reason(3, nyfNo, nyfNo);
  prepay->SetReasonFlag(dcrPrepay, true);
  EXPECT_EQ(CodeOf([&] { prepay->SetStatus(rsActive); }), 5532);
  prepay->FUseOfAdvanceCurrency = TLinkToCurrency(2);
  prepay->SetReasonFlag(dcrPrepay, false);
  EXPECT_EQ(prepay->FUseOfAdvanceCurrency.Value(), 0);
}

TEST_F(CardReadersTest, CoursesAndVoids) {
  TKurs k;
  k.SetKursFlag(kfManually, true);
  k.SetKursFlag(kfDelayCooking, true);
  k.FTimeShift = tIntTime(60000);
  k.SetKursFlag(kfManually, false);
  EXPECT_FALSE(k.GetKursFlag(kfDelayCooking));
  EXPECT_EQ(k.FTimeShift.Value(), 0);
  TOrderVoid v;
  EXPECT_TRUE(v.GetVoidFlag(ovfNeedServPrint));
}

TEST_F(CardReadersTest, DiscountsReadTheirAlgorithmAndKeepFiscalReasons) {
  auto* discounts = Register(NewDiscountCollection(kDiscountsRefNo), kDiscountsRefNo, "DISCOUNTS");
  auto* markup = new TDiscountMarkup(7);
  markup->SetFlag(TReferentItem::rfLoading, true);
  ASSERT_TRUE(discounts->Insert(markup));
  markup->SetName(dynstr040("Service"));
  markup->SetFlag(TReferentItem::rfLoading, false);
  Algorithm(1, mtDiscount, 0);
  EXPECT_EQ(markup->GetMcrAlgorithm(), 0);
  markup->SetMcrAlgorithm(1);
  EXPECT_EQ(markup->GetMcrAlgorithm(), 1);
  // A usable fiscal reason may not use an unfiscal markup.
  Item<TDepositCollectReason>(reasons_, 3, [](TDepositCollectReason* r) {
    r->SetName(dynstr040("Deposit"));
    r->FCardDeposit = nyfFiscal;
    r->FUndistrMarkup = TLinkToUndistributedMarkup(7);
    r->FStatus = rsActive;
  });
  markup->FFlags.Include(dfUnfiscalOperation);
  markup->FCountType = ctAmount;
  markup->FChargeMenuItem = TLinkToVQ7MenuItemUsual(4);
  EXPECT_EQ(CodeOf([&] { markup->Validate(); }), 5533);
  markup->FFlags.Exclude(dfUnfiscalOperation);
  EXPECT_EQ(CodeOf([&] { markup->Validate(); }), 0);
}

}  // namespace
}  // namespace vq::test
