#include "checkview/chvtypes.h"

#include <algorithm>

#include "cashscreen/bcomps.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/gfonts.h"
#include "check/custprops.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/dishsubitems.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "checkview/checkview.h"
#include "checkview/formatpanel.h"
#include "core/system/notifications.h"
#include "rtl/clock.h"

namespace vq {

namespace {

template <class T>
T* Bound(TObject* item) {
  return ObjectAs<T>(item);
}

}  // namespace

// --- TVwCheckItem

TVwCheckItem::TVwCheckItem() {
  Exclude({"Sifr", "SessionUNI", "Seat", "RefColNum", "iCreator", "iAuthor", "iCreatorRole", "iAuthorRole", "Tag",
           "UserTag1", "UserTag2", "UserTag3", "UserTag4", "SortOrder"});
}

std::uint8_t TVwCheckItem::GetCharSet(const std::string& FieldName) {
  return SameText(FieldName, "SeatName") ? kFallbackCharSet : ProgramCharSet();
}

void TVwCheckItem::GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) {
  TVwItem::GetColors(FieldName, Selected, Colors);
  if (ResolveColor(Colors.Color) == ResolveColor(Colors.FontColor))
    Colors.FontColor = ResolveColor(Colors.FontColor) == 0 ? 0xFFFFFF : 0;
}

// --- view-only lines

TVwEmptyLine::TVwEmptyLine() { Exclude({"Code", "Name", "Modified", "PartClosed", "Number"}); }
bool TVwEmptyLine::Suitable(TObject* obj) const { return Bound<TEmptyLine>(obj); }
std::uint8_t TVwEmptyLine::GetLineNo() { return 1; }

TVwCaptionLine::TVwCaptionLine() { Exclude({"Code", "Name", "Modified", "PartClosed", "Number"}); }
bool TVwCaptionLine::Suitable(TObject* obj) const { return Bound<TCaptionLine>(obj); }
std::uint8_t TVwCaptionLine::GetLineNo() { return 21; }

// --- sessions and payments

TVwSession::TVwSession() {
  Exclude({"Code", "SessionFlags", "iSessionType", "iWaiter", "iManager", "iPriceScale", "iTradeGroup", "iStation",
           "ExtraVisit", "ExtraUNI", "Lines", "PrintFlag", "RemindFlag", "ReadyFlag", "iPrintServiceScheme",
           "iRemindServiceScheme", "iKurs", "UniqueID"});
}
bool TVwSession::Suitable(TObject* obj) const { return Bound<TOrderSession>(obj); }
std::uint8_t TVwSession::GetLineNo() {
  auto* session = Bound<TOrderSession>(Item);
  const TSessionType type = session ? session->GetSessionTypeValue() : stAuto;
  if ((type == stTransferIn || type == stTransferUnion) && (!Format || HasLine(22))) return 22;
  return 2;
}

TVwPayLine::TVwPayLine() {
  Exclude({"PayLineType", "PrintCheckUNI", "TaxPayTypeSifr", "SourcePayUNI", "ChangeForCurr", "CurrLineUNI",
           "AccountIdent", "AddByInterface", "AuthType", "iHighLevelType", "MInterface", "Modified", "Track2",
           "TransactionID", "iDrawer", "iStation", "iTerminal", "DishUNI"});
}
bool TVwPayLine::Suitable(TObject* obj) const { return Bound<TPayLine>(obj); }
std::uint8_t TVwPayLine::GetLineNo() {
  auto* line = Bound<TPayLine>(Item);
  switch (line ? line->PayLineType : pltCash) {
    case pltCrCard:
      return 17;
    case pltHotel:
      return 16;
    case pltPayCard:
      return 15;
    default:
      return 14;
  }
}
bool TVwPayLine::IsVisible() {
  auto* line = Bound<TPayLine>(Item);
  return line && !(line->IsPrepay && line->PayLineType == pltTare);
}
bool TVwPayLine::IsFieldAllowed(const std::string& FieldName) {
  if (!TVwCheckItem::IsFieldAllowed(FieldName)) return false;
  const std::uint8_t no = GetLineNo();
  if ((no == 15 || no == 16) && (SameText(FieldName, "ExpDate") || SameText(FieldName, "AuthCode"))) return false;
  if (no == 17 && (SameText(FieldName, "AccountIdent") || SameText(FieldName, "Owner"))) return false;
  return true;
}

