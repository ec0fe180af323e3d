// Guest cards on receipts and slips: the card record's block, "CardInfo" one
// row per account, "CardAccounts" seven rows per card, and the card a cash
// deposit was booked against.
#include "print/data/cardds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "check/midserver.h"
#include "domain/money/discounts.h"
#include "print/data/receiptds.h"
#include "support/receiptfixture.h"

namespace vq::test {
namespace {

TCardRecord SampleRecord(int64_t account) {
  TCardRecord r;
  r.Holder = "Ann Lee";
  r.ExtraInfo = "Gold";
  r.Rest = 150000;
  r.MaxSum = 500000;
  r.MaxDisc = 2500;
  r.DiscountCode = 7;
  r.BonusTypeCode = 3;
  r.DefaulterTypeCode = 4;
  r.CurrencyCode = 5;
  r.NeedMan = true;
  r.Sex = 2;
  r.ExpDate = 1234567;
  r.AccountIdent = account;
  for (int n = 0; n < 7; ++n) {
    r.SubMaxSum[size_t(n)] = 1000 * (n + 2);
    r.SubRest[size_t(n)] = 100 * (n + 2);
    r.SubAccount[size_t(n)] = 11 + n;  // stored numbers differ from the positions 1 to 7
  }
  r.Loyalty = {1, -2, 300, 32767, -32768};
  return r;
}

std::unique_ptr<TCardInfoObj> Card(int32_t intf, const std::string& code, const TCardRecord& record,
                                   int32_t discountUni = 0) {
  auto card = std::make_unique<TCardInfoObj>();
  card->IntfID = intf;
  card->CardCode = code;
  card->DiscountUNI = discountUni;
  card->SetEventInfoString(EncodeCardRecord(record));
  return card;
}

std::string Text(const TPDDataSet* ds, const char* field, int row = 0) {
  return VarToText(ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field)));
}
int64_t Int(const TPDDataSet* ds, const char* field, int row = 0) {
  return VarToInt64(ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field)));
}
int64_t FieldFrac(const TPDDataSet* ds, const char* field, int row = 0) {
  return VarToFrac(ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field)));
}

TEST(CardRecord, BlockRoundTripsAndACutBlockKeepsWhatItHolds) {
  const TCardRecord r = SampleRecord(9000000001);
  const std::string block = EncodeCardRecord(r);
  ASSERT_LE(block.size(), TCardInfoObj::kMaxEventInfo);
  EXPECT_EQ(static_cast<unsigned char>(block[0]) | static_cast<unsigned char>(block[1]) << 8, int(block.size()));
  const TCardRecord back = DecodeCardRecord(block);
  EXPECT_EQ(back.Holder, r.Holder);
  EXPECT_EQ(back.ExtraInfo, r.ExtraInfo);
  EXPECT_EQ(back.MaxDisc, r.MaxDisc);
  EXPECT_EQ(back.NeedMan, true);
  EXPECT_EQ(back.AccountIdent, r.AccountIdent);
  EXPECT_EQ(back.SubRest, r.SubRest);
  EXPECT_EQ(back.SubAccount, r.SubAccount);
  EXPECT_EQ(back.Loyalty, r.Loyalty);

  // Cut after the two texts and the rest: the members after it stay 0, also
  // when the length word claims more than there is.
  std::string cut = block.substr(0, 4 + 2 + 7 + 2 + 4 + 8 + 3);
  const TCardRecord part = DecodeCardRecord(cut);
  EXPECT_EQ(part.Holder, "Ann Lee");
  EXPECT_EQ(part.Rest, 150000);
  EXPECT_EQ(part.MaxSum, 0);
  EXPECT_EQ(part.AccountIdent, 0);
  for (const std::string& garbage : {std::string(), std::string("\x02\x00", 2), std::string(3, '\xff')})
    EXPECT_EQ(DecodeCardRecord(garbage).Holder, "");
}

class CardDataSets : public ReceiptFixture {
 protected:
  CardDataSets() {
    TReferentCollection* bonuses = NewCollection(58, "BONUSTYPES", TNamedClassifierItem::StaticClass());
    AddNamed(bonuses, 31, "Points", 3)->FStatus = rsActive;
    AddNamed(bonuses, 32, "Retired", 4)->FStatus = rsInactive;
    source.DefineDataSets();
    info = source.DataSetByName("CardInfo");
    accounts = source.DataSetByName("CardAccounts");
  }
  TCardInfoDataSource source;
  TPDDataSet* info = nullptr;
  TPDDataSet* accounts = nullptr;
};

