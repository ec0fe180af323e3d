#include "domain/settings/filters.h"

#include <algorithm>
#include <cstring>

#include "core/text/localize.h"
#include "domain/halls/halls.h"
#include "domain/halls/screenforms.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/editstate.h"
#include "domain/model/helpers_p.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eIllegalUsageObject{
    .Code = 5520, .NoLastError = 1, .Format = "Illegal item id (%d) for collection '%s'. Usage of %s."};
tErrorDescr eActivateDefaultObject{
    .Code = 5521,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Activate '%s' before assigning as The %s Default Usage Condition object."};
tErrorDescr eConditionsOnDefault{
    .Code = 5522, .Raise = 1, .NoLastError = 1, .Format = "Can not set usage conditions for default item."};
tErrorDescr eDeleteDefaultUsage{.Code = 5523, .Raise = 1, .NoLastError = 1, .Format = "Can not delete default usage"};

namespace {

const TFilterKindInfo kFilterKinds[] = {
    {0, 0, true, false},       // ftNone
    {44, 0, true, true},       // ftUOT
    {6, 0, true, true},        // ftTradeGroup
    {23, 22, false, false},    // ftStickyNotes
    {48, 0, true, true},       // ftServiceScheme
    {70, 0, true, false},      // ftCashDoser
    {30, 76, true, true},      // ftKbdLayouts
    {27, 83, true, false},     // ftSelectorGroup
    {70, 71, false, false},    // ftCashDrawer
    {46, 0, true, true},       // ftMaketScheme
    {168, 0, true, false},     // ftBusinessPeriod
    {143, 65, false, false},   // ftDiscount
    {89, 78, false, false},    // ftParameter
    {143, 178, false, false},  // ftAwardPenaltyType
    {31, 0, true, true},       // ftFormScheme
    {133, 0, true, true},      // ftColorScheme
    {19, 0, true, true},       // ftPriceType
    {0, 0, true, false},       // ftReserved9
    {0, 0, true, false},       // ftReserved10
    {0, 0, true, false},       // ftReserved11
    {0, 0, true, false},       // ftReserved12
    {0, 0, true, false},       // ftReserved13
    {0, 0, true, false},       // ftReserved14
    {0, 0, true, false},       // ftReserved15
    {0, 0, true, false},       // ftReserved16
    {0, 0, true, false},       // ftReserved17
    {9, 0, false, false},      // ftKurs
    {143, 195, false, false},  // ftCheckList
    {197, 196, false, false},  // ftLinkedSystemsTyp
};

std::string KindCaption(TFilterType kind) { return GetEnumCaption(TypeInfo_TFilterType(), kind); }

TFilters* FiltersCollection() { return ObjectAs<TFilters>(CollectionByRefNo(kFiltersRefNo)); }

// A usable object (or parent, for kinds without objects) for a default.
bool DefaultObjectUsable(TFilter* f) {
  const TFilterKindInfo& k = FilterKindInfo(f->FFilterType);
  TReferentItem* object = k.ObjectRefNo ? ItemIn(k.ObjectRefNo, f->FMObject) : ItemIn(k.ParentRefNo, f->FParentObject);
  if (!k.ObjectRefNo && !k.ParentRefNo) return true;
  return IsItemUsable(object);
}

}  // namespace

const TFilterKindInfo& FilterKindInfo(TFilterType kind) {
  return kFilterKinds[std::min<std::size_t>(kind, std::size(kFilterKinds) - 1)];
}

// --- usage conditions

bool TFilter::HasConditions() const {
  if (GetConditionFlag(ffColors) || GetConditionFlag(ffLang)) return true;
  if (FFilterStartAT.Value() != 0 || FFilterStopAT.Value() != 0) return true;
  const int32_t values[] = {FFilterCOT.Value(),     FFilterUOT.Value(),        FFilterEmployee,  FFilterPeriod,
                            FFilterStation,         FFilterTradeGroup,         FFilterRole,      FFilterTable,
                            FFilterGuestType,       FFilterTableGroup,         FFilterHallPlan,  FFilterEmployeeGroup,
                            FFilterBrigade.Value(), FFilterRestaurant.Value(), FFilterDefaulter, FFilterConcept.Value(),
                            FFilterRegion.Value(),  FFilterFranchise.Value()};
  return std::any_of(std::begin(values), std::end(values), [](int32_t v) { return v != 0; });
}

bool TFilter::IsDefaultUsage() {
  if (!FilterKindInfo(FFilterType).HasDefault) return false;
  TFilters* filters = ObjectAs<TFilters>(Collection);
  if (!filters) return false;
  std::vector<TFilter*> group = filters->Group(FParentObject, FFilterType);
  return !group.empty() && group.front() == this;
}

void TFilter::SetFilterFlags(TFilterFlags value) {
  if (value.Bits() != 0 && IsEditedInteractively(this) && IsDefaultUsage())
    ProcessErrorDescrNoArgs(eConditionsOnDefault);
  FFilterFlags = value;
}

void TFilter::SetConditionFlag(int32_t bit, bool on) {
  const uint32_t bits = FFilterFlags.Bits();
  SetFilterFlags(TFilterFlags::FromBits(on ? (bits | (1u << bit)) : (bits & ~(1u << bit))));
}

void TFilter::SetFilterEmployee(int32_t value) {
  if (value == FFilterEmployee) return;
  FFilterEmployee = value;
  if (!IsEditedInteractively(this) || FFilterRole == 0) return;
  auto* employee = ObjectAs<TEmployee>(static_cast<TObject*>(ItemIn(kEmployeesRefNo, value)));
  if (!employee) return;
  auto* links = ObjectAs<TEmployeeRoleItems>(CollectionByRefNo(kEmployeeRolesRefNo));
  if (links && links->FindLink(FFilterRole, value)) return;
  FFilterRole = 0;
  FFilterFlags.Exclude(ffRole);
}

void TFilter::SetFilterTable(int32_t value) {
  if (value == FFilterTable) return;
  FFilterTable = value;
  if (!IsEditedInteractively(this)) return;
  TReferentItem* table = ItemIn(kTablesRefNo, value);
  if (!table) return;
  intptr_t group = 0, plan = 0;
  if (FFilterTableGroup != 0 && table->iGetOrdProperty("TableGroup", group)) FFilterTableGroup = int32_t(group);
  if (FFilterHallPlan != 0 && table->iGetOrdProperty("HallPlan", plan)) FFilterHallPlan = int32_t(plan);
}

void TFilter::SetPriority(int32_t value) {
  FPriority = value;
  // The item that becomes the default of its group carries no conditions.
  if (IsLiveItem(this) && IsDefaultUsage()) FFilterFlags = TFilterFlags();
}

std::string TFilter::GetCaption(bool alternative) {
  const TFilterKindInfo& k = FilterKindInfo(FFilterType);
  int32_t refNo = k.ObjectRefNo, ident = FMObject;
  if (ident == 0 && FParentObject != 0) {
    refNo = k.ParentRefNo;
    ident = FParentObject;
  }
  if (refNo == 0 || ident == 0) return Translate("Unknown Usage Type");
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (!c || c->GetNoValidation()) return Translate("Unknown Usage Collection");
  auto* item = c->Find(ident);
  return item ? item->GetCaption(alternative) : Translate("Unknown Usage Object");
}

int TFilter::GetRefLinks(std::vector<TReferentItem*>& items) {
  items.clear();
  const TFilterKindInfo& k = FilterKindInfo(FFilterType);
  TReferentItem* target = FMObject != 0 ? ItemIn(k.ObjectRefNo, FMObject) : ItemIn(k.ParentRefNo, FParentObject);
  if (target) items.push_back(target);
  return static_cast<int>(items.size());
}

void TFilter::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.resize(9);
  std::memcpy(key.data(), &FParentObject, 4);
  key[4] = static_cast<char>(FFilterType);
  const uint32_t priority = SortableInt(FPriority);
  for (int i = 0; i < 4; ++i) key[5 + i] = static_cast<char>((priority >> (24 - 8 * i)) & 0xFF);
}

