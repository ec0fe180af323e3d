#include "print/data/cardds.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "check/midserver.h"
#include "core/text/localize.h"
#include "domain/model/finders.h"
#include "print/data/checkds.h"
#include "rtl/datetime.h"
#include "rtl/format.h"

namespace vq {

namespace {

using VT = TPDVarType;

class TBlockWriter {
 public:
  template <class T>
  void Put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // The block is little-endian whatever the host.
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    out_.append(bytes, sizeof(T));
  }
  void PutText(const std::string& text) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
    Put(n);
    out_.append(text, 0, n);
  }
  std::string Finish() {
    const auto size = static_cast<uint32_t>(out_.size() + 4);
    TBlockWriter head;
    head.Put(size);
    return head.out_ + out_;
  }

 private:
  std::string out_;
};

class TBlockReader {
 public:
  explicit TBlockReader(const std::string& block) : data_(block) {
    uint32_t size = 0;
    if (!Get(size) || size < 4) {
      end_ = 0;
      return;
    }
    end_ = std::min<size_t>(size, data_.size());
  }
  template <class T>
  bool Get(T& value) {
    if (pos_ + sizeof(T) > end_) return false;
    char bytes[sizeof(T)];
    std::memcpy(bytes, data_.data() + pos_, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool GetText(std::string& text) {
    uint16_t n = 0;
    if (!Get(n) || pos_ + n > end_) return false;
    text.assign(data_, pos_, n);
    pos_ += n;
    return true;
  }

 private:
  const std::string& data_;
  size_t pos_ = 0;
  size_t end_ = 4;
};

// The ident of the active item of refNo with that code; empty without one.
VarType LinkOrNull(int32_t refNo, int32_t code) {
  TReferentItem* item = FindItemByCodeInColl(refNo, code, true);
  return item ? VarFromInt(item->GetIdent()) : VarFromStr({});
}

}  // namespace

std::string EncodeCardRecord(const TCardRecord& r) {
  TBlockWriter w;
  w.PutText(r.Holder);
  w.PutText(r.ExtraInfo);
  w.Put(r.Rest);
  w.Put(r.MaxSum);
  w.Put(r.MaxDisc);
  w.Put(r.DiscountCode);
  w.Put(r.BonusTypeCode);
  w.Put(r.DefaulterTypeCode);
  w.Put(r.CurrencyCode);
  w.Put(static_cast<uint8_t>(r.NeedMan));
  w.Put(r.Sex);
  w.Put(r.ExpDate);
  w.Put(r.AccountIdent);
  for (int64_t v : r.SubMaxSum) w.Put(v);
  for (int64_t v : r.SubRest) w.Put(v);
  for (int32_t v : r.SubAccount) w.Put(v);
  for (int16_t v : r.Loyalty) w.Put(v);
  return w.Finish();
}

TCardRecord DecodeCardRecord(const std::string& block) {
  TCardRecord r;
  TBlockReader in(block);
  uint8_t needMan = 0;
  bool ok = in.GetText(r.Holder) && in.GetText(r.ExtraInfo) && in.Get(r.Rest) && in.Get(r.MaxSum) &&
            in.Get(r.MaxDisc) && in.Get(r.DiscountCode) && in.Get(r.BonusTypeCode) && in.Get(r.DefaulterTypeCode) &&
            in.Get(r.CurrencyCode) && in.Get(needMan) && in.Get(r.Sex) && in.Get(r.ExpDate) && in.Get(r.AccountIdent);
  r.NeedMan = needMan != 0;
  for (int64_t& v : r.SubMaxSum) ok = ok && in.Get(v);
  for (int64_t& v : r.SubRest) ok = ok && in.Get(v);
  for (int32_t& v : r.SubAccount) ok = ok && in.Get(v);
  for (int16_t& v : r.Loyalty) ok = ok && in.Get(v);
  return r;
}

TCardRecord CardRecordOf(const TCardInfoObj& card) { return DecodeCardRecord(card.GetEventInfoString()); }

std::unique_ptr<TCardInfoObj> CardInfoOfCashItem(TObject* item) {
  auto* cash = ObjectAs<TCashInOutItem>(item);
  if (!cash || (cash->IntfID == 0 && cash->CardCode.empty())) return nullptr;
  auto card = std::make_unique<TCardInfoObj>();
  card->IntfID = cash->IntfID;
  card->CardCode = cash->CardCode;
  TCardRecord record;
  record.AccountIdent = cash->AccountIdent;
  card->SetEventInfoString(EncodeCardRecord(record));
  return card;
}

std::string CardCodeLink(int32_t interfaceIdent, const std::string& code) {
  return Format("%d#%s", {interfaceIdent, code});
}

// --- CardInfo

TCardInfoDataSet::TCardInfoDataSet() { ItemClass = TCardInfoObj::StaticClass(); }

void TCardInfoDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Card Info";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtString, "CardCode", "Card Code");
  f.AddField(VT::vtString, "Holder");
  f.AddField(VT::vtFrac, "Rest");
  f.AddField(VT::vtFrac, "MaxSum", "Max Amount");
  f.AddField(VT::vtFrac, "MaxDisc", "Max Discount Value");
  f.AddField(VT::vtString, "ExtraInfo", "Extra Card Info");
  f.AddField(VT::vtInteger, "MInterface", {}, 70);
  f.AddField(VT::vtInteger, "Discount", {}, 65);
  f.AddField(VT::vtInteger, "BonusType", "Bonus Type", 58);
  f.AddField(VT::vtInteger, "DefaulterType", "Defaulter Type", 53);
  f.AddField(VT::vtInteger, "Currency", {}, 52);
  f.AddField(VT::vtBoolean, "NeedMan", "Need Manager");
  f.AddField(VT::vtInteger, "Sex");
  f.AddField(VT::vtDateTime, "ExpDate", "Expire Date");
  f.AddField(VT::vtString, "AccountIdent", "Account Ident");
  f.AddField(VT::vtString, "DopInfo", "Additional Info");
  f.AddField(VT::vtString, "QLSDiscCurrentLevelName", "CurrDiscLevel")->Desc = "Current discount level in QLS";
  f.AddField(VT::vtString, "QLSDiscNextLevelName", "NextDiscLevel")->Desc = "Next discount level in QLS";
  f.AddField(VT::vtFrac, "QLSDiscPointsToNextLevel", "PointsToNextLevel")->Desc =
      "Points to next discount level in QLS";
  f.AddField(VT::vtString, "QLSDiscPrintText", "QLS Print Text")->Desc = "Print text generated by Card System";
  f.AddField(VT::vtString, "QLSDiscDopInfo", "QLS Additional Info")->Desc = "Additional info from guest card";
  f.AddField(VT::vtString, "CardCodeLink");
  f.AddField(VT::vtString, "StrTag");
  for (int n = 2; n <= 8; ++n)
    f.AddField(VT::vtFrac, "MaxSum" + std::to_string(n), Format("%s %d", {Translate("Max Amount"), n}));
  for (const char* name : {"QLSFirm", "QLSPaysCntAllow", "QLSPaysCnt", "QLSDiscCntAllow", "QLSDiscCnt"})
    f.AddField(VT::vtInteger, name);
}

