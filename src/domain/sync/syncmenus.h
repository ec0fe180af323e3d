// The synchronisation menu data: a tree of scopes (all restaurants, regions,
// concepts, franchises, restaurants, cash groups) with, under each
// qualifying scope, the five flags managers switch for all its cash groups at
// once. The tree is built lazily; flag states are computed on every read.
// The menu binding that shows the tree belongs to the shell. GUI task only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/periphery/scripts.h"
#include "domain/stations/stations.h"
#include "rtl/hook.h"

namespace vq {

class TSyncMenuDataItem;
class TSyncModeDataColl;

VQ_ENUM(TListSyncFlagStat, sfNone, sfFull, sfPart);

// An entry of the tree: a link to its target with the entry it was created
// under and whether the menu shows a separator before it.
class TSyncCollItemBase : public TAnyItemLink {
  VQ_OBJECT(TSyncCollItemBase, TAnyItemLink)

 public:
  using TAnyItemLink::TAnyItemLink;
  TSyncMenuDataItem* Owner = nullptr;
  bool BeginGroup = false;
};

// A scope entry.
class TSyncMenuDataItem : public TSyncCollItemBase {
  VQ_OBJECT(TSyncMenuDataItem, TSyncCollItemBase)

 public:
  using TSyncCollItemBase::TSyncCollItemBase;
  // Its target is the restaurants' root: it stands for the whole scope above.
  bool IsAllEntry() const;
  // See the captions of the tree in the source.
  std::string GetCaption(bool alternative) override;
  // The entry that stands for everything beside it: its first child entry.
  TSyncMenuDataItem* GetAllEntry() const;
  bool Expanded = false;
  // Scope and flag entries created under this one, in order.
  std::vector<TSyncCollItemBase*> Children;
};

// A flag entry (leaf).
class TSyncModeDataItem : public TSyncCollItemBase {
  VQ_OBJECT(TSyncModeDataItem, TSyncCollItemBase)

 public:
  using TSyncCollItemBase::TSyncCollItemBase;
  // The translated menu caption of the flag.
  std::string GetCaption(bool alternative) override;
  // Of a cash group's flag: whether it is set; of an all entry's flag: none,
  // all (sfFull) or some (sfPart) of the flags beside it, a partial one
  // counting as some; otherwise raises "Unable to find sync flag data".
  TListSyncFlagStat GetsyncFlagsValue();
  void SetsyncFlagsValue(TListSyncFlagStat) {}
  TSyncStatesFlag FlagIndex = ssfSyncReferences;
};

class TSyncModeDataColl : public TAnyItemLinks {
  VQ_OBJECT(TSyncModeDataColl, TAnyItemLinks)

 public:
  TSyncModeDataColl();
};

// The tree: its root (ident 0) and the scope entries; the flag entries live
// in its leaf collection.
class TSyncMenuDataColl : public TAnyItemLinks {
  VQ_OBJECT(TSyncMenuDataColl, TAnyItemLinks)

 public:
  TSyncMenuDataColl();
  ~TSyncMenuDataColl() override;
  TSyncMenuDataItem* GetRootEntry();
  // The root's entry for the class info of collection refNo; null when none.
  TSyncMenuDataItem* GetScopeRoot(int32_t refNo);
  TSyncModeDataColl* GetModes() const { return modes_.get(); }
  // A new scope entry (target refNo/ident) under owner.
  TSyncMenuDataItem* AddEntry(TSyncMenuDataItem* owner, int32_t refNo, int32_t ident, bool beginGroup);
  TSyncModeDataItem* AddFlag(TSyncMenuDataItem* owner, TSyncStatesFlag flag, bool beginGroup);

 private:
  std::unique_ptr<TSyncModeDataColl> modes_;
  int32_t nextIdent_ = 1;
};

class TBuildSyncMenu {
 public:
  TBuildSyncMenu() = delete;
  // One root entry per class info of restaurants, regions, franchises and
  // concepts, in this order.
  static void BuildRoots(TSyncMenuDataColl* tree);
  // Once per entry: the flag entries of an all entry or a cash group, else
  // the members of the scope, headed by an all entry.
  static void ExpandEntry(TSyncMenuDataColl* tree, TSyncMenuDataItem* entry);
};

// Switching a flag for its scope (Allow: value true). A cash group's flag
// is set on the group (edited and posted). For an all entry's flag the
// usable targets of the scope built so far are collected, the user is asked
// "Allow/Deny \"flag\" for scope (summary)?", and on Yes the flag, the value
// and the collected cash groups go to the server as "setSyncFlagValue" of
// the first of them. Answers whether anything was sent or set.
bool SwitchSyncFlag(TSyncModeDataItem* flag, bool allow);
// The "%s: %d" summary of the collected targets by kind, joined by ", ".
std::string SyncScopeSummary(const std::vector<TReferentItem*>& targets);

}  // namespace vq