void TFilter::CheckDelete() {
  if (HasFlag(rfNew) || !IsDefaultUsage()) return;
  std::vector<TFilter*> group = ObjectAs<TFilters>(Collection)->Group(FParentObject, FFilterType);
  TFilter* successor = group.size() > 1 ? group[1] : nullptr;
  if (!successor) {
    if (FilterKindInfo(FFilterType).DefaultMandatory) ProcessErrorDescrNoArgs(eDeleteDefaultUsage);
    return;
  }
  std::string reason;
  if (!DefaultObjectUsable(successor)) {
    reason = "Active object required for Default";
  } else if (FFilterType == ftFormScheme) {
    auto* scheme = ObjectAs<TFormScheme>(ItemIn(kFormSchemesRefNo, successor->FMObject));
    if (scheme && scheme->FLangMode != flAuto) reason = "Only autotranslated Form Scheme can be set as default";
  }
  if (!reason.empty())
    ProcessErrorDescr(eReplaceDefault, {GetCaption(false), successor->GetCaption(false), " " + Translate(reason)});
}

void TFilter::ConfirmStore() {
  if (!HasFlag(rfNew) || HasConditions()) return;
  TFilters* filters = ObjectAs<TFilters>(Collection);
  if (!filters) return;
  std::vector<TFilter*> group = filters->Group(FParentObject, FFilterType);
  if (group.size() > 1 && group.back() == this &&
      !ConfirmYesNoHook(Translate("No condition specified, this usage will be used always. Do you want to continue?")))
    Abort();
}

