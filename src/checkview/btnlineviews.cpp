#include "checkview/btnlineviews.h"

#include "cashscreen/gfonts.h"
#include "check/checkbtn.h"
#include "check/custprops.h"
#include "check/ordbtn.h"
#include "check/orders.h"
#include "checkview/checkfmt.h"
#include "checkview/formatpanel.h"
#include "checkview/vwitem.h"
#include "core/system/notifications.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itempaths.h"
#include "domain/settings/parameters.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr double kMSecsPerDay = 86400000.0;

bool AnyOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (SameText(name, n)) return true;
  return false;
}

}  // namespace

TVwCheckBtnLine::TVwCheckBtnLine() { Exclude({"Number", "Name", "Code", "iOrder", "CurrLines"}); }
bool TVwCheckBtnLine::Suitable(TObject* obj) const { return ObjectAs<TCheckBtnLine>(obj) != nullptr; }
void TVwCheckBtnLine::GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) {
  TVwCheckItem::GetFieldValue(Instance, Name, Text);
  if (!TTestSupp::TestMode()) return;
  if (SameText(Name, "CheckNum")) Text = "99999";
  if (SameText(Name, "OrderName")) Text = "OrderName";
}

bool TVwPayBtnLine::Suitable(TObject* obj) const { return ObjectAs<TPayBtnLine>(obj) != nullptr; }
std::uint8_t TVwPayBtnLine::GetCharSet(const std::string& FieldName) {
  return SameText(FieldName, "ExtraInfo") ? kFallbackCharSet : TVwCheckItem::GetCharSet(FieldName);
}

TVwVisitLine::TVwVisitLine() { Exclude({"Orders", "Number"}); }
bool TVwVisitLine::Suitable(TObject* obj) const { return ObjectAs<TVisitLine>(obj) != nullptr; }
std::uint8_t TVwVisitLine::GetCharSet(const std::string& FieldName) {
  return AnyOf(FieldName, {"Mnemonics", "ExtraInfo", "OtherInfo"}) ? kFallbackCharSet
                                                                   : TVwCheckItem::GetCharSet(FieldName);
}

TVwTariffBtnLine::TVwTariffBtnLine() { Exclude({"Author", "Creator", "Modified", "PartClosed", "iTarifDetail"}); }
bool TVwTariffBtnLine::Suitable(TObject* obj) const { return ObjectAs<TTariffBtnLine>(obj) != nullptr; }

namespace {

// The custom property a generated field names: the text after its first "gen".
TCustomProp* GeneratedProp(TObject* instance, const std::string& name) {
  const std::string lower = LowerCase(name);
  const std::size_t at = lower.find("gen");
  auto* line = ObjectAs<TTariffBtnLine>(instance);
  if (at == std::string::npos || !line || !line->GetSetter()) return nullptr;
  TOrder* order = TOrder::FindOrder(line->GetOrdID(), 0);
  TCustomProps* props = order ? order->GetCustomProps() : nullptr;
  const int index = props ? props->IndexOf(lower.substr(at + 3)) : -1;
  return index >= 0 ? props->GetProp(index) : nullptr;
}

}  // namespace

const TPropInfo* TVwTariffBtnLine::GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) {
  if (GeneratedProp(Instance, Name)) return TCustomProp::StaticClass()->FindProperty("Value");
  return TVwCheckItem::GetPropInfo(Instance, Name, Kinds);
}

void TVwTariffBtnLine::GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) {
  if (LowerCase(Name).find("gen") == std::string::npos) {
    TVwCheckItem::GetFieldValue(Instance, Name, Text);
    return;
  }
  TCustomProp* prop = GeneratedProp(Instance, Name);
  Text = prop ? prop->GetDisplayValue() : Name;
}