bool TVwCurrLine::Suitable(TObject* obj) const { return Bound<TCheckCurrLine>(obj); }
TVwCurrLine::TVwCurrLine() = default;
std::uint8_t TVwCurrLine::GetLineNo() { return FormatKey() == 22 ? 2 : 19; }
std::uint8_t TVwCurrLine::GetCharSet(const std::string& FieldName) {
  return SameText(FieldName, "OwnerInfo") ? kFallbackCharSet : TVwPayLine::GetCharSet(FieldName);
}
void TVwCurrLine::GetColors(const std::string& FieldName, bool, TVwColors& Colors) {
  auto* line = Bound<TCheckCurrLine>(Item);
  if (line && line->GetPrintCheck()) line->PutState(line->GetPrintCheck()->GetState());
  TVwCheckItem::GetColors(FieldName, false, Colors);
}
bool TVwCurrLine::IsVisible() {
  auto* line = Bound<TCheckCurrLine>(Item);
  return line && line->GetState() != disDeleted;
}

// --- dish sub-items

TVwDishSubItem::TVwDishSubItem() { Exclude({"Number", "DishUNI", "OwnerUNI"}); }

void TVwDishSubItem::GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) {
  auto* sub = Bound<TDishSubItem>(Item);
  if (!sub || !sub->GetDish()) {
    TVwCheckItem::GetColors(FieldName, Selected, Colors);
    return;
  }
  if (!Format) AssertFailed("A view item without a format", "vq7vcl/CheckCmp", 0);
  if (sub->GetState() == disLocked) {
    Colors = {Format->DeletedScheme()->SelColor.Value(), Format->DeletedScheme()->SelFontColor.Value()};
    return;
  }
  // Never selected, whatever the dish is.
  SchemeColors(false, Colors);
}

TVwModiItem::TVwModiItem() { Exclude({"OpenName", "ComboDishUNI"}); }
bool TVwModiItem::Suitable(TObject* obj) const { return Bound<TModiItem>(obj); }
std::uint8_t TVwModiItem::GetLineNo() {
  auto* modi = Bound<TModiItem>(Item);
  if (!modi) return 5;
  if (HasLine(25) && modi->IsDefault()) return 25;
  return modi->PRListSum.Value() == 0 ? 6 : 5;
}
bool TVwModiItem::IsVisible() {
  auto* modi = Bound<TModiItem>(Item);
  return modi && modi->ComboDishUNI == 0;
}
std::uint8_t TVwModiItem::GetCharSet(const std::string& FieldName) {
  auto* modi = Bound<TModiItem>(Item);
  if (modi && (SameText(FieldName, "OpenName") || SameText(FieldName, "Name"))) {
    TReferentItem* ref = nullptr;
    try {
      ref = modi->GetRefItem();
    } catch (const Exception&) {
      ref = nullptr;
    }
    if (ref && modi->OpenName.Value() != modi->TCheckItem::GetItemName(false)) return kFallbackCharSet;
  }
  return TVwCheckItem::GetCharSet(FieldName);
}

TVwVoidItem::TVwVoidItem() { Exclude({"VoidSessionUNI", "ComboVoidUNI"}); }
bool TVwVoidItem::Suitable(TObject* obj) const { return Bound<TVoidItem>(obj); }
std::uint8_t TVwVoidItem::GetLineNo() { return 9; }
bool TVwVoidItem::IsVisible() {
  auto* v = Bound<TVoidItem>(Item);
  return v && v->ComboVoidUNI == 0;
}

TVwDiscountItem::TVwDiscountItem() {
  Exclude({"IsCharge", "Localization", "ChargeSource", "CountType", "SrcAmount", "MInterface", "AccountIdent"});
}
bool TVwDiscountItem::Suitable(TObject* obj) const { return Bound<TDiscountItem>(obj); }
std::uint8_t TVwDiscountItem::GetLineNo() {
  auto* d = Bound<TDiscountItem>(Item);
  switch (d ? d->Localization : chlNone) {
    case chlOrder:
    case chlVisit:
      return 11;
    case chlOrderSeat:
    case chlVisitSeat:
      return 12;
    default:
      return 7;
  }
}

TVwConsumItem::TVwConsumItem() = default;
bool TVwConsumItem::Suitable(TObject* obj) const { return Bound<TConsumItem>(obj); }
std::uint8_t TVwConsumItem::GetLineNo() { return 8; }

// --- dishes

