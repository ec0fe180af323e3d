// Priority collections: besides the ident order of every reference
// collection, an order by an integer priority property of the items,
// optionally grouped by a parent property, that users set by dragging items
// before one another. Gives every new item a priority, navigates within a
// group and moves an item before another, pushing followers to make room.
// All operations run on the thread that owns the collection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/values/stdtypes.h"
#include "refs/items/classif.h"

namespace vq {

class TCustomPriorityCollection;

VQ_DECLARE_EXCEPTION(EPriorityColError, tInterfacedException);

// The priority order: items sorted by a short byte key (their secondary key
// for order type -1 when they have one; else, with a parent property, the
// parent ident's 4 bytes least significant first and then S(priority);
// else S(priority)). Keys are computed from the items' current values.
class TPriorityOrder {
 public:
  // A null collection fails the assertion.
  explicit TPriorityOrder(TCustomPriorityCollection* collection);

  std::string GetItemKey(TReferentItem* item) const;
  // Byte-wise comparison of the keys; an empty key without a priority
  // property raises EPriorityColError "Order type %d for collection '%s'
  // not implemented.".
  int Compare(TReferentItem* a, TReferentItem* b) const;
  bool AcceptsItem(TReferentItem*) const { return true; }

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TReferentItem* At(int32_t index) const { return index >= 0 && index < Count() ? Items[size_t(index)] : nullptr; }
  // Lower-bound position of key; true when the item there has that key.
  bool SearchKey(const std::string& key, int32_t& index) const;
  // Linear search for the item itself, -1 when absent.
  int32_t IndexOf(const TReferentItem* item) const;

  std::vector<TReferentItem*> Items;

 private:
  TCustomPriorityCollection* collection_;
};

class IPriorityCollection : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{CC28DFA5-74CA-463E-BC45-EA2F5DACC327}");
  // Clears list and adds the group's items in priority order.
  virtual void GetGroupItems(int32_t parentIdent, IReferentItemsList* list) = 0;

 protected:
  ~IPriorityCollection() = default;
};

class TCustomPriorityCollection : public TClassifier, public IPriorityCollection {
  VQ_OBJECT(TCustomPriorityCollection, TClassifier)

 public:
  TCustomPriorityCollection() = default;
  TCustomPriorityCollection(TClass itemClass, int32_t capacity, int32_t delta)
      : TClassifier(itemClass, capacity, delta) {}

  // --- hooks for the domain's priority collections
  // Before a move, with the span of items whose places change.
  virtual void PriorityMoving(TReferentItem* item, TReferentItem* first, TReferentItem* last) {}
  // Before the item is taken out of the order.
  virtual void BeforePriorityMove(TReferentItem* item, TReferentItem* target) {}
  // Whether GetNextItem/GetPrevItem may stop at the item.
  virtual bool IsNavigable(TReferentItem* item) { return true; }
  // The item property that groups the order; none here.
  virtual std::string ItemParentFieldName() const { return {}; }
  virtual std::string PriorityProperty() const { return "Priority"; }

  // The published properties the two names give (looked up on first use
  // after the item class is set), or null.
  const TPropInfo* GetPriorityPropInfo();
  const TPropInfo* GetParentPropInfoOfOrder();
  TPriorityOrder& GetOrder() { return Order; }

  // --- queries
  // The largest priority of all items, never below 0; 0 without property.
  int32_t MaxPriority();
  // The priority at a position; 0 for an empty order or a position before
  // the start; MaxPriority + 10 at or beyond the end.
  int32_t PriorityAt(int32_t position);
  // -1 for nil or an item not in the order; a new item not in the order
  // counts as standing at count - 1.
  int32_t IndexInOrder(TReferentItem* item);
  // Both given and equal keys once their priority parts are S(0).
  bool SameGroup(TReferentItem* a, TReferentItem* b);
  // The next (previous) navigable item of the same group, or null.
  TReferentItem* GetNextItem(TReferentItem* item);
  TReferentItem* GetPrevItem(TReferentItem* item);
  int32_t GetNextIdent(TReferentItem* item);
  int32_t GetPrevIdent(TReferentItem* item);
  // Positions of the group's first and last item; first > last: empty.
  // EAssertionFailed without an integer parent property.
  void GroupRange(int32_t parentIdent, int32_t& first, int32_t& last);
  void GetGroupItemsList(int32_t parentIdent, std::vector<TReferentItem*>& list);
  void GetGroupItems(int32_t parentIdent, IReferentItemsList* list) override;

