// Named classifier items: the base of nearly every domain item. A code and an
// external code that must be valid and unique in their code universe, a
// status that moves between draft, inactive, active and deleted under the
// activation and deactivation checks, unique names on demand, and usability
// through the main parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/model/nameditems.h"

namespace vq {

class TCustomNamedClassifierItem;

// Refusals of status changes.
extern tErrorDescr eDeletePreset;     // 513
extern tErrorDescr eDeactivateInUse;  // 525
extern tErrorDescr eAltNameEmpty;     // 5059
extern tErrorDescr eInactiveLinks;    // 608
extern tErrorDescr eSameActiveName;   // 644
extern tErrorDescr eCircularParent;   // 4103, logged only

// Asked before every status change of an item of a server-synchronised
// collection; may change the new status. Installed by the manager's
// start-up routine; by default it leaves the status as it is.
inline Hook<void(TCustomNamedClassifierItem*, TRecordStatus&)> StationItemsValidatorHook{
    [](TCustomNamedClassifierItem*, TRecordStatus&) {}};

// Whether new children of an item class take codes derived from their
// parent's code. Installed by the manager's start-up routine (the class
// infos' ciParentPowCode); by default no class does.
inline Hook<bool(TClass)> HierarchicalCodeHook{[](TClass) { return false; }};

class TCustomNamedClassifierItem : public TCustomNameOnlyClassifierItem {
  VQ_OBJECT(TCustomNamedClassifierItem, TCustomNameOnlyClassifierItem)

 public:
  using TCustomNameOnlyClassifierItem::TCustomNameOnlyClassifierItem;

  // Stores the name and makes it unique when the collection demands it.
  void SetName(const dynstr040& value) override;
  // Equal values do nothing; otherwise, for an item of a loaded collection
  // that is not being loaded itself, CheckCode first (a collection that is
  // being filled from a stream is not loaded yet).
  virtual void SetCode(int32_t value);
  virtual int32_t GetCode() const { return FCode; }
  virtual void SetExtCode(int32_t value);
  int32_t GetItemCode() override { return GetCode(); }
  void SetItemCode(int32_t value) override { SetCode(value); }

  // Draft, inactive, active or deleted; see the rules in the source.
  virtual void SetStatus(TRecordStatus value);
  TRecordStatus GetStatus() const { return FStatus; }
  // The code checks of Code and ExtCode; with parameter 81 on, 644 for a
  // usable item whose Name an other active item bears.
  virtual void CheckCodeUnique(bool itemDeleted);
  // The station validator, the deactivation checks and the preset lock
  // (513) for items of server-synchronised collections; may change value.
  virtual void CheckStationLinks(TRecordStatus& value);
  // The activation checks: 5059 for an empty AltName while parameter 93
  // is on; 608 naming the link properties whose linked item is missing or
  // not active in itself.
  virtual void RefreshDerived();
  // 525 while active named classifier items refer to this one.
  virtual void ValidateDeactivation();

  // The main parent, null for ident 0, without collection or without
  // ParentRefNo. In the collection numbered ParentRefNo itself the parent
  // comes from the classifier's parent property; elsewhere from the child
  // helper that links the item's collection under that classifier. An item
  // that is its own parent is logged once (4103) and answered as it is.
  virtual TCustomNamedClassifierItem* GetMainParent();
  int32_t GetMainParentIdent();
  // The hierarchy part of IsUsable: the main parent is usable; with parents
  // in the item's own classifier the root counts as usable, under another
  // classifier the root never does.
  virtual bool IsEffectivelyActive();
  // Not usable, with the hierarchy check suppressed meanwhile: only the
  // linked item's own status counts.
  virtual bool IsLinkUnusable(TCustomNamedClassifierItem* linked);
  // The fixed number of the collection of main parents; 0: none.
  static int32_t ParentRefNo() { return 0; }
  virtual int32_t GetParentRefNo() const { return ParentRefNo(); }
  // The class publishes Status.
  bool IsStatusStored() const;

  // Active and, with main parents, an usable parent.
  bool IsUsable() override;
  bool GetActiveHierarchy() { return IsUsable(); }
  bool IsDeleted() override { return FStatus == rsDeleted; }
  bool IsActive(int32_t) override { return FStatus != rsDeleted; }
  // The name-only checks, then the code checks of a new item, then the
  // activation checks of an active item or the deactivation checks.
  void Validate() override;
  // OvalisPreset is never copied (the target gets pmNone). While the
  // collection pastes: Status is not copied (draft), nor are Code and
  // ExtCode, which take the next free code preferring the ident unless the
  // server fills them in as required properties.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // "Code=?" and "ExtCode=?" for the published ones.
  void FillRequiredProps(TStrings& list) override;
  // Fills the "?" of Code and ExtCode entries with reserved codes.
  void ValidateProps(int32_t refNo, TStrings& list) override;
  // A new item entering edit state takes the next free Code from its
  // current one and the next free ExtCode from its ident.
  void SetEditState(bool editing) override;
  // A new child placed under this node (not while it is loaded) is
  // renumbered: from this node's code when its class takes hierarchical
  // codes and this node's collection holds its main parents, else the next
  // free code preferring its own. The child is edited for the change when
  // it is not already.
  void AfterAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin) override;
  // A copy of this item with copies of the given children under it, in one
  // step that leaves nothing behind when it fails (CopyItemWithChildren).
  // Classes whose children point at one another redirect them to the copies.
  virtual TCustomNamedClassifierItem* CopyWithChildren(const std::vector<TReferentItem*>& children);

  // Makes Name unique in the collection: only for a new item in edit state
  // of a loaded collection that is usable or when onlyUsable is clear.
  void MakeNameUnique(bool onlyUsable);

  int32_t FCode = 0;
  int32_t FExtCode = 0;
  TRecordStatus FStatus = rsDraft;

 protected:
  bool suppressHierarchy_ = false;
};

class TNamedClassifierItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TNamedClassifierItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
};

// Marks a collection as pasting items for its lifetime (nestable); copying
// properties then follows the paste rules.
class TPasteScope {
 public:
  explicit TPasteScope(TReferentCollection* collection);
  ~TPasteScope();
  TPasteScope(const TPasteScope&) = delete;
  TPasteScope& operator=(const TPasteScope&) = delete;
  static bool IsPasting(const TReferentCollection* collection);

 private:
  TReferentCollection* collection_;
};

// The collection's name-unique test: true when the collection does not
// demand unique names (NamesUniqueHook) or no other active named item of it
// bears name (without case).
bool IsNameUniqueIn(TReferentCollection* collection, TReferentItem* item, const std::string& name);

}  // namespace vq
