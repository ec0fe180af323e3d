// The base of everything that stands on a guest's check: the drawable item
// with its display state, the holder and the owning list of items, the check
// item with its identities and the check-item list with its lookups. The
// concrete kinds (sessions, dishes, payments ...) derive from these.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/data/sortcollection.h"
#include "core/values/stdtypes.h"
#include "domain/meta/stationenums.h"
#include "refs/items/referent.h"
#include "rtl/classes.h"

namespace vq {

class TDrawItemList;
class TCheckItemList;
class TOrderSession;
class TOrderSessions;
class ICashStationState;
class TCheckItemCompanion;
class ICheckItem;
class TCheckItemListIntf;

// A drawable item: a state, a display number and the child lists that state
// changes and the modified mark walk over (registered, not owned).
class TDrawItem : public TIntegerID {
  VQ_OBJECT(TDrawItem, TIntegerID)

 public:
  TDrawItem() = default;

  TDrawItemState GetState() const { return FState; }
  // Stores the state without the rule that keeps a closed state from going down.
  void PutState(TDrawItemState value) { FState = value; }
  // Moves to newState unless CanSetState refuses; with recursive, every item
  // of the registered child lists follows, in registration and list order.
  virtual void SetState(TDrawItemState newState, bool recursive);
  bool GetPartClosed() const { return IsInState(disPartClosed); }

  bool IsInState(TDrawItemState s) const { return FState == s; }
  // State := s when value, else disOpened (a plain store).
  void SetInState(TDrawItemState s, bool value) { FState = value ? s : disOpened; }
  // False exactly when the state is above disFixed and s is below it.
  bool CanSetState(TDrawItemState s) const { return !(FState > disFixed && s < FState); }
  bool IsOpenedOrFixed() const { return FState == disOpened || FState == disFixed; }
  bool IsClosedState() const { return FState == disPartClosed || FState == disClosed; }

  // The child lists of the item, in the order the kind registered them.
  const std::vector<TDrawItemList*>& SubLists() const { return FSubLists; }
  void RegisterSubList(TDrawItemList* list) { FSubLists.push_back(list); }

  // Set at creation; kinds set it again when data the item shows changed.
  bool Changed = true;
  // Where a check view last painted the item.
  int32_t PaintLeft = 0, PaintTop = 0, PaintRight = 0, PaintBottom = 0;
  int32_t FNumber = 0;

 protected:
  TDrawItemState FState = disOpened;

 private:
  std::vector<TDrawItemList*> FSubLists;
};

// The holder of one item inside a list: ObjClass names the held item's
// class, Obj is the item, which the holder owns.
class TCont : public TCollectionItem {
  VQ_OBJECT(TCont, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  ~TCont() override;

  std::string GetObjClass() const;
  // Frees the held item and creates an empty one of the named class. Only the
  // registered check classes and their descendants can be created; any other
  // name raises EClassNotFound "Class %s not found".
  void SetObjClass(const std::string& name);
  TDrawItem* GetObj() const { return FObj; }
  // Takes ownership of item (the previous one is not freed).
  void PutObj(TDrawItem* item) { FObj = item; }
  // Hands the item to the caller; the holder is then empty.
  TDrawItem* TakeObj();
  void Assign(TPersistent* source) override;

 private:
  TDrawItem* FObj = nullptr;
};

// An owning list of drawable items in list order. Positions are 0-based.
class TDrawItemList : public TIdentItem {
  VQ_OBJECT(TDrawItemList, TIdentItem)

 public:
  TDrawItemList();
  ~TDrawItemList() override;

  int32_t GetIdent() const override { return 0; }
  TCollection* GetColl() const { return FColl.get(); }

  // Kind 0: item added; 1: item removed or about to be; 2: all cleared or
  // detached (item null). Empty in the base.
  enum TChangeKind : int32_t { ckAdded = 0, ckRemoved = 1, ckCleared = 2 };
  virtual void OnChange(TChangeKind kind, TDrawItem* item) {}

