// Modifier limits of a dish: which groups its schemes admit, how many
// modifiers of each it takes, and the findings a recount reports.
#include <algorithm>

#include "check/checkcontext.h"
#include "check/checkerrors.h"
#include "check/dishes.h"
#include "check/ordersessions.h"
#include "core/text/strlstut.h"
#include "core/values/longset.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/staff/employees.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/scopeguard.h"

namespace vq {

// ---- the cash-station stub

bool TCashStateStub::IsItemAvailable(TReferentItem* item) { return item && RefItemIsUsable(item); }

bool TCashStateStub::HasRight(int32_t employee, int32_t right) {
  if (right == 0) return true;
  TReferentCollection* coll = employee != 0 ? CollectionByRefNo(kEmployeesRefNo) : nullptr;
  auto* person = coll ? ObjectAs<TEmployee>(coll->FindItem(employee)) : nullptr;
  TRole* role = person ? person->GetRole() : nullptr;
  return role && role->GetRights()->GetBit(right);
}

ICashStationState& CashStateStub() {
  static TCashStateStub stub;
  return stub;
}

namespace {

TReferentItem* FindIn(int32_t refNo, int32_t ident) {
  TReferentCollection* coll = ident != 0 ? CollectionByRefNo(refNo) : nullptr;
  return coll ? coll->Find(ident) : nullptr;
}

void Report(TCheckItem* item, tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  CheckErrorHook(item, descr, std::span<const TVarRec>(args.begin(), args.size()));
}

std::string GroupName(const TModiLimitInfo* limit) {
  return limit->GetGroup() ? limit->GetGroup()->GetCaption(false) : std::string();
}

}  // namespace

// ---- limits

TModiLimitInfo::TModiLimitInfo(TModiSchemeDetail* detail, TModiGroup* group) : FDetail(detail), FGroup(group) {
  if (!detail) return;
  if (detail->GetUseUpLimit()) UpLimit = detail->FUpLimit;
  if (detail->GetUseDownLimit()) DownLimit = detail->FDownLimit;
  FreeCount = detail->FFreeCount;
  SortNum = detail->FSortNum;
  DefaultModifier = detail->FDefaultModifier;
  ReplaceDefModifier = detail->GetReplaceDefModifier();
  ChangesPrice = detail->GetChangesPrice();
  Flags = detail->FFlags;
  AddUntilUpperLimit = detail->FAddUntilUpperLimit;
}

int32_t TModiLimitInfo::GetGroupIdent() const { return FGroup ? FGroup->GetIdent() : 0; }

bool TModiLimitInfo::IsCommon() const { return SortNum == 0 && FGroup && FGroup->GetCommonModifier(); }

void TModiLimitInfo::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TModiLimitInfo>(source)) {
    UpLimit = other->UpLimit;
    DownLimit = other->DownLimit;
    SortNum = other->SortNum;
    DefaultModifier = other->DefaultModifier;
    ReplaceDefModifier = other->ReplaceDefModifier;
    ChangesPrice = other->ChangesPrice;
    Flags = other->Flags;
    AddUntilUpperLimit = other->AddUntilUpperLimit;
    Count = other->Count;
    DefCount = other->DefCount;
    FreeCount = other->FreeCount;
    Tag = other->Tag;
    FDetail = other->FDetail;
    FGroup = other->FGroup;
    return;
  }
  TIdentItem::Assign(source);
}

TModiItems::~TModiItems() = default;

void TModiItems::Assign(TPersistent* source) {
  TDishSubItemList::Assign(source);
  if (TDish* dish = GetDish(); dish && dish->GetSession()) SessionLoaded(dish->GetSession()->GetRoot());
  auto* other = ObjectAs<TModiItems>(source);
  if (!other) return;
  FLimits.clear();
  for (const auto& limit : other->FLimits) {
    auto copy = std::make_unique<TModiLimitInfo>(nullptr, limit->GetGroup());
    copy->Assign(limit.get());
    FLimits.push_back(std::move(copy));
  }
  FStateIdent = other->FStateIdent;
  FTotalWeight = other->FTotalWeight;
}

void TModiItems::MergeModifiersInto(TModiItems* target) const {
  if (!target || (Count() == 0 && target->Count() == 0)) return;
  for (int32_t i = 0, n = target->Count(); i < n; ++i)
    if (TModiItem* item = target->Modifier(i)) item->SrcModiCnt = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TModiItem* source = Modifier(i);
    if (!source) continue;
    TModiItem* same = nullptr;
    for (int32_t j = 0, m = target->Count(); j < m && !same; ++j) {
      TModiItem* item = target->Modifier(j);
      if (item && item->Sifr == source->Sifr && item->OpenName == source->OpenName &&
          (item->FreeModiCnt == 0) == (source->FreeModiCnt == 0))
        same = item;
    }
    if (same) {
      same->SrcModiCnt += source->SrcModiCnt;
    } else {
      auto* copy = static_cast<TModiItem*>(source->ClassType()->Create().release());
      copy->Assign(source);
      target->Add(copy);
    }
  }
  for (int32_t j = target->Count() - 1; j >= 0; --j)
    if (TModiItem* item = target->Modifier(j); item && item->SrcModiCnt == 0) target->Delete(j);
}

