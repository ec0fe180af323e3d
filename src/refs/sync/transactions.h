// Reference transactions on the editing station: while a transaction is open
// every write, delete and priority move of a server-synchronised item is
// recorded as an action (TActionItem in a TActionCollection), merged with the
// item's earlier actions as it comes. The one transaction manager of the
// process (TRefTransactionManager, owned by the reference registry) commits
// the list through the synchroniser in one call, post-processes the items
// and rolls them back after a failure. Used from the editing task only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/data/sortcollection.h"
#include "refs/streams/imagecopy.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TRefSynchronizer;

VQ_ENUM(TOperationType, otAny, otNone, otRefWriteRecord, otRefDeleteRecord, otReserved1, otReserved2,
        otMoveBeforePriorityItem, otRefLocalDeleteRecord, otXMLImportItem);
// The value's name, its number for a value out of range.
std::string OperationTypeName(TOperationType operation);

// One recorded change. The published properties travel in the object stream.
class TActionItem : public TIdentItem {
  VQ_OBJECT(TActionItem, TIdentItem)

 public:
  TActionItem() = default;
  int32_t GetIdent() const override { return Ident; }
  void Create(int32_t ident) override { Ident = ident; }
  // Empty unless set.
  virtual std::string GetDescription() const { return Description; }
  // The item of ItemIdent in collection or, when none is given, in the
  // collection named ColName (waiting for its load, raising when unknown).
  // A given collection of another name is an assertion failure.
  TReferentItem* GetItem(TReferentCollection* collection = nullptr);
  // The server takes the item's data from the action (always true here).
  virtual bool ReadsItemData() const { return true; }
  // Copies the travelling fields and New.
  void CopyFrom(const TActionItem& other);

  // Declared in the order a server commit reads them: the fields of its
  // check and its apply first, the undo image next, so that a commit of many
  // actions fetches fewer cache lines per action. The published ones
  // (registered below the class) travel in the object stream; the others
  // are not sent.
  std::string ColName;
  TOperationType Operation = otNone;
  // The action's key: its order number in the list. Change it only while
  // the action is outside a collection.
  int32_t Ident = 0;
  int32_t ItemIdent = 0;
  bool AutoUnlock = false;
  bool NeedUnlock = false;
  bool NeedBeLocked = false;
  // Not sent: the item did not exist on the server before this transaction.
  bool New = false;
  // Not sent: moved to the end once; the commit put the item in RPC mode.
  bool Moved = false;
  bool Marked = false;
  // Not sent: the item the server's check found for a write, and the
  // collection's items stamp then; it stands for a look-up while the stamp
  // holds.
  TReferentItem* CheckedItem = nullptr;
  uint64_t CheckedStamp = 0;
  // A write: the item in net form (filled at commit); a move: the target
  // ident in decimal.
  std::string Parameter;
  // A write of a stored item: the collection's version when its edit began,
  // so the server can refuse it over a change the writer never saw; 0:
  // unknown.
  int64_t ReadVersion = 0;
  // Not sent: the server's undo image of the item (or, for a move, its old
  // place); empty while RollbackCopy keeps it.
  std::string RollbackInfo;
  // Not sent: the undo image of a written or deleted item as its values,
  // kept where they alone make its stream (TNetWriter::CopyImage).
  TNetImageCopy RollbackCopy;
  // The undo image in net form, made from RollbackCopy at the first call.
  const std::string& RollbackImage();
  std::string DomainDataClass;
  // Not sent.
  std::string Description;
};

// Actions in order of their Ident, duplicates ignored.
class TActionCollection : public TSortCollection {
  VQ_OBJECT(TActionCollection, TSortCollection)

 public:
  TActionCollection();
  ~TActionCollection() override;
  // 1 for the first action of an empty list, then counting on.
  int32_t NextIdent();
  // The action at index, null outside 0..Count-1.
  TActionItem* At(int32_t index) const;
  // The first action of the item in colName (or in the collection of the
  // item's synchroniser); null for a null item or an empty list.
  TActionItem* FindAction(TReferentItem* item, const std::string& colName);
  // Appends copies of other's actions under their own idents.
  void CopyFrom(const TActionCollection& other);
  // Takes the action out of the list and frees it.
  void Remove(TActionItem* action);
  // Moves other's actions behind this list's, in their order, under new idents.
  void TakeOver(TActionCollection& other);

 private:
  int32_t counter_ = 1;
};

class TRefTransactionManager : public TObject {
  VQ_OBJECT(TRefTransactionManager, TObject)

 public:
  TRefTransactionManager();
  ~TRefTransactionManager() override;

  // Only items of server-synchronised collections, all with synchronisers
  // of one kind (EBaseReferentException "Not supported synchronizer type in
  // transaction manager" otherwise); the first item of an empty list fixes
  // Synchronizer.
  virtual bool AcceptItem(TReferentItem* item);
  // false: writes are merged and serialised late, at commit.
  virtual bool KeepsEveryAction() const { return false; }
  // The New flag of the item's action; false without one.
  virtual bool IsNewItemAction(TReferentItem* item);

  // Records an action while Active and not rolling back. A write replaces
  // the item's earlier writes (all its actions when the item is new); a
  // delete removes all the item's actions and records nothing for an item
  // new in this transaction (false). Other kinds are appended.
  bool AddAction(TReferentItem* item, TOperationType operation, const std::string& parameter = {});
  // Takes out the item's actions of that kind (otAny: all), except local
  // deletes, which stay. When it took any, Active then tells whether
  // actions remain; taking none changes nothing.
  void RemoveActions(TReferentItem* item, const std::string& colName, TOperationType operation);
  // Moves the item's action behind all others, once per action.
  void MoveActionToEnd(TReferentItem* item, const std::string& colName);
  // Drops writes of vanished items, serialises the others, and sends the
  // list in one synchroniser call (none for an empty list). A failure keeps
  // the actions for Rollback, stores LastError and raises again. Actions
  // recorded while the server answers belong to the next transaction: the
  // commit neither sends nor drops them, and leaves that transaction open.
  bool Commit();
  // Undoes the pending actions, last first, and empties the list. true.
  bool Rollback();

  bool Active = false;
  // Counts the openings of a transaction: a commit tells by it whether the
  // next transaction began while the server answered.
  uint64_t Opened = 0;
  std::unique_ptr<TActionCollection> Actions;
  TRefSynchronizer* Synchronizer = nullptr;
  bool RollingBack = false;
  std::string LastError;

 private:
  void Prepare();
  void PostProcess(TActionCollection& batch, bool success);
  // A failed batch goes back ahead of the actions recorded meanwhile, for Rollback.
  void GiveBack(std::unique_ptr<TActionCollection> batch, TRefSynchronizer* synchronizer);
};

// The registry's manager, made on first use; null when the reference
// manager is not started. Each module function below does nothing (or
// answers false) then.
TRefTransactionManager* GetRefTransactionManagerObject();
bool IsRefTransactionActive();
// Clearing also frees every pending action.
void SetRefTransactionActive(bool active);
bool IsRefTransactionRollingBack();
void SetActionLockFlags(TReferentItem* item, bool autoUnlock, bool needBeLocked);
bool HasActionsForCollection(TReferentCollection* collection);

}  // namespace vq