  // 0 and null items while a Clear runs.
  int32_t Count() const { return FClearLock > 0 ? 0 : FColl->Count(); }
  TDrawItem* Items(int32_t index) const { return FClearLock > 0 ? nullptr : Holder(index)->GetObj(); }
  // Replaces the held pointer; the old item is neither freed nor notified.
  void SetItem(int32_t index, TDrawItem* item);
  int32_t IndexOf(const TDrawItem* item) const;
  // Appends (the list takes ownership) and notifies ckAdded.
  virtual TDrawItem* Add(TDrawItem* item);
  // Appends without notification; kinds override it to keep an order.
  virtual TDrawItem* AddItem(TDrawItem* item);
  // Frees every item.
  virtual void Clear();
  // Notifies ckRemoved, then removes the entry and frees its item.
  void Delete(int32_t index);
  void Remove(TDrawItem* item);
  // Takes the item out unfreed (the caller owns it); nothing when absent.
  void Extract(TDrawItem* item);
  // Hands every item back unfreed after one ckCleared notice.
  void DetachAll();

 private:
  TCont* Holder(int32_t index) const { return static_cast<TCont*>(FColl->Items(index)); }
  std::unique_ptr<TCollection> FColl;
  int32_t FClearLock = 0;
};

// A check item: identities, creator and author, tags and its session.
class TCheckItem : public TDrawItem {
  VQ_OBJECT(TCheckItem, TDrawItem)

 public:
  // A fresh GUID, as every new item gets one.
  TCheckItem();
  ~TCheckItem() override;
  // Hands the item's UNI back to the generator of its check (Free calls it).
  void BeforeDestruction() override;

  int32_t Sifr = 0;
  int32_t iCreator = 0;
  int32_t iAuthor = 0;
  int32_t iCreatorRole = 0;
  int32_t iAuthorRole = 0;
  int32_t Tag = 0;
  int32_t PackTag = 0;
  int32_t SortOrder = 0;
  std::string StrTag;
  // Free for scripts: they read and write these directly; the program
  // neither stores nor copies them.
  int32_t UserTag[4] = {};

  int32_t GetUNI() const { return FUNI; }
  // A changed value of an item bound to a check first hands the old one back
  // to the check's generator.
  void SetUNI(int32_t value);
  // A new number from the generator of the item's check. Raises 2206 without
  // a session and 2207 when the session is not in a check.
  void AssignNewUNI();

  std::string GetGuidString() const { return FGuidString; }
  virtual void SetGuidString(const std::string& value) { FGuidString = value; }

  bool GetModified() const { return FModified; }
  // Clearing also clears every item of the child lists, recursively.
  void SetModified(bool value);

  // The number of the reference collection Sifr points into; 0 in the base.
  virtual int32_t GetRefColNum() const { return 0; }
  // The kind name under which a tabular store keeps the class; empty here.
  static std::string GetCollectionName() { return {}; }
  // The reference item: Sifr in collection RefColNum, looked up (waiting
  // for the load, raising when missing; EInvalidCast for an item without
  // names) and kept until Sifr changes; null for Sifr or RefColNum 0.
  TReferentItem* GetRefItem() const;
  // The code of the reference item, 0 without one.
  virtual int32_t GetCode() const;
  // The reference item's name in the asked data language, else in the
  // other; without a reference item the kind's translated fixed text.
  virtual std::string GetItemName(bool alternative) const;
  // In the alternative data language while that is active.
  std::string GetName() const;
  // Assign forgets the kept reference item.
  void Assign(TPersistent* source) override;

  TOrderSession* GetSession() const { return FSession; }
  virtual void SetSession(TOrderSession* session) { FSession = session; }
  // The check the item is bound to: its session's root, null when unbound.
  virtual TOrderSessions* GetRoot() const;
  // Binding to a check; kinds resolve the links they store as UNIs here.
  virtual void SessionLoaded(TOrderSessions* root) {}
  // State is disOpened to disPartClosed.
  virtual bool CanEdit() const;
  // An opened item of a session with a reference item (not in an inverted
  // order) reports to the check-error hook: 2303 for an unusable reference
  // item, 3147 outside the session's trade group, 3148 off sale and 3149
  // without the right its creator needs.
  virtual void CheckErrors(ICashStationState& state, bool recursive);
  // The fixed text a kind is named by without a reference item (translated).
  virtual std::string GetKindText() const { return {}; }
  // Whether a loaded check gives the item the state of its session (as a
  // line) or of its line (as a sub-item); kinds that keep their own say no.
  virtual bool TakesRestoredState() const { return true; }

  // Empty without a Seat property or seat 0; the Mnemonic of that guest
  // when the session's order has a visit with that many guests; else the
  // seat number.
  std::string GetSeatName() const;