VQ_BEGIN_CLASS(TFilter)
VQ_PROP(FilterType, &Self::FFilterType, &Self::FFilterType);
VQ_PROP(ParentObject, &Self::FParentObject, &Self::FParentObject);
VQ_PROP(MObject, &Self::FMObject, &Self::FMObject);
VQ_PROP(Priority, &Self::FPriority, &Self::SetPriority);
VQ_PROP(Filter_Name, &Self::GetName, nullptr).Stored(false);
VQ_PROP(Filter_Flags, &Self::FFilterFlags, &Self::SetFilterFlags);
VQ_PROP(Filter_Lang, &Self::FFilterLang, &Self::FFilterLang);
VQ_PROP(Filter_Colors, &Self::FFilterColors, &Self::FFilterColors);
VQ_PROP(UseFilter_Colors, &Self::GetConditionFlag, &Self::SetConditionFlag).Index(ffColors).Stored(false);
VQ_PROP(UseFilter_Lang, &Self::GetConditionFlag, &Self::SetConditionFlag).Index(ffLang).Stored(false);
VQ_PROP(Filter_COT, &Self::FFilterCOT, &Self::FFilterCOT);
VQ_PROP(Filter_UOT, &Self::FFilterUOT, &Self::FFilterUOT);
VQ_PROP(Filter_Employee, &Self::FFilterEmployee, &Self::SetFilterEmployee);
VQ_PROP(Filter_Period, &Self::FFilterPeriod, &Self::FFilterPeriod);
VQ_PROP(Filter_Station, &Self::FFilterStation, &Self::FFilterStation);
VQ_PROP(Filter_Table, &Self::FFilterTable, &Self::SetFilterTable);
VQ_PROP(Filter_TradeGroup, &Self::FFilterTradeGroup, &Self::FFilterTradeGroup);
VQ_PROP(Filter_Defaulter, &Self::FFilterDefaulter, &Self::FFilterDefaulter);
VQ_PROP(Filter_Role, &Self::FFilterRole, &Self::FFilterRole);
VQ_PROP(Filter_GuestType, &Self::FFilterGuestType, &Self::FFilterGuestType);
VQ_PROP(Filter_TableGroup, &Self::FFilterTableGroup, &Self::FFilterTableGroup);
VQ_PROP(Filter_HallPlan, &Self::FFilterHallPlan, &Self::FFilterHallPlan);
VQ_PROP(Filter_EmployeeGroup, &Self::FFilterEmployeeGroup, &Self::FFilterEmployeeGroup);
VQ_PROP(Filter_Brigade, &Self::FFilterBrigade, &Self::FFilterBrigade);
VQ_PROP(Filter_Restaurant, &Self::FFilterRestaurant, &Self::FFilterRestaurant);
VQ_PROP(Filter_CashGroup, &Self::FFilterCashGroup, &Self::FFilterCashGroup);
VQ_PROP(Filter_Concept, &Self::FFilterConcept, &Self::FFilterConcept);
VQ_PROP(Filter_Region, &Self::FFilterRegion, &Self::FFilterRegion);
VQ_PROP(Filter_Franchise, &Self::FFilterFranchise, &Self::FFilterFranchise);
VQ_PROP(Filter_Kurs, &Self::FFilterKurs, &Self::FFilterKurs);
VQ_PROP(Filter_StartAT, &Self::FFilterStartAT, &Self::FFilterStartAT);
VQ_PROP(Filter_StopAT, &Self::FFilterStopAT, &Self::FFilterStopAT);
VQ_END_CLASS