bool TCardInfoDataSet::FillRecord(TObject* item) {
  auto* card = ObjectAs<TCardInfoObj>(item);
  if (!card) return false;
  const TCardRecord r = CardRecordOf(*card);
  if (HasValue(CheckFieldIndex(14, "AccountIdent"), r.AccountIdent)) return false;
  if (RecNo() >= RawRecCount()) SetRawRecCount(RawRecCount() + 1);
  SetValue(CheckFieldIndex(0, "CardCode"), VarFromStr(card->CardCode));
  SetValue(CheckFieldIndex(1, "Holder"), VarFromStr(r.Holder));
  SetValue(CheckFieldIndex(2, "Rest"), MoneyToFracChecked(r.Rest));
  SetValue(CheckFieldIndex(3, "MaxSum"), MoneyToFracChecked(r.MaxSum));
  SetValue(CheckFieldIndex(4, "MaxDisc"), MoneyToFracChecked(r.MaxDisc));
  SetValue(CheckFieldIndex(5, "ExtraInfo"), VarFromStr(r.ExtraInfo));
  SetValue(CheckFieldIndex(6, "MInterface"), VarFromInt(card->IntfID));
  SetValue(CheckFieldIndex(7, "Discount"), LinkOrNull(65, r.DiscountCode));
  SetValue(CheckFieldIndex(8, "BonusType"), LinkOrNull(58, r.BonusTypeCode));
  SetValue(CheckFieldIndex(9, "DefaulterType"), LinkOrNull(53, r.DefaulterTypeCode));
  SetValue(CheckFieldIndex(10, "Currency"), LinkOrNull(52, r.CurrencyCode));
  SetValue(CheckFieldIndex(11, "NeedMan"), VarFromInt(r.NeedMan ? 1 : 0));
  SetValue(CheckFieldIndex(12, "Sex"), VarFromInt(r.Sex));
  // The card interface sets the unit; the count is carried as it came.
  SetValue(CheckFieldIndex(13, "ExpDate"), VarFromMs(r.ExpDate));
  SetValue(CheckFieldIndex(14, "AccountIdent"), VarFromStr(std::to_string(r.AccountIdent)));
  SetValue(CheckFieldIndex(15, "DopInfo"), VarFromStr(r.ExtraInfo));

  const char* const subSums[] = {"MaxSum2", "MaxSum3", "MaxSum4", "MaxSum5", "MaxSum6", "MaxSum7", "MaxSum8"};
  for (int n = 0; n < 7; ++n) SetValue(CheckFieldIndex(23 + n, subSums[n]), MoneyToFracChecked(r.SubMaxSum[n]));
  SetValue(CheckFieldIndex(21, "CardCodeLink"), VarFromStr(CardCodeLink(card->IntfID, card->CardCode)));
  const char* const loyalty[] = {"QLSFirm", "QLSPaysCntAllow", "QLSPaysCnt", "QLSDiscCntAllow", "QLSDiscCnt"};
  for (int n = 0; n < 5; ++n) SetValue(CheckFieldIndex(30 + n, loyalty[n]), VarFromInt(r.Loyalty[n]));
  return true;
}

