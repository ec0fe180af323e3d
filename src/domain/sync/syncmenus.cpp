#include "domain/sync/syncmenus.h"

#include <set>
#include <utility>

#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr int32_t kClassInfosNo = 96;
constexpr int32_t kRegionsNo = 135;
constexpr int32_t kConceptsNo = 136;
constexpr int32_t kFranchisesNo = 182;

bool GroupFlag(TReferentItem* item, TSyncStatesFlag flag) {
  auto* group = ObjectAs<TCashGroup>(static_cast<TObject*>(item));
  return group && group->GetSyncFlag(flag);
}

std::string PluralName(int32_t refNo) {
  TClassInfoItem* info = CollectionInfo(refNo);
  return info ? Translate(info->FUserPlName.Value()) : std::to_string(refNo);
}

}  // namespace

// --- entries

bool TSyncMenuDataItem::IsAllEntry() const { return FRefNo == kRestaurantsRefNo && FObjID == 0; }

TSyncMenuDataItem* TSyncMenuDataItem::GetAllEntry() const {
  for (TSyncCollItemBase* child : Children)
    if (auto* entry = ObjectAs<TSyncMenuDataItem>(static_cast<TObject*>(child)); entry && entry->IsAllEntry())
      return entry;
  return nullptr;
}

std::string TSyncMenuDataItem::GetCaption(bool alternative) {
  if (IsAllEntry())
    return Translate(Owner && Owner->FRefNo == kRestaurantsRefNo ? "All cash servers" : "All restaurants");
  TReferentItem* target = GetTarget();
  if (!target) return inherited::GetCaption(alternative);
  if (auto* info = ObjectAs<TClassInfoItem>(static_cast<TObject*>(target)))
    return Format("%s - %s", {Translate(info->FUserPlName.Value()), Translate("All restaurants")});
  return Format("%s \"%s\"", {Translate(target->GetClassCaption()), target->GetCaption(alternative)});
}

VQ_BEGIN_CLASS(TSyncCollItemBase)
VQ_END_CLASS

VQ_BEGIN_CLASS(TSyncMenuDataItem)
VQ_END_CLASS

std::string TSyncModeDataItem::GetCaption(bool alternative) {
  static const char* const kCaptions[] = {"Automatic &updates", "&References", "&Modules database",
                                          "Closed &shifts data", "&Online sales data"};
  if (FlagIndex < ssfMonitorConnect) return Translate(kCaptions[FlagIndex]);
  return GetEnumCaption(TypeInfo_TSyncStatesFlag(), FlagIndex, alternative);
}

TListSyncFlagStat TSyncModeDataItem::GetsyncFlagsValue() {
  TSyncMenuDataItem* owner = Owner;
  if (owner && owner->FRefNo == kCashGroupsRefNo) return GroupFlag(owner->GetTarget(), FlagIndex) ? sfFull : sfNone;
  if (!owner || !owner->IsAllEntry()) throw Exception("Unable to find sync flag data");
  auto* tree = ObjectAs<TSyncMenuDataColl>(static_cast<TObject*>(owner->GetCollection()));
  std::vector<TSyncModeDataItem*> collected;
  for (TSyncCollItemBase* child : owner->Owner ? owner->Owner->Children : std::vector<TSyncCollItemBase*>{}) {
    auto* entry = ObjectAs<TSyncMenuDataItem>(static_cast<TObject*>(child));
    if (!entry || entry == owner) continue;
    TBuildSyncMenu::ExpandEntry(tree, entry);
    // A scope wider than a cash group answers through its own all entry.
    TSyncMenuDataItem* holder = entry;
    if (entry->FRefNo != kCashGroupsRefNo) {
      holder = entry->GetAllEntry();
      if (!holder) continue;
      TBuildSyncMenu::ExpandEntry(tree, holder);
    }
    for (TSyncCollItemBase* leaf : holder->Children)
      if (auto* f = ObjectAs<TSyncModeDataItem>(static_cast<TObject*>(leaf)); f && f->FlagIndex == FlagIndex)
        collected.push_back(f);
  }
  // A partial part makes the whole partial, however few parts are full.
  std::size_t full = 0;
  bool partial = false;
  for (TSyncModeDataItem* f : collected) {
    const TListSyncFlagStat state = f->GetsyncFlagsValue();
    full += state == sfFull;
    partial = partial || state == sfPart;
  }
  if (full == 0 && !partial) return sfNone;
  return full == collected.size() ? sfFull : sfPart;
}