void TFilter::InternalPost(uint8_t origin) {
  if (HasFlag(rfNew)) ConfirmStore();
  inherited::InternalPost(origin);
}

TFilters::TFilters() : TReferentCollection(TFilter::StaticClass(), 64, 64) {}

void TFilters::DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                          const std::string& author) {
  if (auto* usage = ObjectAs<TFilter>(static_cast<TObject*>(item)); usage && !fromEvent && !byRule_)
    usage->CheckDelete();
  inherited::DeleteItem(item, origin, noWait, version, fromEvent, author);
}

void TFilters::DeleteByRule(TFilter* usage) {
  if (usage == nullptr || usage->GetCollection() != this) return;
  RestoreOnExit<bool> byRule(byRule_, true);
  usage->Delete(0, false);
}

std::vector<TFilter*> TFilters::Group(int32_t parentObject, TFilterType kind) const {
  std::vector<TFilter*> group;
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* f = static_cast<TFilter*>(GetItem(i));
    if (f->FParentObject == parentObject && f->FFilterType == kind) group.push_back(f);
  }
  std::stable_sort(group.begin(), group.end(), [](TFilter* a, TFilter* b) { return a->FPriority < b->FPriority; });
  return group;
}

TFilter* TFilters::FindUsage(int32_t parentObject, TFilterType kind, const std::function<bool(TFilter*)>& accept) {
  std::vector<TFilter*> group = Group(parentObject, kind);
  if (group.empty()) return nullptr;
  if (!accept) return group.front();
  const TFilterKindInfo& k = FilterKindInfo(kind);
  for (auto it = group.rbegin(); it != group.rend(); ++it) {
    TFilter* f = *it;
    const bool isDefault = k.HasDefault && f == group.front();
    if (!isDefault && !accept(f)) continue;
    if (k.ObjectRefNo != 0) {
      TReferentCollection* objects = CollectionByRefNo(k.ObjectRefNo);
      auto* object = objects ? objects->Find(f->FMObject) : nullptr;
      if (!object) {
        ProcessErrorDescr(eIllegalUsageObject,
                          {f->FMObject, objects ? objects->GetNameText() : std::string(), KindCaption(kind)});
        continue;
      }
      if (!IsItemUsable(object)) continue;
    }
    return f;
  }
  return nullptr;
}

VQ_BEGIN_CLASS(TFilters)
VQ_END_CLASS

void CheckDefaultUsage(TReferentItem* object) {
  TFilters* filters = FiltersCollection();
  TReferentCollection* c = object ? object->GetCollection() : nullptr;
  if (!filters || !c) return;
  for (std::size_t kind = 0; kind < std::size(kFilterKinds); ++kind) {
    const TFilterKindInfo& k = kFilterKinds[kind];
    if (!k.HasDefault || k.ObjectRefNo == 0 || k.ObjectRefNo != c->GetRefID()) continue;
    int32_t parent = 0;
    if (k.ParentRefNo != 0)
      if (auto* named = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(object)))
        parent = named->GetMainParentIdent();
    std::vector<TFilter*> group = filters->Group(parent, TFilterType(kind));
    if (!group.empty() && group.front()->FMObject == object->GetIdent())
      ProcessErrorDescr(eActivateDefaultObject, {object->GetCaption(false), KindCaption(TFilterType(kind))});
  }
}

}  // namespace vq