TVwDish::TVwDish() {
  Exclude({"Modifiers", "Consumators", "Discounts", "Voids", "PayBindings", "iTaxDishType", "PrevTableID",
           "ComboDishUNI", "ComboModiUNI", "ComboDiscUNI", "ModiNeeded", "KDSIdent", "DishNotPrinted"});
}
bool TVwDish::Suitable(TObject* obj) const {
  return obj && (obj->ClassType() == TDish::StaticClass() || obj->ClassType() == TRatedDish::StaticClass());
}
std::uint8_t TVwDish::GetLineNo() {
  auto* dish = Bound<TDish>(Item);
  if (!dish || dish->ComboDishUNI == 0) return 3;
  return dish->Flags.Contains(dfIsDefComp) && HasLine(26) ? 26 : 23;
}
void TVwDish::SetItem(TObject* item) {
  TVwCheckItem::SetItem(item);
  auto* dish = Bound<TDish>(item);
  if (!dish) AssertFailed("A dish view bound to another item", "vq7vcl/CHVTypes", 0);
  // Views rebind a dish at every look-up: merge again only when its modifiers changed.
  TModiItems* modifiers = dish->GetModifiers();
  TModiItems* shown = dish->GetDisplayModifiers();
  std::uint64_t signature = 1469598103934665603ull ^ static_cast<std::uint64_t>(modifiers->Count());
  for (int i = 0; i < modifiers->Count(); ++i) {
    const TModiItem* m = modifiers->Modifier(i);
    for (std::uint64_t v : {static_cast<std::uint64_t>(m->Sifr), static_cast<std::uint64_t>(m->SrcModiCnt),
                            static_cast<std::uint64_t>(m->FreeModiCnt != 0), static_cast<std::uint64_t>(m->GetState()),
                            std::hash<std::string>()(m->OpenName.Value()), reinterpret_cast<std::uint64_t>(m)})
      signature = (signature ^ v) * 1099511628211ull;
  }
  auto known = merged_.find(shown);
  if (known != merged_.end() && known->second == signature && (shown->Count() > 0 || modifiers->Count() == 0)) return;
  modifiers->MergeModifiersInto(shown);
  merged_[shown] = signature;
}
void TVwDish::GetChildLists(std::vector<TDrawItemList*>& lists) {
  // The dish's own registration stays as it is: state changes keep reaching
  // its real modifiers; only the layout takes the merged lines.
  TVwCheckItem::GetChildLists(lists);
  auto* dish = Bound<TDish>(Item);
  if (!dish) return;
  TDrawItemList* display = dish->GetDisplayModifiers();
  lists.erase(std::remove(lists.begin(), lists.end(), static_cast<TDrawItemList*>(dish->GetModifiers())), lists.end());
  if (std::find(lists.begin(), lists.end(), display) == lists.end()) lists.push_back(display);
}

TVwPortion::TVwPortion() { Exclude({"IsPortion", "ChangeCount"}); }
bool TVwPortion::Suitable(TObject* obj) const { return Bound<TPortion>(obj); }
std::uint8_t TVwPortion::GetLineNo() {
  auto* dish = Bound<TDish>(Item);
  return dish && dish->ComboDishUNI != 0 ? 23 : 4;
}

TVwPurchaseDish::TVwPurchaseDish() { Exclude({"IsPurchase"}); }
bool TVwPurchaseDish::Suitable(TObject* obj) const { return Bound<TPurchaseDish>(obj); }
std::uint8_t TVwPurchaseDish::GetLineNo() { return LineHasElements(27) ? 27 : 3; }

// --- receipts and orders

TVwPrintCheckItem::TVwPrintCheckItem() {
  Exclude(
      {"iPrinter", "iPrintStation", "iCloseStation", "iDrawer", "CurrLines", "PayLines", "iDeleteManager", "iVoid"});
}
bool TVwPrintCheckItem::Suitable(TObject* obj) const { return Bound<tPrintCheckItem>(obj); }
std::uint8_t TVwPrintCheckItem::GetLineNo() { return 18; }
void TVwPrintCheckItem::GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) {
  TVwCheckItem::GetFieldValue(Instance, Name, Text);
  // Test runs compare screens: the receipt number does not vary.
  if (TTestSupp::TestMode() && SameText(Name, "CheckNum") && Text != "0") Text = "99999";
}

