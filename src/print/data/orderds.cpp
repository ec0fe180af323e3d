#include "print/data/orderds.h"

#include "check/custprops.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "core/data/sortcollection.h"
#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/meta/generatedprops.h"
#include "domain/model/itemsof.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

TPDFieldDef* OrderField(TPDDataSet& ds, TPDVarType type, const std::string& name, const std::string& caption = {},
                        int32_t refColNum = 0, const std::string& alias = {}) {
  TPDFieldDef* f = ds.FieldDefs()->AddField(type, name, caption.empty() ? name : caption, refColNum);
  f->AliasInfo = alias;
  return f;
}

// Seats from 256 up are never closed.
bool SeatClosed(const TLongSet256* set, int32_t seat) { return set && seat < 256 && set->Contains(seat); }

}  // namespace

TOrderDataSet::TOrderDataSet() { ItemClass = TOrder::StaticClass(); }

void TOrderDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Orders";
  AliasInfo = 233;
  RefColNum = 0;
  using VT = TPDVarType;
  OrderField(*this, VT::vtFrac, "UVO");
  OrderField(*this, VT::vtDateTime, "OpenTime", "Open Time");
  OrderField(*this, VT::vtDateTime, "StartService", "Start Service");
  OrderField(*this, VT::vtDateTime, "EndService", "End Service");
  OrderField(*this, VT::vtDateTime, "LastService", "Last Service");
  OrderField(*this, VT::vtInteger, "Table", {}, 55, "TableID");
  OrderField(*this, VT::vtString, "TableName", "Table Name");
  OrderField(*this, VT::vtInteger, "COT", {}, 32);
  OrderField(*this, VT::vtInteger, "UOT", {}, 44);
  OrderField(*this, VT::vtInteger, "Creator", {}, 63, "iCreator");
  OrderField(*this, VT::vtInteger, "Author", {}, 63, "iAuthor");
  OrderField(*this, VT::vtInteger, "MainWaiter", "Main Waiter", 63);
  OrderField(*this, VT::vtInteger, "UVN", {}, 0, "Visit");
  OrderField(*this, VT::vtInteger, "GuestType", "Guest Type", 57, "Visits.GuestType");
  OrderField(*this, VT::vtInteger, "GuestCount", "Guest Count", 0, "Visits.GuestCnt");
  OrderField(*this, VT::vtInteger, "VisitCreator", "Visit Creator", 63);
  OrderField(*this, VT::vtFrac, "MaxCreditSum", "Max mount", 0, "Visits.MaxCreditSum");
  OrderField(*this, VT::vtDateTime, "VisitStartTime", "Visit Start Time", 0, "Visits.StartTime");
  OrderField(*this, VT::vtInteger, "VisitQuitTime", "Visit Quit Time");
  OrderField(*this, VT::vtString, "VisitExtraInfoToSave", "Aux Info", 0, "Visits.VisitExtraInfoToSave");
  OrderField(*this, VT::vtString, "VisitOtherExtraInfo", "Comment");
  OrderField(*this, VT::vtInteger, "iBasicCurrency", {}, 52);
  OrderField(*this, VT::vtString, "UVO_Str");
  OrderField(*this, VT::vtInteger, "OriginalOrderID");
  OrderField(*this, VT::vtInteger, "Defaulter", {}, 53);
  OrderField(*this, VT::vtString, "GuestLabels", "Guest Labels");
  OrderField(*this, VT::vtString, "OrderName");
  OrderField(*this, VT::vtInteger, "SeqNumber");
  OrderField(*this, VT::vtFrac, "MaxCreditSumRest", "Rest of max amount");
  OrderField(*this, VT::vtString, "Holder", {}, 0, "Visits.Holder");
  OrderField(*this, VT::vtString, "PromoCode");
  OrderField(*this, VT::vtFrac, "PRListSum", {}, 0, "PricelistSum");
  OrderField(*this, VT::vtFrac, "PaidSum");
  OrderField(*this, VT::vtFrac, "DiscountSum");
  OrderField(*this, VT::vtString, "OrderURL", "Order URL");
  OrderField(*this, VT::vtString, "StrTag");
  OrderField(*this, VT::vtInteger, "FiscOrderState");
  OrderField(*this, VT::vtString, "GUIDString", "GUID");
  OrderField(*this, VT::vtString, "OrderSysName");
  OrderField(*this, VT::vtBoolean, "IsReserve", "Is reserve order");
  OrderField(*this, VT::vtDateTime, "ReserveDuration", "Reservation duration");
  OrderField(*this, VT::vtDateTime, "ReserveEndTime", "Reservation end time");
  OrderField(*this, VT::vtBoolean, "IsPurchase", "Is purchase order");
  AddOrderPropFields();
}