TModiLimitInfo* TModiItems::FindLimit(TObject* item) const {
  int32_t group = 0;
  if (auto* line = ObjectAs<TModiItem>(item)) {
    TModifier* modifier = line->GetModifier();
    group = modifier ? modifier->FParent : 0;
  } else if (auto* modifier = ObjectAs<TModifier>(item)) {
    group = modifier->FParent;
  } else if (auto* modiGroup = ObjectAs<TModiGroup>(item)) {
    group = modiGroup->GetIdent();
  } else {
    return nullptr;
  }
  for (const auto& limit : FLimits)
    if (limit->GetGroupIdent() == group) return limit.get();
  return nullptr;
}

void TModiItems::AddSchemeLimits(int32_t schemeIdent, ICashStationState& state) {
  auto* scheme = ObjectAs<TModiScheme>(FindIn(kModiSchemesRefNo, schemeIdent));
  if (!scheme || scheme->GetStatus() != rsActive) return;
  TReferentCollection* details = CollectionByRefNo(kModiSchemeDetailsRefNo);
  for (int32_t i = 0, n = details ? details->GetCount() : 0; i < n; ++i) {
    auto* detail = ObjectAs<TModiSchemeDetail>(details->Item(i));
    if (!detail || detail->FModiScheme != schemeIdent) continue;
    auto* group = ObjectAs<TModiGroup>(FindIn(kModiGroupsRefNo, detail->FModiGroup));
    if (!group || !state.IsItemAvailable(group) || FindLimit(group)) continue;
    FLimits.push_back(std::make_unique<TModiLimitInfo>(detail, group));
  }
}

void TModiItems::SortLimits() {
  std::stable_sort(FLimits.begin(), FLimits.end(), [](const auto& a, const auto& b) {
    if (a->IsCommon() != b->IsCommon()) return !a->IsCommon();
    if (a->SortNum != b->SortNum) return a->SortNum < b->SortNum;
    return CompareTextNumeric(GroupName(a.get()), GroupName(b.get())) < 0;
  });
}

void TModiItems::BuildLimits(ICashStationState& state) {
  TDish* dish = GetDish();
  if (dish && dish->GetQuantity().Value() == 0 && dish->GetSrcQuantity().Value() != 0) return;
  const int32_t ident = state.GetStateIdent();
  if (ident != 0 && ident == FStateIdent) return;
  FStateIdent = ident;
  FLimits.clear();
  FTotalWeight = 0;
  ScopeExit sortAtEnd([&] { SortLimits(); });
  TVQ7MenuItem* item = dish ? dish->GetMenuItem() : nullptr;
  if (!item) return;
  AddSchemeLimits(item->FModiScheme, state);
  auto* scheme = ObjectAs<TModiScheme>(FindIn(kModiSchemesRefNo, item->FModiScheme));
  if (!scheme || scheme->FModiSchemeType == mstUsual) {
    TReferentCollection* groups = CollectionByRefNo(kModiGroupsRefNo);
    TReferentCollection* modifiers = CollectionByRefNo(kModifiersRefNo);
    for (int32_t i = 0, n = groups ? groups->GetCount() : 0; i < n; ++i) {
      auto* group = ObjectAs<TModiGroup>(groups->Item(i));
      if (!group || !group->GetCommonModifier() || !group->GetRealClass()->InheritsFrom(TModiGroupUsual::StaticClass()))
        continue;
      bool hasChildren = false;
      for (int32_t m = 0, k = modifiers ? modifiers->GetCount() : 0; m < k && !hasChildren; ++m)
        if (auto* modifier = ObjectAs<TModifier>(modifiers->Item(m)))
          hasChildren = modifier->FParent == group->GetIdent();
      if (!hasChildren || !state.IsItemAvailable(group) || FindLimit(group)) continue;
      FLimits.push_back(std::make_unique<TModiLimitInfo>(nullptr, group));
    }
  }
  TReferentCollection* classGroups = CollectionByRefNo(kClassificatorGroupsRefNo);
  auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
  for (int32_t i = 0, n = classGroups ? classGroups->GetCount() : 0; i < n; ++i) {
    auto* group = ObjectAs<TClassificatorGroup>(classGroups->Item(i));
    if (!group || group->FModiScheme.Value() == 0 || !state.IsItemAvailable(group)) continue;
    bool holds = false;
    for (TDishGroupItem* link : links ? links->LinksOf(item->GetIdent()) : std::vector<TDishGroupItem*>{})
      holds = holds || link->FParent.Value() == group->GetIdent();
    if (holds) AddSchemeLimits(group->FModiScheme.Value(), state);
  }
}