TVwOrder::TVwOrder() {
  Exclude({"UVN", "Flags", "NumOnTable", "TableID", "COT", "UOT", "MainWaiter", "Brigade", "iNationalCurrency",
           "iBasicCurrency", "iCommonShift", "MaxCheckNum", "MaxPrecheckNum", "LockedByStation", "Duration"});
}
bool TVwOrder::Suitable(TObject* obj) const { return Bound<TOrder>(obj); }
std::uint8_t TVwOrder::GetLineNo() {
  const std::int32_t key = FormatKey();
  if (key == 24) return 2;
  if (key == 7 || key == 40) return 28;
  auto* order = Bound<TOrder>(Item);
  if (key == 75 || key == 86) {
    if (!order) return 0;
    switch (order->GetBanquetState()) {
      case bsActiveBanquet:
        return 1;
      case bsTodayBanquet:
        return 2;
      case bsFutureBanquet:
        return 3;
      default:
        return 0;
    }
  }
  return order && order->HasFlag(ofDelivery) && HasLine(2) ? 2 : 1;
}
std::uint8_t TVwOrder::GetCharSet(const std::string& FieldName) {
  if (SameText(FieldName, "VisitExtraInfo") || SameText(FieldName, "VisitOtherInfo")) return kFallbackCharSet;
  return TVwCheckItem::GetCharSet(FieldName);
}
void TVwOrder::GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) {
  TVwCheckItem::GetColors(FieldName, Selected, Colors);
  auto* order = Bound<TOrder>(Item);
  if (order && SameText(FieldName, "DeliveryTime") && order->DeliveryTime.Value() < CurrentClock().Now().Value())
    Colors.FontColor = static_cast<std::int32_t>(0xFF000068u);
}
const TPropInfo* TVwOrder::GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) {
  if (LowerCase(Name).find("gen") != std::string::npos)
    if (auto* order = Bound<TOrder>(Instance); order && order->GetCustomProps()) {
      const std::string key = LowerCase(Name).substr(LowerCase(Name).find("gen") + 3);
      if (order->GetCustomProps()->IndexOf(key) >= 0) return TCustomProp::StaticClass()->FindProperty("Value");
    }
  if (const TPropInfo* p = TVwCheckItem::GetPropInfo(Instance, Name, Kinds)) return p;
  if (auto* order = Bound<TOrder>(Instance); order && order->GetReturnData())
    return TVwCheckItem::GetPropInfo(order->GetReturnData(), Name, Kinds);
  return nullptr;
}
void TVwOrder::GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) {
  auto* order = Bound<TOrder>(Instance);
  const std::string lower = LowerCase(Name);
  if (order && lower.find("gen") != std::string::npos) {
    Text.clear();
    const std::string key = lower.substr(lower.find("gen") + 3);
    if (TCustomProps* props = order->GetCustomProps()) {
      const int index = props->IndexOf(key);
      if (index >= 0) Text = props->GetProp(index)->GetDisplayValue();
    }
    return;
  }
  if (order && !Instance->ClassType()->FindProperty(Name) && order->GetReturnData() &&
      order->GetReturnData()->ClassType()->FindProperty(Name)) {
    TVwCheckItem::GetFieldValue(order->GetReturnData(), Name, Text);
    return;
  }
  TVwCheckItem::GetFieldValue(Instance, Name, Text);
}

// --- screen lists

TVwDishRest::TVwDishRest() { Exclude({"Creator", "Modified", "PartClosed", "Absent"}); }
bool TVwDishRest::Suitable(TObject* obj) const { return Bound<TDishRest>(obj); }
std::uint8_t TVwDishRest::GetLineNo() {
  auto* rest = Bound<TDishRest>(Item);
  if (!rest || !rest->IsQntRest) return 4;
  return rest->Weight.Value() == 0 ? 2 : 3;
}

TVwMenuGroup::TVwMenuGroup() = default;
bool TVwMenuGroup::Suitable(TObject* obj) const { return Bound<TMenuGroupLine>(obj); }
std::uint8_t TVwMenuGroup::GetLineNo() { return 24; }

TVwBookItem::TVwBookItem() = default;
bool TVwBookItem::Suitable(TObject* obj) const { return Bound<TBookItem>(obj); }
std::uint8_t TVwBookItem::GetLineNo() { return 1; }

// --- class records

VQ_BEGIN_CLASS(TEmptyLine)
VQ_PROP(SeatName, &Self::SeatName, &Self::SeatName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCaptionLine)
VQ_PROP(Caption, &Self::Caption, &Self::Caption);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVwCheckItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwEmptyLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwCaptionLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwSession)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwPayLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwCurrLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwDishSubItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwModiItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwVoidItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwDiscountItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwConsumItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwDish)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwPortion)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwPurchaseDish)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwPrintCheckItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwOrder)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwDishRest)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwMenuGroup)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwBookItem)
VQ_END_CLASS

void RegisterCheckViewItems() {
  RegisterClasses({TEmptyLine::StaticClass(), TCaptionLine::StaticClass()});
  RegisterVwItemClasses({TVwEmptyLine::StaticClass(), TVwCaptionLine::StaticClass(), TVwSession::StaticClass(),
                         TVwPayLine::StaticClass(), TVwCurrLine::StaticClass(), TVwModiItem::StaticClass(),
                         TVwDiscountItem::StaticClass(), TVwConsumItem::StaticClass(), TVwVoidItem::StaticClass(),
                         TVwDish::StaticClass(), TVwPortion::StaticClass(), TVwPurchaseDish::StaticClass(),
                         TVwPrintCheckItem::StaticClass(), TVwOrder::StaticClass(), TVwDishRest::StaticClass(),
                         TVwMenuGroup::StaticClass(), TVwBookItem::StaticClass()});
}

}  // namespace vq