void TOrderDataSet::AddOrderPropFields() {
  const std::vector<TGeneratedPropType*> types = RefItemsOf<TGeneratedPropType>(kGeneratedPropTypesRefNo);
  for (TGeneratedPropGroup* group : RefItemsOf<TGeneratedPropGroup>(kGeneratedPropGroupsRefNo)) {
    if (group->FGroupKind != gpkOrderProps || !group->IsUsable()) continue;
    for (TGeneratedPropType* type : types) {
      if (type->FParent != group->GetIdent() || type->GetStatus() != rsActive) continue;
      const std::string name = type->FVQTypeName.Value();
      if (name.empty() || FieldIndex(name) >= 0) continue;
      // Kind 5 names an item of another collection.
      if (type->FVQPropKind.Value() == 5)
        FieldDefs()->AddField(TPDVarType::vtInteger, name, type->FVQPropName.Value(), type->FVQPropRefID.Value());
      else
        FieldDefs()->AddField(TPDVarType::vtString, name, type->FVQPropName.Value());
    }
  }
}

void TOrderDataSet::WriteOrderCustomProps(TOrder& order) {
  TCustomProps* props = order.GetCustomProps();
  for (int32_t i = 0; props && i < props->GetCount(); ++i) {
    TCustomProp* prop = props->GetProp(i);
    int field = FieldIndex(prop->PropName);
    if (field < 0)
      if (TGeneratedPropType* type = prop->GetPropType()) field = FieldIndex(type->FVQTypeName.Value());
    if (field >= 0) SetValue(field, VarFromStr(prop->Value));
  }
}

bool TOrderDataSet::FillRecord(TObject* item) {
  auto* order = ObjectAs<TOrder>(item);
  if (!order) return false;
  TVisit* visit = order->GetVisit();
  const int64_t uvo = order->GetFullIdent();
  const int32_t uvn = static_cast<int32_t>(uvo >> 32);
  const std::string tableName = order->HasFlag(ofCalcVisit) ? Translate("Visit") : order->GetTableName();
  SetValue(CheckFieldIndex(0, "UVO"), VarFromInt(uvo));
  SetValue(CheckFieldIndex(1, "OpenTime"), VarFromDateTime(order->OpenTime));
  SetValue(CheckFieldIndex(2, "StartService"), VarFromDateTime(order->GetStartService()));
  SetValue(CheckFieldIndex(3, "EndService"), VarFromDateTime(order->EndService));
  SetValue(CheckFieldIndex(4, "LastService"), VarFromDateTime(order->LastService));
  SetValue(CheckFieldIndex(5, "Table"), VarFromInt(order->TableID));
  SetValue(CheckFieldIndex(6, "TableName"), VarFromStr(tableName));
  SetValue(CheckFieldIndex(7, "COT"), VarFromInt(order->GetCOT()));
  SetValue(CheckFieldIndex(8, "UOT"), VarFromInt(order->UOT));
  SetValue(CheckFieldIndex(9, "Creator"), VarFromInt(order->iCreator));
  SetValue(CheckFieldIndex(10, "Author"), VarFromInt(order->iAuthor));
  SetValue(CheckFieldIndex(11, "MainWaiter"), VarFromInt(order->MainWaiter));
  SetValue(CheckFieldIndex(12, "UVN"), VarFromInt(uvn));
  SetValue(CheckFieldIndex(21, "iBasicCurrency"), VarFromInt(order->iBasicCurrency));
  SetValue(CheckFieldIndex(22, "UVO_Str"), VarFromStr(Format("%d.%d", {uvn, order->GetIdent() >> 8})));
  SetValue(CheckFieldIndex(23, "OriginalOrderID"), VarFromInt(order->OriginalOrderID));
  SetValue(CheckFieldIndex(24, "Defaulter"), VarFromInt(order->GetDefaulter()));
  SetValueByName("OrderName", VarFromStr(order->GetOrderName()));
  SetValueByName("OrderSysName",
                 VarFromStr(Format("%s/%d", {visit ? visit->GetVisitName() : std::string(), order->GetIdent() >> 8})));
  SetValueByName("PromoCode", VarFromStr(order->PromoCode));
  SetValueByName("PRListSum", MoneyToFracChecked(order->PriceListSum.Value()));
  SetValueByName("PaidSum", MoneyToFracChecked(order->ToPaySum.Value()));
  SetValueByName("DiscountSum", MoneyToFracChecked(order->DiscountSum.Value()));
  SetValueByName("FiscOrderState", VarFromInt(static_cast<int64_t>(order->FiscOrderState)));
  if (visit) {
    int32_t guests = visit->GetStartGuestCnt();
    std::string labels;
    const TLongSet256* orderClosed = order->GetSessions() ? order->GetSessions()->GetSeatsClosed() : nullptr;
    for (int32_t seat = 1; seat <= visit->GetGuests()->GetCount(); ++seat) {
      if (SeatClosed(visit->GetSeatsClosed(), seat) || SeatClosed(orderClosed, seat)) {
        --guests;
        continue;
      }
      if (!labels.empty()) labels += ", ";
      labels += visit->GetGuests()->GetGuest(seat - 1)->Mnemonic.Value();
    }
    SetValue(CheckFieldIndex(13, "GuestType"), VarFromInt(visit->GuestType));
    SetValue(CheckFieldIndex(14, "GuestCount"), VarFromInt(guests));
    SetValue(CheckFieldIndex(15, "VisitCreator"), VarFromInt(visit->Creator));
    SetValue(CheckFieldIndex(17, "VisitStartTime"), VarFromDateTime(visit->StartTime));
    SetValue(CheckFieldIndex(18, "VisitQuitTime"), VarFromDateTime(visit->QuitTime));
    SetValue(CheckFieldIndex(19, "VisitExtraInfoToSave"), VarFromStr(visit->VisitExtraInfoToSave.Value()));
    SetValue(CheckFieldIndex(20, "VisitOtherExtraInfo"), VarFromStr(visit->VisitOtherExtraInfo.Value()));
    SetValue(CheckFieldIndex(25, "GuestLabels"), VarFromStr(labels));
    SetValueByName("Holder", VarFromStr(visit->Holder.Value()));
  }
  SetValue(CheckFieldIndex(27, "SeqNumber"), VarFromInt(order->SeqNumber));
  if (visit) {
    const TDateTime end(visit->StartTime.Value() + visit->ReservDuration / 1440.0);
    SetValue(CheckFieldIndex(39, "IsReserve"),
             VarFromBool(visit->ReservState == rsReserv && Now().Value() <= end.Value()));
    SetValue(CheckFieldIndex(40, "ReserveDuration"), VarFromDateTime(TDateTime(visit->ReservDuration / 1440.0)));
    SetValue(CheckFieldIndex(41, "ReserveEndTime"), VarFromDateTime(end));
  }
  SetValue(CheckFieldIndex(42, "IsPurchase"), VarFromBool(order->HasFlag(ofInverted)));
  WriteOrderCustomProps(*order);
  // The additional waiters, each under the order's identity.
  if (tWaitersList* waiters = order->GetOtherWaiters(); waiters && DataSource) {
    const int32_t rowAt = RecNo();
    TOtherWaiter carrier;
    carrier.UVO = uvo;
    for (int32_t i = 0; i < waiters->GetCount(); ++i) {
      carrier.Ident = waiters->GetValue(0, i);
      DataSource->AddObject(&carrier, "OrderWaiters");
    }
    SetRecNo(rowAt);
  }
  return true;
}

void TOrderDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  const int64_t uvo = (int64_t{30874} << 32) + 256;
  const VarType now = VarFromDateTime(Now());
  SetValueByName("UVO", VarFromInt(uvo));
  SetValueByName("UVN", VarFromInt(30874));
  for (const char* field : {"OpenTime", "StartService", "EndService", "LastService", "VisitStartTime", "VisitQuitTime"})
    SetValueByName(field, now);
  const int32_t table = RandomActiveIdent(55);
  SetValueByName("Table", VarFromInt(table));
  const std::string tableName = table ? GetItemDisplayNameByRefNo(55, table) : std::string();
  SetValueByName("TableName", VarFromStr(tableName));
  SetValueByName("COT", VarFromInt(RandomActiveIdent(32)));
  SetValueByName("UOT", VarFromInt(RandomActiveIdent(44)));
  for (const char* field : {"Creator", "Author", "MainWaiter", "VisitCreator"})
    SetValueByName(field, VarFromInt(RandomActiveIdent(63)));
  SetValueByName("GuestType", VarFromInt(RandomActiveIdent(57)));
  SetValueByName("GuestCount", VarFromInt(1 + Draw(1)));
  SetValueByName("iBasicCurrency", VarFromInt(RandomActiveIdent(52)));
  SetValueByName("Defaulter", VarFromInt(RandomActiveIdent(53)));
  SetValueByName("MaxCreditSum", MoneyToFrac(int64_t{Draw(99)} * 100));
  SetValueByName("MaxCreditSumRest", MoneyToFrac(int64_t{Draw(99)} * 10));
  for (const char* field : {"VisitExtraInfoToSave", "VisitOtherExtraInfo", "Holder", "PromoCode"})
    SetValueByName(field, VarFromStr(field));
  SetValueByName("UVO_Str", VarFromStr("30874.1"));
  SetValueByName("OrderSysName", VarFromStr("30874/1"));
  SetValueByName("OrderName", VarFromStr(tableName));
  const int64_t sum = int64_t{Draw(499)} * 10;
  const int64_t paid = sum / 5 * 4;
  SetValueByName("PRListSum", MoneyToFrac(sum));
  SetValueByName("PaidSum", MoneyToFrac(paid));
  SetValueByName("DiscountSum", MoneyToFrac(sum - paid));
  if (Draw(3) < 2) {
    const int32_t minutes = Draw(9) * 10;
    SetValueByName("IsReserve", VarFromBool(true));
    SetValueByName("ReserveDuration", VarFromDateTime(TDateTime(minutes / 1440.0)));
    SetValueByName("ReserveEndTime", VarFromDateTime(TDateTime(Now().Value() + minutes / 1440.0)));
  }
  SetValueByName("IsPurchase", VarFromBool(Draw(4) < 2));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TOtherWaiter)
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderDataSet)
VQ_END_CLASS

}  // namespace vq