void TModiItems::RecountLimits(ICashStationState& state, bool report) {
  FTotalWeight = 0;
  const int32_t ident = state.GetStateIdent();
  if (ident != 0 && ident == FStateIdent) {
    for (const auto& limit : FLimits) limit->Count = limit->DefCount = 0;
  } else {
    BuildLimits(state);
  }
  ScopeExit sortAtEnd([&] { SortLimits(); });
  TDish* dish = GetDish();
  const std::string dishName = dish ? dish->GetItemName(false) : std::string();
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TModiItem* item = Modifier(i);
    if (!item || item->GetModiQuantity().Value() == 0) continue;
    TModifier* modifier = item->GetModifier();
    TModiLimitInfo* limit = FindLimit(item);
    if (limit) {
      limit->Count = int32_t(CheckedAdd(int64_t{limit->Count}, int64_t{item->GetModiCnt()}));
      if (item->Sifr == limit->DefaultModifier)
        limit->DefCount = RangeCheckInt32(int64_t{limit->DefCount} + item->GetModiCnt());
    }
    if (modifier)
      FTotalWeight = RangeCheckInt32(int64_t{FTotalWeight} + int64_t{modifier->FWeight} * item->GetModiCnt());
    if (report && modifier && modifier->GetUseLimitedQnt()) {
      int64_t chosen = 0;
      for (int32_t j = i; j < n; ++j)
        if (TModiItem* later = Modifier(j); later && later->Sifr == item->Sifr) chosen += later->GetModiCnt();
      if (modifier->FMaxOneDish < chosen)
        Report(item, eModifierTooOften, {item->GetItemName(false), int32_t(modifier->FMaxOneDish)});
    }
    if (!limit && report) {
      Report(item, eModifierNotSuitable, {item->GetItemName(false), dishName});
      return;
    }
  }
  if (!report || !dish || dish->GetQuantity().Value() == 0) return;
  TVQ7MenuItem* menuItem = dish->GetMenuItem();
  if (menuItem && menuItem->FModiWeight > 0 && menuItem->FModiWeight < FTotalWeight)
    Report(dish, eModifiersTooHeavy, {int32_t(menuItem->FModiWeight), dishName});
  for (const auto& limit : FLimits) {
    if (limit->Flags.Contains(msoUpLimited) && limit->UpLimit < limit->Count)
      Report(dish, eTooManyModifiers, {dishName, GroupName(limit.get()), limit->Count, limit->UpLimit});
    if (limit->Flags.Contains(msoDownLimited) && limit->Count < limit->DownLimit)
      Report(dish, eTooFewModifiers, {limit->DownLimit, GroupName(limit.get()), dishName});
  }
}

int32_t TModiItems::CountShortGroups() const {
  TDish* dish = GetDish();
  if (!dish || dish->GetQuantity().Value() == 0) return 0;
  int32_t shortGroups = 0;
  for (const auto& limit : FLimits)
    if (limit->Count < limit->DownLimit) ++shortGroups;
  return shortGroups;
}

void TModiItems::CheckModifiers(ICashStationState& state) {
  TDish* dish = GetDish();
  if (!dish) return;
  if (dish->GetState() == disOpened || (dish->GetState() == disPrinted && dish->GetIsCombo()))
    RecountLimits(state, true);
}

void TModiItems::OnChange(TChangeKind kind, TDrawItem* item) {
  TDishSubItemList::OnChange(kind, item);
  auto* line = ObjectAs<TModiItem>(item);
  if (!line || (kind != ckAdded && kind != ckRemoved)) return;
  const int32_t step = kind == ckAdded ? 1 : -1;
  if (TModifier* modifier = line->GetModifier()) FTotalWeight += step * int32_t(modifier->FWeight);
  if (TModiLimitInfo* limit = FindLimit(line)) {
    limit->Count += step;
    if (line->Sifr == limit->DefaultModifier) limit->DefCount += step;
  }
}

VQ_BEGIN_CLASS(TModiLimitInfo)
VQ_PROP(UpLimit, &Self::UpLimit, &Self::UpLimit);
VQ_PROP(DownLimit, &Self::DownLimit, &Self::DownLimit);
VQ_PROP(SortNum, &Self::SortNum, &Self::SortNum);
VQ_PROP(DefaultModifier, &Self::DefaultModifier, &Self::DefaultModifier);
VQ_PROP(ReplaceDefModifier, &Self::ReplaceDefModifier, &Self::ReplaceDefModifier);
VQ_PROP(ChangesPrice, &Self::ChangesPrice, &Self::ChangesPrice);
VQ_PROP(Flags, &Self::Flags, &Self::Flags);
VQ_PROP(AddUntilUpperLimit, &Self::AddUntilUpperLimit, &Self::AddUntilUpperLimit);
VQ_PROP(Count, &Self::Count, &Self::Count);
VQ_PROP(DefCount, &Self::DefCount, &Self::DefCount);
VQ_PROP(FreeCount, &Self::FreeCount, &Self::FreeCount);
VQ_PROP(Tag, &Self::Tag, &Self::Tag);
VQ_END_CLASS

}  // namespace vq