  // --- changes
  // Checks the value (737), sets it and, with writeThrough, writes it to
  // the record of a record-based provider. Nothing for nil, without
  // property, for ident 0 or for an item of another collection.
  void SetPriority(TReferentItem* item, int32_t value, bool writeThrough);
  // Values must lie strictly between the bounds of the property's type;
  // otherwise 737 'Priority property "%s", value: %d violates property
  // bounds (%d, %d)' raises.
  void CheckPriorityLimits(const TPropInfo* prop, int32_t value);
  // Places item next to target within the target's group (before it when
  // moving towards the front, after it when moving towards the back; to
  // the end without target), pushing followers when there is no room.
  void MoveBeforeItem(TReferentItem* item, TReferentItem* target, bool notify);
  void InsertIntoOrder(TReferentItem* item);
  void RemoveFromOrder(TReferentItem* item);
  void Reposition(TReferentItem* item);
  // Rebuilds the order from every item; neighbouring equal keys report 400.
  void RebuildOrder();

  // --- moves across stations
  // The move procedure as every station runs it: finds the item and the
  // target (IllegalIdent: none); items of different groups raise 515.
  // local: the procedure runs on the station that asked for it.
  // Between the before- and after-notifications nPriorityOrderChanged
  // (origin 1 for a move another station asked for, 3 after a failed move).
  void ExecuteMoveProc(const std::string& sourceStation, int32_t itemIdent, int32_t targetIdent, bool local);
  // Replication procedure kMoveProc: the item ident, the target ident as 4
  // little-endian bytes (IllegalIdent: to the end of the group).
  void ExecuteReplProc(const std::string& source, int32_t procNo, bool fromEvent, int32_t ident,
                       const std::string& data) override;
  static constexpr int32_t kMoveProc = 1;
  // The data of a move procedure.
  static std::string MoveProcData(int32_t targetIdent);
  // The server's view of a recorded move: the target ident to send, or
  // none when nothing is to be done (no item, or the item already stands
  // right before the target). An item standing before its target is moved
  // before the target's predecessor, which puts it right before the target.
  std::optional<int32_t> ServerMoveTarget(TReferentItem* item, int32_t targetIdent);
  // The rollback information of a move: the ident of the next item, "0" for none.
  std::string GetMoveRollbackInfo(TReferentItem* item);
  // The move as the user asks for it (target null: to the end of the
  // group): recorded as an action inside a transaction, otherwise run as the
  // move procedure. Nothing for a target of another collection.
  void RequestMoveBefore(TReferentItem* item, TReferentItem* target);

  // --- moves inside server transactions (refactions.cpp)
  // A move's image is its old place: GetMoveRollbackInfo.
  void GetRollbackInfo(TActionItem* action, TReferentItem* item, std::string& data) override;
  // A move is applied as the server's view of it (ServerMoveTarget).
  void CommitActionItem(TActionItem* action, const std::string& station) override;
  // Phase 1 of a move puts the item back before its old next item.
  void InternalRollbackActionItem(TActionItem* action, const std::string& station, int phase) override;

  // --- overrides
  // A new item of a loaded collection gets MaxPriority + 10 and its place.
  TIdentItem* CreateItem(int32_t ident) override;
  void AtInsert(int32_t index, void* item) override;
  void AtDelete(int32_t index) override;
  // The order is emptied with the items.
  void FreeAll() override;
  void SetItemClass(TClass itemClass) override;
  // The priority is never copied from one item to another.
  bool CanCopyProperty(const TPropInfo* prop) override;
  // Writes the item's priority through once more.
  void AfterItemWritten(TReferentItem* item) override;
  // The order follows the indexes: rebuilt with them (so a loaded
  // collection stands in priority order), and an item going back into them
  // after an edit takes the place its key now gives.
  void RebuildIndexes() override;
  void AddToIndexes(TReferentItem* item) override;
  // After the base: an inserted item the order lacks goes into it, and an
  // item a tree node took as a child moves to its new group's place (its
  // parent changed without passing through the indexes).
  void NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                   TNotifyChangeType changeType) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TClassifier::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TClassifier::_AddRef(); }
  int32_t _Release() override { return TClassifier::_Release(); }

  bool LimitsKnown = false;
  int32_t LowerBound = 0;
  int32_t UpperBound = 0;

 private:
  int32_t PriorityOf(TReferentItem* item);
  // Makes room after x; answers x's priority afterwards.
  int32_t Push(TReferentItem* x);
  void ResolveProps();
  void ReportDuplicate(TReferentItem* item, TReferentItem* other);

  TPriorityOrder Order{this};
  const TPropInfo* PriorityPropInfo = nullptr;
  const TPropInfo* ParentPropInfo = nullptr;
  bool propsResolved_ = false;
  bool creating_ = false;
};

}  // namespace vq
