// What a card system reported about a guest card: "CardInfo" (one row per
// account) and "CardAccounts" (seven rows per card, one per sub-account
// position). The card record arrives as the event block of a card-information
// object; TCardRecord is its decoded form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "print/data/vq7ds.h"

namespace vq {

class TCardInfoObj;

// Sums in hundredths; sub-account arrays hold positions 2 to 8 (index 0 is
// position 2) except SubAccount, which holds positions 1 to 7.
struct TCardRecord {
  std::string Holder, ExtraInfo;
  int64_t Rest = 0, MaxSum = 0, MaxDisc = 0;
  int32_t DiscountCode = 0, BonusTypeCode = 0, DefaulterTypeCode = 0, CurrencyCode = 0;
  bool NeedMan = false;
  int32_t Sex = 0;
  int32_t ExpDate = 0;
  int64_t AccountIdent = 0;
  std::array<int64_t, 7> SubMaxSum{}, SubRest{};
  std::array<int32_t, 7> SubAccount{};
  // Firm, payments allowed and made, discounts allowed and made.
  std::array<int16_t, 5> Loyalty{};
};

// The event block of a card record: a 32-bit length word (the block's size in
// bytes), then the members little-endian, texts as a 16-bit length and bytes.
std::string EncodeCardRecord(const TCardRecord& record);
// A block that is short, longer than its length word or cut inside a member
// decodes as far as it goes; the rest stays default.
TCardRecord DecodeCardRecord(const std::string& block);
TCardRecord CardRecordOf(const TCardInfoObj& card);

// The card a cash in/out item was booked against (its interface, card code
// and account); null for another object or an item without a card.
std::unique_ptr<TCardInfoObj> CardInfoOfCashItem(TObject* item);

// "%d#%s" of the interface and the card code: the key that joins the card
// datasets with payments and discounts.
std::string CardCodeLink(int32_t interfaceIdent, const std::string& code);

class TCardInfoDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TCardInfoDataSet, Tvq7PDDataSet)

 public:
  TCardInfoDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CardInfo"; }
  // One row per account ident; a card met again writes nothing.
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class TCardAccountsDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TCardAccountsDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CardAccounts"; }
  bool AcceptsItem(TObject* item) const override;
  // Seven rows; a card offered again rewrites the rows of its sub-accounts.
  bool FillRecord(TObject* item) override;

 private:
  bool FindAccountRow(int32_t interfaceIdent, const std::string& code, int32_t subaccount);
};

}  // namespace vq
