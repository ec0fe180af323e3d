#include "print/data/visitds.h"

#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "core/values/fixedfmt.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "rtl/datetime.h"
#include "rtl/format.h"

namespace vq {

namespace {

TPDFieldDef* Field(TPDDataSet& ds, TPDVarType type, const std::string& name, const std::string& caption = {},
                   int32_t refColNum = 0, const std::string& alias = {}, bool visible = true) {
  TPDFieldDef* f = ds.FieldDefs()->AddField(type, name, caption.empty() ? name : caption, refColNum);
  f->AliasInfo = alias;
  f->Visible = visible;
  return f;
}

// A draw from 0 to max, both ends included.
VarType TimeOrEmpty(TDateTime t) { return VarFromDateTime(t); }

}  // namespace

// --- Visits

TVisitDataSet::TVisitDataSet() { ItemClass = TVisit::StaticClass(); }

void TVisitDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Visits";
  AliasInfo = 231;
  RefColNum = 0;
  Field(*this, TPDVarType::vtInteger, "VisitID");
  Field(*this, TPDVarType::vtString, "VisitNo");
  Field(*this, TPDVarType::vtInteger, "GuestType", "Guest Type", 57);
  Field(*this, TPDVarType::vtInteger, "GuestCount", "Guest Count", 0, "GuestCnt");
  Field(*this, TPDVarType::vtInteger, "Creator", {}, 63);
  Field(*this, TPDVarType::vtFrac, "MaxCreditSum", "Max amount");
  Field(*this, TPDVarType::vtFrac, "MaxCreditSumRest", "Rest of max amount");
  Field(*this, TPDVarType::vtDateTime, "StartTime", "Start Time", 0, "StartTime");
  Field(*this, TPDVarType::vtDateTime, "QuitTime", "Quit Time", 0, "QuitTime");
  Field(*this, TPDVarType::vtString, "VisitExtraInfoToSave", "Aux Info", 0, "VisitExtraInfoToSave");
  Field(*this, TPDVarType::vtString, "StrTag");
  Field(*this, TPDVarType::vtString, "Holder");
}

bool TVisitDataSet::FillRecord(TObject* item) {
  auto* visit = ObjectAs<TVisit>(item);
  if (!visit) return false;
  SetValueByName("VisitID", VarFromInt(visit->GetIdent()));
  SetValueByName("VisitNo", VarFromStr(visit->GetVisitName()));
  SetValueByName("GuestType", VarFromInt(visit->GuestType));
  SetValueByName("GuestCount", VarFromInt(visit->GetGuestCnt()));
  SetValueByName("Creator", VarFromInt(visit->Creator));
  SetValueByName("MaxCreditSum", MoneyToFracChecked(visit->GetMaxCreditSum().Value()));
  SetValueByName("StartTime", TimeOrEmpty(visit->StartTime));
  SetValueByName("QuitTime", TimeOrEmpty(visit->QuitTime));
  SetValueByName("VisitExtraInfoToSave", VarFromStr(visit->VisitExtraInfoToSave.Value()));
  SetValueByName("Holder", VarFromStr(visit->Holder.Value()));
  return true;
}

void TVisitDataSet::FillSample() {
  Append();
  SetValueByName("VisitID", VarFromInt(30874));
  SetValueByName("GuestType", VarFromInt(RandomActiveIdent(57)));
  SetValueByName("GuestCount", VarFromInt(1 + Draw(1)));
  SetValueByName("Creator", VarFromInt(RandomActiveIdent(63)));
  const int64_t m = Draw(99);
  SetValueByName("MaxCreditSum", MoneyToFrac(m * 100));
  SetValueByName("MaxCreditSumRest", MoneyToFrac(m * 100 - int64_t{Draw(99)} * 10));
  SetValueByName("StartTime", VarFromDateTime(Now()));
  SetValueByName("QuitTime", VarFromDateTime(Now()));
  SetValueByName("VisitExtraInfoToSave", VarFromStr("VisitExtraInfoToSave"));
  SetValueByName("Holder", VarFromStr("Holder"));
  FilledCount = RecNo() + 1;
}

// --- VisitGuests

TVisitGuestDataSet::TVisitGuestDataSet() { ItemClass = TGuest::StaticClass(); }

void TVisitGuestDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Guests";
  AliasInfo = 232;
  RefColNum = 0;
  Field(*this, TPDVarType::vtString, "GuestLabel", "Guest Label", 0, "Mnemonic");
  Field(*this, TPDVarType::vtString, "CardCode", "Card Code");
  Field(*this, TPDVarType::vtString, "Holder", "Holder");
  Field(*this, TPDVarType::vtInteger, "IntfID", "Interface", 70);
  Field(*this, TPDVarType::vtFrac, "MaxCreditSum", "Max amount");
  Field(*this, TPDVarType::vtFrac, "MaxAmountRest", "Max amount rest");
  Field(*this, TPDVarType::vtString, "StrTag");
  Field(*this, TPDVarType::vtString, "CardCodeLink");
}

bool TVisitGuestDataSet::AcceptsItem(TObject* item) const {
  if (!item) return false;
  return Tvq7PDDataSet::AcceptsItem(item) || ObjectAs<TCardInfoObj>(item);
}

bool TVisitGuestDataSet::FillRecord(TObject* item) {
  auto* guest = ObjectAs<TGuest>(item);
  if (!guest) return false;
  SetValueByName("GuestLabel", VarFromStr(guest->Mnemonic.Value()));
  SetValueByName("CardCode", VarFromStr(guest->CardCode));
  SetValueByName("Holder", VarFromStr(guest->Holder));
  SetValueByName("IntfID", VarFromInt(guest->IntfID));
  SetValueByName("MaxCreditSum", MoneyToFracChecked(guest->MaxCreditSum.Value()));
  SetValueByName("CardCodeLink", VarFromStr(Format("%d#%s", {guest->IntfID, guest->CardCode})));
  return true;
}

void TVisitGuestDataSet::FillSample() {
  Append();
  SetValueByName("GuestLabel", VarFromStr("Label"));
  SetValueByName("CardCode", VarFromStr("12345678"));
  SetValueByName("IntfID", VarFromInt(RandomActiveIdent(70)));
  SetValueByName("Holder", VarFromStr("Holder Name"));
  SetValueByName("MaxCreditSum", MoneyToFrac(int64_t{Draw(99)} * 100));
  SetValueByName("MaxAmountRest", MoneyToFrac(int64_t{Draw(99)} * 50));
  FilledCount = RecNo() + 1;
}

// --- Sessions

TSessionDataSet::TSessionDataSet() { ItemClass = TOrderSession::StaticClass(); }

void TSessionDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Sessions";
  AliasInfo = 235;
  RefColNum = 0;
  Field(*this, TPDVarType::vtFrac, "UVO");
  Field(*this, TPDVarType::vtInteger, "SessionUNI", {}, 0, {}, false);
  Field(*this, TPDVarType::vtDateTime, "StartService", "Start Service");
  Field(*this, TPDVarType::vtDateTime, "EndService", "End Service");
  Field(*this, TPDVarType::vtInteger, "SeqNum", "Sequence Number");
  Field(*this, TPDVarType::vtInteger, "PriceScale", "Price Scale", 19, "iPriceScale");
  Field(*this, TPDVarType::vtInteger, "Period", {}, 2, {}, false);
  Field(*this, TPDVarType::vtInteger, "TradeGroup", "Trade Group", 6, "iTradeGroup");
  Field(*this, TPDVarType::vtInteger, "Station", {}, 71, "iStation");
  Field(*this, TPDVarType::vtDateTime, "PrintAt", "Print Time");
  Field(*this, TPDVarType::vtDateTime, "RemindAt", "Remind Time");
  Field(*this, TPDVarType::vtDateTime, "ReadyAt", "Ready Time");
  Field(*this, TPDVarType::vtInteger, "Creator", {}, 63, "iCreator");
  Field(*this, TPDVarType::vtInteger, "Author", {}, 63, "iAuthor");
  Field(*this, TPDVarType::vtInteger, "ServPrintType", "Print Type");
  Field(*this, TPDVarType::vtInteger, "Kurs", {}, 9, "iKurs");
  Field(*this, TPDVarType::vtString, "KursName", "Course Name");
  Field(*this, TPDVarType::vtInteger, "UniqueID");
  Field(*this, TPDVarType::vtString, "PrevOrderGuid", "GUID of the previous order");
  Field(*this, TPDVarType::vtString, "StrTag");
}

