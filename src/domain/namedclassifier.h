// Named classifier items: the base of nearly every domain item. A code and an
// external code that must be valid and unique in their code universe, a
// status that moves between draft, inactive, active and deleted under the
// activation and deactivation checks, unique names on demand, and usability
// through the main parent.
#pragma once

#include <cstdint>
#include <string>

#include "domain/nameditems.h"

namespace vq {

class TCustomNamedClassifierItem;

// Refusals of status changes.
extern tErrorDescr eDeletePreset;       // 513
extern tErrorDescr eDeactivateInUse;    // 525

// Asked before every status change of an item of a server-synchronised
// collection; may change the new status. Installed by the manager's
// start-up routine; by default it leaves the status as it is.
inline Hook<void(TCustomNamedClassifierItem*, TRecordStatus&)> StationItemsValidatorHook{
    [](TCustomNamedClassifierItem*, TRecordStatus&) {}};

// Lock flags of a preset item for the logged-in user (10 hex: may not be
// deleted or deactivated). Filled by the access checks' start-up routine.
inline Hook<uint8_t(TObject*)> PresetLockFlagsHook{[](TObject*) -> uint8_t { return 0; }};

class TCustomNamedClassifierItem : public TCustomNameOnlyClassifierItem {
  VQ_OBJECT(TCustomNamedClassifierItem, TCustomNameOnlyClassifierItem)

 public:
  using TCustomNameOnlyClassifierItem::TCustomNameOnlyClassifierItem;

  // Stores the name and makes it unique when the collection demands it.
  void SetName(const dynstr040& value) override;
  // Equal values do nothing; otherwise, unless loading, CheckCode first.
  virtual void SetCode(int32_t value);
  virtual int32_t GetCode() const { return FCode; }
  virtual void SetExtCode(int32_t value);
  int32_t GetItemCode() override { return GetCode(); }
  void SetItemCode(int32_t value) override { SetCode(value); }

  // Draft, inactive, active or deleted; see the rules in the source.
  virtual void SetStatus(TRecordStatus value);
  TRecordStatus GetStatus() const { return FStatus; }
  // The code checks of Code and ExtCode.
  virtual void CheckCodeUnique(bool itemDeleted);
  // The station validator, the deactivation checks and the preset lock
  // (513) for items of server-synchronised collections; may change value.
  virtual void CheckStationLinks(TRecordStatus& value);
  // The activation checks of an item that is already stored.
  virtual void RefreshDerived() {}
  // 525 while active named classifier items refer to this one.
  virtual void ValidateDeactivation();

  // The main parent, null when there is none. Main parents live in the
  // collection numbered ParentRefNo; they are reached through classifier
  // trees, which descendants bring in.
  virtual TCustomNamedClassifierItem* GetMainParent() { return nullptr; }
  int32_t GetMainParentIdent();
  // True when the main parent is usable (the hierarchy part of IsUsable).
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
  // The name-only checks, then the code checks of a new or changed item.
  void Validate() override;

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

// The collection's name-unique test: true when the collection does not
// demand unique names (NamesUniqueHook) or no other active named item of it
// bears name (without case).
bool IsNameUniqueIn(TReferentCollection* collection, TReferentItem* item, const std::string& name);

}  // namespace vq