TEST_F(CardDataSets, CardInfoWritesOneRowPerAccount) {
  const auto first = Card(3, "A-100", SampleRecord(9000000001));
  TCardRecord otherRecord = SampleRecord(42);
  otherRecord.BonusTypeCode = 4;  // only an inactive bonus type has it
  const auto other = Card(3, "B-200", otherRecord);
  source.BeginFill();
  source.AddObject(first.get());
  source.AddObject(first.get());
  source.AddObject(other.get());
  source.EndFill(false);
  ASSERT_EQ(info->GetRecCount(), 2);
  EXPECT_EQ(Text(info, "CardCode"), "A-100");
  EXPECT_EQ(Text(info, "Holder"), "Ann Lee");
  EXPECT_EQ(FieldFrac(info, "Rest"), 1500000000);
  EXPECT_EQ(FieldFrac(info, "MaxDisc"), 25000000);
  EXPECT_EQ(Text(info, "DopInfo"), "Gold");
  EXPECT_EQ(Int(info, "BonusType"), 31);
  EXPECT_EQ(Int(info, "NeedMan"), 1);
  EXPECT_EQ(VarToMs(info->RawValue(0, info->FieldIndex("ExpDate"))), 1234567) << "carried as the raw count";
  EXPECT_EQ(Text(info, "AccountIdent"), "9000000001");
  EXPECT_EQ(FieldFrac(info, "MaxSum2"), 20000000);
  EXPECT_EQ(FieldFrac(info, "MaxSum8"), 80000000);
  EXPECT_EQ(Text(info, "CardCodeLink"), "3#A-100");
  EXPECT_EQ(Int(info, "QLSPaysCntAllow"), -2);
  EXPECT_EQ(Int(info, "QLSDiscCnt"), -32768);
  EXPECT_EQ(Text(info, "QLSDiscPrintText"), "") << "not written";
  // A code no active item has is an empty value, not ident 0.
  for (const char* field : {"BonusType", "Discount"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(info->RawValue(1, info->FieldIndex(field)).Type, TPDVarType::vtString);
    EXPECT_EQ(Text(info, field, 1), "");
  }
}

TEST_F(CardDataSets, CardAccountsKeepSevenRowsPerCard) {
  const auto first = Card(3, "A-100", SampleRecord(1), 501);
  TCardRecord secondRecord = SampleRecord(2);
  secondRecord.Rest = 7700;
  const auto second = Card(4, "A-100", secondRecord, 502);
  source.BeginFill();
  source.AddObject(first.get(), "CardAccounts");
  source.AddObject(second.get(), "CardAccounts");
  source.EndFill(false);
  ASSERT_EQ(accounts->GetRecCount(), 14);
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Int(accounts, "Subaccount", row), 11 + row);
    EXPECT_EQ(Int(accounts, "MInterface", row), 3);
    EXPECT_EQ(Int(accounts, "MInterface", row + 7), 4);
    EXPECT_EQ(Int(accounts, "DiscountUNI", row), 501);
  }
  EXPECT_EQ(FieldFrac(accounts, "Rest", 0), 1500000000) << "position 1 is the card's own account";
  EXPECT_EQ(FieldFrac(accounts, "Rest", 1), 2000000) << "position 2 is sub-account 2";
  EXPECT_EQ(FieldFrac(accounts, "MaxSum", 6), 70000000);
  EXPECT_EQ(FieldFrac(accounts, "Rest", 7), 77000000);
  EXPECT_EQ(Text(accounts, "CardCodeLink", 7), "4#A-100");

  // Offered again (its rests changed) the first card rewrites its own rows,
  // also where the stored sub-account numbers are not the positions.
  TCardRecord changed = SampleRecord(1);
  changed.Rest = 100;
  const auto again = Card(3, "A-100", changed, 501);
  source.BeginFill();
  source.AddObject(first.get(), "CardAccounts");
  source.AddObject(second.get(), "CardAccounts");
  source.AddObject(again.get(), "CardAccounts");
  source.EndFill(false);
  ASSERT_EQ(accounts->GetRecCount(), 14);
  EXPECT_EQ(FieldFrac(accounts, "Rest", 0), 1000000);
  EXPECT_EQ(FieldFrac(accounts, "Rest", 7), 77000000) << "the second card's rows survive";
}

TEST_F(CardDataSets, AReceiptSourceTakesACardIntoBothCardDataSets) {
  const auto card = Card(3, "A-100", SampleRecord(5));
  Source s(2);
  s.source.Fill(card.get());
  EXPECT_EQ(s.Rows("CardInfo"), 1);
  EXPECT_EQ(s.Rows("CardAccounts"), 7);
  EXPECT_EQ(s.Rows("VisitGuests"), 0) << "guests take a card but write no row";
}

TEST_F(CardDataSets, ACardDepositPrintsTheCashAndTheCardItWasBookedAgainst) {
  TCardDepositDataSource deposit;
  deposit.DefineDataSets();
  TCashInOutItem cash;
  cash.Sifr = 1;
  cash.OriginalSum = TMoney(250000);
  cash.NationalSum = TMoney(250000);
  cash.iCashier = 5;
  cash.IntfID = 3;
  cash.CardCode = "A-100";
  cash.AccountIdent = 9000000001;
  deposit.Fill(&cash);
  const TPDDataSet* slips = deposit.DataSetByName("CashInOut");
  const TPDDataSet* cards = deposit.DataSetByName("CardInfo");
  ASSERT_EQ(slips->GetRecCount(), 1);
  EXPECT_EQ(FieldFrac(slips, "OriginalSum"), 2500000000);
  ASSERT_EQ(cards->GetRecCount(), 1);
  EXPECT_EQ(Text(cards, "CardCodeLink"), "3#A-100");
  EXPECT_EQ(Text(cards, "AccountIdent"), "9000000001");

  TCardDepositDataSource withdrawal;
  withdrawal.DefineDataSets();
  TCashInOutItem plain;
  plain.OriginalSum = TMoney(-1000);
  withdrawal.Fill(&plain);
  EXPECT_EQ(withdrawal.DataSetByName("CashInOut")->GetRecCount(), 1);
  EXPECT_EQ(withdrawal.DataSetByName("CardInfo")->GetRecCount(), 0) << "no card, no card row";
}

}  // namespace
}  // namespace vq::test