VQ_BEGIN_CLASS(TSyncModeDataItem)
VQ_PROP(syncFlagsValue, &Self::GetsyncFlagsValue, &Self::SetsyncFlagsValue).Stored(false);
VQ_END_CLASS

// --- collections

TSyncModeDataColl::TSyncModeDataColl() : TAnyItemLinks(TSyncModeDataItem::StaticClass()) { MarkLoaded(); }

VQ_BEGIN_CLASS(TSyncModeDataColl)
VQ_END_CLASS

TSyncMenuDataColl::TSyncMenuDataColl()
    : TAnyItemLinks(TSyncMenuDataItem::StaticClass()), modes_(std::make_unique<TSyncModeDataColl>()) {
  CreateItem(0);
  MarkLoaded();
}

TSyncMenuDataColl::~TSyncMenuDataColl() = default;

TSyncMenuDataItem* TSyncMenuDataColl::GetRootEntry() { return Find<TSyncMenuDataItem>(0); }

TSyncMenuDataItem* TSyncMenuDataColl::GetScopeRoot(int32_t refNo) {
  TSyncMenuDataItem* root = GetRootEntry();
  for (TSyncCollItemBase* child : root ? root->Children : std::vector<TSyncCollItemBase*>{})
    if (child->FRefNo == kClassInfosNo && child->FObjID == refNo * 256) return static_cast<TSyncMenuDataItem*>(child);
  return nullptr;
}

TSyncMenuDataItem* TSyncMenuDataColl::AddEntry(TSyncMenuDataItem* owner, int32_t refNo, int32_t ident,
                                               bool beginGroup) {
  auto* entry = static_cast<TSyncMenuDataItem*>(CreateItem(nextIdent_++));
  entry->FRefNo = refNo;
  entry->FObjID = ident;
  entry->Owner = owner;
  entry->BeginGroup = beginGroup;
  if (owner) owner->Children.push_back(entry);
  return entry;
}

TSyncModeDataItem* TSyncMenuDataColl::AddFlag(TSyncMenuDataItem* owner, TSyncStatesFlag flag, bool beginGroup) {
  auto* item = static_cast<TSyncModeDataItem*>(modes_->CreateItem(modes_->GetCount() + 1));
  item->FRefNo = kRestaurantsRefNo;
  item->FObjID = 0;
  item->FlagIndex = flag;
  item->Owner = owner;
  item->BeginGroup = beginGroup;
  if (owner) owner->Children.push_back(item);
  return item;
}

VQ_BEGIN_CLASS(TSyncMenuDataColl)
VQ_END_CLASS

// --- building

void TBuildSyncMenu::BuildRoots(TSyncMenuDataColl* tree) {
  TSyncMenuDataItem* root = tree->GetRootEntry();
  for (int32_t refNo : {kRestaurantsRefNo, kRegionsNo, kFranchisesNo, kConceptsNo})
    if (TClassInfoItem* info = CollectionInfo(refNo)) tree->AddEntry(root, kClassInfosNo, info->GetIdent(), false);
  root->Expanded = true;
}