  // A published property as a 64-bit value: integers sign-extended, a
  // TDateTime in milliseconds, other ordinals by their ordinal; a name that
  // is no property goes to GetSpecialValue; any failure answers def.
  int64_t GetValue(std::string_view name, int64_t def);
  // The fall-back of GetValue; the base answers def.
  virtual int64_t GetSpecialValue(std::string_view name, int64_t def) { return def; }

  // All published properties in the net object stream.
  std::string SaveToString();
  void LoadFromString(const std::string& text);

  // The check-item interface other modules reach the item through (owned;
  // kinds with an interface of their own answer that).
  ICheckItem* GetIntf();

 protected:
  int32_t FUNI = 0;
  std::string FGuidString;
  bool FModified = false;
  TOrderSession* FSession = nullptr;

 private:
  // The reference item found last, good while no referent item was freed
  // since (a sample check outlives a reload of its collections).
  mutable TReferentItem* FRefItem = nullptr;
  mutable uint64_t FRefItemFreed = 0;
  std::unique_ptr<TCheckItemCompanion> FIntf;
};

// A list of check items, bound to the root of its check by SessionLoaded.
class TCheckItemList : public TDrawItemList {
  VQ_OBJECT(TCheckItemList, TDrawItemList)

 public:
  TCheckItemList();
  ~TCheckItemList() override;

  TOrderSessions* GetRoot() const { return FRoot; }
  // Gives the list its root without binding its items.
  void SetRootOnly(TOrderSessions* root) { FRoot = root; }
  // Binds every item present at the start (raising 2027 for a foreign
  // exception of an item).
  virtual void SessionLoaded(TOrderSessions* root);
  // An added item must be a check item; with a root it is bound at once.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  // With recursive, every item's checks; nothing otherwise.
  virtual void CheckErrors(ICashStationState& state, bool recursive);

  TCheckItem* CheckItem(int32_t index) const;
  // Null for 0; else the first item with that UNI, in list order.
  virtual TCheckItem* FindByUNI(int32_t uni) const;
  virtual TCheckItem* FindByUNIAndClass(int32_t uni, TClass cls) const;
  // Null for an empty text; the first item whose GUID equals guid (compared
  // upper-case) when it is of cls, else null.
  virtual TCheckItem* FindByGUID(const std::string& guid, TClass cls) const;

  // The list in the net object stream; loading clears it first and leaves
  // the list empty when the text cannot be read.
  std::string SaveToString();
  void LoadFromString(const std::string& text);

  // The check-item-list interface of the list (owned).
  TCheckItemListIntf* GetIntf();

 protected:
  // After a successful LoadFromString; the root binds its check here.
  virtual void AfterLoad() {}

  TOrderSessions* FRoot = nullptr;

 private:
  std::unique_ptr<TCheckItemListIntf> FIntf;
};

// Runs item->SessionLoaded(root); a reported program error is logged as 2028
// and goes on, any other exception is raised as 2027 in its place.
void BindCheckItem(TCheckItem* item, TOrderSessions* root);

// Calls callback for each item of list in order and, when recursive, walks
// every published check-item list property of each item, in property order.
template <class F>
void ForEachCheckItem(TCheckItemList* list, F&& callback, bool recursive);
void ForEachCheckItemImpl(TCheckItemList* list, void (*fn)(void*, TCheckItemList*, TCheckItem*), void* ctx,
                          bool recursive);
template <class F>
void ForEachCheckItem(TCheckItemList* list, F&& callback, bool recursive) {
  ForEachCheckItemImpl(
      list, [](void* ctx, TCheckItemList* l, TCheckItem* item) { (*static_cast<F*>(ctx))(l, item); }, &callback,
      recursive);
}

// The classes a stored check may name. Registering also registers the class
// with the class registry and as nested in the net stream.
void RegisterCheckClass(TClass cls);
// The registered check class of that name or a registered descendant of one;
// any other name raises EClassNotFound "Class %s not found".
TClass FindCheckClass(std::string_view name);
// Registers the classes of this library; called once at start-up (idempotent).
void RegisterCheckItemClasses();

// The address of the object with that GUID. No object of this station has
// one, so the answer is always empty; orders and receipts ask through it.
std::string GetURLByGUID(const std::string& guid);

}  // namespace vq