void TCardInfoDataSet::FillSample() {
  auto draw = [](int32_t range) { return PrintSampleDraw(range); };
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("CardCode", VarFromInt(draw(10000)));
  SetValueByName("Holder", VarFromStr(RandomActiveName(63)));
  const int64_t rest = (int64_t{draw(100)} + 1) * 10000;
  SetValueByName("Rest", MoneyToFracChecked(rest));
  SetValueByName("MaxSum", MoneyToFracChecked(rest + (int64_t{draw(10)} + 1) * 10000));
  SetValueByName("MaxDisc", MoneyToFracChecked((int64_t{draw(5)} + 1) * 20000));
  SetValueByName("ExtraInfo", VarFromStr("Extra card info"));
  SetValueByName("MInterface", VarFromInt(RandomActiveIdent(70)));
  SetValueByName("Discount", VarFromInt(RandomActiveIdent(65)));
  SetValueByName("BonusType", VarFromInt(RandomActiveIdent(58)));
  SetValueByName("DefaulterType", VarFromInt(RandomActiveIdent(53)));
  SetValueByName("Currency", VarFromInt(RandomActiveIdent(52)));
  SetValueByName("NeedMan", VarFromInt(0));
  SetValueByName("Sex", VarFromInt(0));
  SetValueByName("ExpDate", VarFromDateTime(Date()));
  SetValueByName("AccountIdent", VarFromInt(draw(2147483647)));
  for (int n = 2; n <= 8; ++n) SetValueByName("MaxSum" + std::to_string(n), MoneyToFracChecked(int64_t{n} * 100));
  for (const char* name : {"QLSFirm", "QLSPaysCntAllow", "QLSPaysCnt", "QLSDiscCntAllow", "QLSDiscCnt"})
    SetValueByName(name, VarFromInt(draw(32767)));
  FilledCount = 1;
}