void TBuildSyncMenu::ExpandEntry(TSyncMenuDataColl* tree, TSyncMenuDataItem* entry) {
  if (!tree || !entry || entry->Expanded) return;
  entry->Expanded = true;
  const bool exists =
      entry->IsAllEntry() ? CollectionByRefNo(kRestaurantsRefNo) != nullptr : entry->GetTarget() != nullptr;
  if (exists && (entry->IsAllEntry() || entry->FRefNo == kCashGroupsRefNo)) {
    tree->AddFlag(entry, ssfSyncReferences, false);
    tree->AddFlag(entry, ssfAutoSelfUpdate, true);
    tree->AddFlag(entry, ssfWorkModulesDBs, false);
    tree->AddFlag(entry, ssfSendShiftsData, true);
    tree->AddFlag(entry, ssfSendOnLineData, false);
    return;
  }
  std::vector<std::pair<int32_t, int32_t>> members;
  switch (entry->FRefNo) {
    case kClassInfosNo: {
      const int32_t refNo = entry->FObjID >> 8;
      TReferentCollection* c = CollectionByRefNo(refNo);
      for (int32_t i = 0; c && i < c->GetCount(); ++i) members.emplace_back(refNo, c->GetItem(i)->GetIdent());
      break;
    }
    case kRegionsNo:
    case kConceptsNo:
    case kFranchisesNo:
      for (TVQ7Restaurant* r : RefItemsOf<TVQ7Restaurant>(kRestaurantsRefNo)) {
        const int32_t scope = entry->FRefNo == kRegionsNo    ? r->FRegion.Value()
                              : entry->FRefNo == kConceptsNo ? r->FConcept.Value()
                                                             : r->FFranchise.Value();
        if (scope == entry->FObjID) members.emplace_back(kRestaurantsRefNo, r->GetIdent());
      }
      break;
    case kRestaurantsRefNo:
      for (TCashGroup* g : RefItemsOf<TCashGroup>(kCashGroupsRefNo))
        if (g->FRestaurant.Value() == entry->FObjID) members.emplace_back(kCashGroupsRefNo, g->GetIdent());
      break;
    default:
      break;
  }
  const std::pair<int32_t, int32_t> all{kRestaurantsRefNo, 0};
  if (std::find(members.begin(), members.end(), all) == members.end()) members.insert(members.begin(), all);
  for (std::size_t i = 0; i < members.size(); ++i) tree->AddEntry(entry, members[i].first, members[i].second, i == 1);
}

// --- switching

std::string SyncScopeSummary(const std::vector<TReferentItem*>& targets) {
  std::string summary;
  for (int32_t refNo : {kRegionsNo, kConceptsNo, kFranchisesNo, kRestaurantsRefNo, kCashGroupsRefNo}) {
    int32_t count = 0;
    for (TReferentItem* t : targets) count += t->GetCollection() && t->GetCollection()->GetRefID() == refNo;
    if (count == 0) continue;
    if (!summary.empty()) summary += ", ";
    summary += Format("%s: %d", {PluralName(refNo), count});
  }
  return summary;
}

namespace {

void CollectTargets(TSyncMenuDataItem* entry, std::vector<TReferentItem*>& targets, std::set<TReferentItem*>& seen) {
  if (!entry->IsAllEntry())
    if (TReferentItem* t = entry->GetTarget(); t && IsItemUsable(t) && seen.insert(t).second) targets.push_back(t);
  for (TSyncCollItemBase* child : entry->Children)
    if (auto* e = ObjectAs<TSyncMenuDataItem>(static_cast<TObject*>(child))) CollectTargets(e, targets, seen);
}

}  // namespace

bool SwitchSyncFlag(TSyncModeDataItem* flag, bool allow) {
  TSyncMenuDataItem* owner = flag ? flag->Owner : nullptr;
  if (!owner) return false;
  if (owner->FRefNo == kCashGroupsRefNo) {
    auto* group = ObjectAs<TCashGroup>(static_cast<TObject*>(owner->GetTarget()));
    if (!group) return false;
    group->BeginEdit();
    ScopeFail cancel([group] { group->Cancel(); });
    // The group's own setter, so the paired flag follows.
    group->SetSyncFlag(flag->FlagIndex, allow);
    group->Post();
    return true;
  }
  TSyncMenuDataItem* scope = owner->Owner;
  if (!scope) return false;
  std::vector<TReferentItem*> targets;
  std::set<TReferentItem*> seen;
  CollectTargets(scope, targets, seen);
  const std::string question = Format(Translate(allow ? "Allow \"%s\" for %s (%s)?" : "Deny \"%s\" for %s (%s)?"),
                                      {GetEnumCaption(TypeInfo_TSyncStatesFlag(), flag->FlagIndex),
                                       scope->GetCaption(false), SyncScopeSummary(targets)});
  if (!ConfirmYesNoHook(question)) return false;
  std::vector<TReferentItem*> groups;
  for (TReferentItem* t : targets)
    if (t->GetCollection() && t->GetCollection()->GetRefID() == kCashGroupsRefNo) groups.push_back(t);
  if (groups.empty()) return false;
  std::string list;
  for (TReferentItem* g : groups) list += (list.empty() ? "" : ",") + std::to_string(g->GetIdent());
  const std::string command =
      "flag=" + std::to_string(int(flag->FlagIndex)) + "\r\ndata=" + (allow ? "True" : "False") + "\r\nlist=" + list;
  SetServerCustProp(groups.front(), "setSyncFlagValue", command, EffectiveShortTimeout());
  return true;
}

}  // namespace vq