TVwOrderControlBtnLine::TVwOrderControlBtnLine() {
  Exclude({"iKurs", "iStation", "iTable", "KDSState", "OrdID", "PartClosed", "Number"});
}
bool TVwOrderControlBtnLine::Suitable(TObject* obj) const { return ObjectAs<TOrderControlBtnLine>(obj) != nullptr; }
std::uint8_t TVwOrderControlBtnLine::GetLineNo() {
  auto* line = ObjectAs<TOrderControlBtnLine>(Item);
  if (!line) return 1;
  if (line->EndTime.Value() > 0 && (!Format || LineHasElements(4))) return 4;
  const double elapsed = ProgramNow().Value() - line->NominalTime.Value();
  if (elapsed > GetParameterShortValue(229, 0) / kMSecsPerDay) return 3;
  return elapsed <= GetParameterShortValue(228, 0) / kMSecsPerDay ? 1 : 2;
}

bool TVwCouponBtnLine::Suitable(TObject* obj) const { return ObjectAs<TCouponBtnLine>(obj) != nullptr; }
std::uint8_t TVwCouponBtnLine::GetLineNo() {
  static constexpr std::uint8_t kLines[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 0, 2};
  auto* line = ObjectAs<TCouponBtnLine>(Item);
  const int type = line && line->Coupon ? int(line->GetCouponType()) : int(ctShelter);
  const std::uint8_t no = type >= 0 && type < int(std::size(kLines)) ? kLines[type] : 0;
  if (!Format || HasLine(no)) return no;
  // The format's first line format draws what it has no line for.
  for (int i = 0; i < Format->ControlCount(); ++i)
    if (auto* first = ObjectAs<TLineFormat>(Format->Controls(i))) return first->Line();
  return no;
}

TVwInventoryLine::TVwInventoryLine() {
  Exclude({"iKurs", "iStation", "iTable", "KDSState", "OrdID", "PartClosed", "Number"});
}
bool TVwInventoryLine::Suitable(TObject* obj) const { return ObjectAs<TInventoryLine>(obj) != nullptr; }

TVwMenuItem::TVwMenuItem() { ExcludedFields.Delete(ExcludedFields.IndexOf("Sifr")); }
bool TVwMenuItem::Suitable(TObject* obj) const { return ObjectAs<TMenuItemBtnLine>(obj) != nullptr; }
std::uint8_t TVwMenuItem::GetLineNo() {
  auto* line = ObjectAs<TMenuItemBtnLine>(Item);
  return line && !line->GetDishRestStr().empty() && (!Format || LineHasElements(2)) ? 2 : 1;
}

const TPropInfo* TVwMenuItem::GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) {
  if (const TPropInfo* own = TVwCheckItem::GetPropInfo(Instance, Name, Kinds)) return own;
  auto* line = ObjectAs<TMenuItemBtnLine>(Instance);
  TReferentCollection* menu = line ? GetCollectionByRefNo(kMenuItemsRefNo, true, false) : nullptr;
  TReferentItem* item = menu ? ObjectAs<TReferentItem>(menu->FindItem(line->Sifr)) : nullptr;
  if (!item) return nullptr;
  return TVwCheckItem::GetPropInfo(item, Name, Kinds);
}

void TVwMenuItem::GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) {
  auto* line = ObjectAs<TMenuItemBtnLine>(Instance);
  if (!line || Instance->ClassType()->FindProperty(Name)) {
    TVwCheckItem::GetFieldValue(Instance, Name, Text);
    return;
  }
  Text.clear();
  GetItemPathValue(kMenuItemsRefNo, line->Sifr, Name, Text);
}

void RegisterButtonLineViewItems() {
  RegisterVwItemClasses({TVwCheckBtnLine::StaticClass(), TVwPayBtnLine::StaticClass(), TVwVisitLine::StaticClass(),
                         TVwTariffBtnLine::StaticClass(), TVwOrderControlBtnLine::StaticClass(),
                         TVwCouponBtnLine::StaticClass(), TVwInventoryLine::StaticClass(), TVwMenuItem::StaticClass()});
}

VQ_BEGIN_CLASS(TVwCheckBtnLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwPayBtnLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwVisitLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwTariffBtnLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwOrderControlBtnLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwCouponBtnLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwInventoryLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwMenuItem)
VQ_END_CLASS

}  // namespace vq