// --- CardAccounts

void TCardAccountsDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Card Accounts";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DiscountUNI")->Visible = false;
  f.AddField(VT::vtString, "CardCode", "Card Code");
  f.AddField(VT::vtInteger, "MInterface", "Interface", 70);
  f.AddField(VT::vtFrac, "MaxSum", "Max Amount");
  f.AddField(VT::vtFrac, "Rest");
  f.AddField(VT::vtInteger, "Subaccount");
  f.AddField(VT::vtString, "AccountIdent", "Account Ident");
  f.AddField(VT::vtString, "Holder");
  f.AddField(VT::vtString, "CardCodeLink");
}

bool TCardAccountsDataSet::AcceptsItem(TObject* item) const { return ObjectAs<TCardInfoObj>(item) != nullptr; }

bool TCardAccountsDataSet::FindAccountRow(int32_t interfaceIdent, const std::string& code, int32_t subaccount) {
  const int interfaceField = CheckFieldIndex(2, "MInterface");
  const int codeField = CheckFieldIndex(1, "CardCode");
  const int subField = CheckFieldIndex(5, "Subaccount");
  for (int pos = 0; pos < FilledCount && pos < GetRecCount(); ++pos) {
    const int row = ViewRow(pos);
    if (VarToInt64(RawValue(row, interfaceField)) == interfaceIdent && VarToText(RawValue(row, codeField)) == code &&
        VarToInt64(RawValue(row, subField)) == subaccount) {
      SetRecNo(pos);
      return true;
    }
  }
  return false;
}

bool TCardAccountsDataSet::FillRecord(TObject* item) {
  auto* card = ObjectAs<TCardInfoObj>(item);
  if (!card) return false;
  const TCardRecord r = CardRecordOf(*card);
  if (RawRecCount() < RecNo() + 7) SetRawRecCount(RecNo() + 7);
  const std::string link = CardCodeLink(card->IntfID, card->CardCode);
  for (int j = 1; j <= 7; ++j) {
    const int32_t subaccount = r.SubAccount[size_t(j - 1)];
    // Rows are found by the sub-account they store, so a card offered again
    // rewrites its own rows.
    if (!FindAccountRow(card->IntfID, card->CardCode, subaccount) && j > 1) {
      SetRecNo(RecNo() + 1);
      if (RawRecCount() <= RecNo()) SetRawRecCount(RecNo() + 1);
    }
    SetValue(CheckFieldIndex(0, "DiscountUNI"), VarFromInt(card->DiscountUNI));
    SetValue(CheckFieldIndex(1, "CardCode"), VarFromStr(card->CardCode));
    SetValue(CheckFieldIndex(2, "MInterface"), VarFromInt(card->IntfID));
    SetValue(CheckFieldIndex(3, "MaxSum"), MoneyToFracChecked(j == 1 ? r.MaxSum : r.SubMaxSum[size_t(j - 2)]));
    SetValue(CheckFieldIndex(4, "Rest"), MoneyToFracChecked(j == 1 ? r.Rest : r.SubRest[size_t(j - 2)]));
    SetValue(CheckFieldIndex(5, "Subaccount"), VarFromInt(subaccount));
    SetValue(CheckFieldIndex(6, "AccountIdent"), VarFromInt(r.AccountIdent));
    SetValue(CheckFieldIndex(7, "Holder"), VarFromStr(r.Holder));
    SetValue(CheckFieldIndex(8, "CardCodeLink"), VarFromStr(link));
    // Rows written so far count before the next position searches them.
    FilledCount = std::max(FilledCount, RecNo() + 1);
  }
  FilledCount = std::max(FilledCount, RecNo());
  return true;
}

VQ_BEGIN_CLASS(TCardInfoDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCardAccountsDataSet)
VQ_END_CLASS

}  // namespace vq