bool TSessionDataSet::FillRecord(TObject* item) {
  auto* session = ObjectAs<TOrderSession>(item);
  if (!session) return false;
  if (TOrder* order = session->GetOrder()) SetValue(CheckFieldIndex(0, "UVO"), VarFromInt(order->GetFullIdent()));
  SetValue(CheckFieldIndex(1, "SessionUNI"), VarFromInt(session->GetUNI()));
  SetValue(CheckFieldIndex(2, "StartService"), VarFromDateTime(session->StartService));
  SetValue(CheckFieldIndex(3, "EndService"), VarFromDateTime(session->EndService));
  SetValue(CheckFieldIndex(5, "PriceScale"), VarFromInt(session->iPriceScale));
  SetValue(CheckFieldIndex(7, "TradeGroup"), VarFromInt(session->iTradeGroup));
  if (session->iStation != -1) SetValue(CheckFieldIndex(8, "Station"), VarFromInt(session->iStation));
  SetValue(CheckFieldIndex(9, "PrintAt"), VarFromDateTime(TruncToMinute(session->PrintAt)));
  if (session->RemindFlag != pfNo)
    SetValue(CheckFieldIndex(10, "RemindAt"), VarFromDateTime(TruncToMinute(session->RemindAt)));
  SetValue(CheckFieldIndex(11, "ReadyAt"), VarFromDateTime(session->ReadyAt));
  SetValue(CheckFieldIndex(12, "Creator"), VarFromInt(session->iCreator));
  SetValue(CheckFieldIndex(13, "Author"), VarFromInt(session->iAuthor));
  SetValue(CheckFieldIndex(15, "Kurs"), VarFromInt(session->iKurs));
  SetValue(CheckFieldIndex(16, "KursName"), VarFromStr(session->GetKursName()));
  SetValue(CheckFieldIndex(17, "UniqueID"), VarFromInt(session->UniqueID));
  return true;
}

void TSessionDataSet::FillSample() {
  const int rows = DataSource && DataSource->Document == 3 ? 1 : Draw(2);
  TPDDataSet* orders = DataSource ? DataSource->DataSetByName("Orders") : nullptr;
  const bool ordersRow = orders && orders->GetRecCount() > 0 && orders->RecNo() < orders->GetRecCount();
  const VarType uvo = ordersRow ? orders->GetValueByName("UVO") : NullVar();
  const int64_t uvn = ordersRow ? VarToInt64(orders->GetValueByName("UVN")) : 0;
  for (int i = 0; i < rows; ++i) {
    Append();
    SetValue(CheckFieldIndex(0, "UVO"), uvo);
    SetValue(CheckFieldIndex(1, "SessionUNI"), VarFromInt(uvn + i));
    SetValue(CheckFieldIndex(2, "StartService"), VarFromDateTime(Now()));
    SetValue(CheckFieldIndex(3, "EndService"), VarFromDateTime(Now()));
    SetValue(CheckFieldIndex(4, "SeqNum"), VarFromInt(Draw(999)));
    if (TReferentItem* group = RandomActiveItem(6)) {
      SetValue(CheckFieldIndex(5, "PriceScale"), VarFromInt(RandomActiveIdent(19)));
      SetValue(CheckFieldIndex(7, "TradeGroup"), VarFromInt(group->GetIdent()));
    }
    SetValue(CheckFieldIndex(8, "Station"), VarFromInt(RandomActiveIdent(71)));
    SetValue(CheckFieldIndex(9, "PrintAt"), VarFromDateTime(Now()));
    SetValue(CheckFieldIndex(10, "RemindAt"), VarFromDateTime(Now()));
    SetValue(CheckFieldIndex(11, "ReadyAt"), VarFromDateTime(Now()));
    SetValue(CheckFieldIndex(12, "Creator"), VarFromInt(RandomActiveIdent(63)));
    SetValue(CheckFieldIndex(13, "Author"), VarFromInt(RandomActiveIdent(63)));
    // The only place a print type is drawn: real fills leave it unwritten.
    SetValue(CheckFieldIndex(14, "ServPrintType"), VarFromInt(1 + Draw(3)));
    SetValue(CheckFieldIndex(17, "UniqueID"), VarFromInt(Draw(9999)));
  }
  FilledCount = GetRecCount();
}

VQ_BEGIN_CLASS(TVisitDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisitGuestDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TSessionDataSet)
VQ_END_CLASS

}  // namespace vq
