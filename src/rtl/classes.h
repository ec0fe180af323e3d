// The persistent, component and collection classes of the class library:
// TPersistent (Assign, DefineProperties with a filer), the abstract TFiler
// that the object streams implement, TComponent (owner, owned components,
// Name, loading state, notifications), TCollection and TCollectionItem, and
// the interfaced base classes. The object streams, XML and SQL layers and the
// designers build on these.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {

class TReader;
class TWriter;
class TCollection;

// A component name that is not an identifier or is taken in its owner.
VQ_DECLARE_EXCEPTION(EComponentError, Exception);

// Callbacks of defined properties (DefineProperties): methods of the object.
VQ_EVENT(TReaderProc, void(TReader&));
VQ_EVENT(TWriterProc, void(TWriter&));
VQ_EVENT(TStreamProc, void(TStream&));

// ---------------------------------------------------------------------------

// The interface through which an object declares data beyond its published
// properties. The object readers and writers implement it; an object's
// DefineProperties calls one of the two for each piece of data.
class TFiler : public TObject {
  VQ_OBJECT(TFiler, TObject)

 public:
  // A property whose value the object reads and writes itself through the
  // reader and writer. hasData: whether a writer must write it.
  virtual void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData, bool hasData) = 0;
  // A property whose value is a block of bytes that the object reads from
  // and writes to a stream.
  virtual void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                                    bool hasData) = 0;

  // The component tree being read or written, if any.
  TComponent* Root = nullptr;
  TComponent* LookupRoot = nullptr;
  // The object that the written one is compared with (null: none).
  TPersistent* Ancestor = nullptr;
};

// An object that can copy itself from another (Assign) and declare data
// beyond its published properties (DefineProperties).
class TPersistent : public TObject {
  VQ_OBJECT(TPersistent, TObject)

 public:
  // Copies source into this object: source->AssignTo(this) unless a
  // descendant knows source's class. Raises EConvertError "Cannot assign a
  // TX to a TY" when neither side knows the other (also for a null source).
  virtual void Assign(TPersistent* source);
  // Declares defined properties to a reader or writer; the base declares none.
  virtual void DefineProperties(TFiler& filer);
  // The object that owns this one in the sense of name paths, or null.
  virtual TPersistent* GetOwner() const;
  // "Owner.Property" path used in messages and by designers; the class name at the root.
  virtual std::string GetNamePath() const;

 protected:
  // Copies this object into dest; the base raises EConvertError.
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] void AssignError(TPersistent* source);
};

// A persistent object with a parameterless virtual constructor, so that a
// class record alone creates it (error argument stores, user records).
class TAutoCreatePersistent : public TPersistent {
  VQ_OBJECT(TAutoCreatePersistent, TPersistent)
};

// TObject that implements IInterface with reference counting: the object
// deletes itself when the last counted reference goes. Hold it in IPtr.
class TInterfacedObject : public TObject, public virtual IInterface {
  VQ_OBJECT(TInterfacedObject, TObject)

 public:
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;
  std::int32_t RefCount() const { return refCount_.load(); }

 private:
  std::atomic<std::int32_t> refCount_{0};
};

// TPersistent that implements IInterface without counting references.
class TInterfacedPersistent : public TPersistent, public virtual IInterface {
  VQ_OBJECT(TInterfacedPersistent, TPersistent)

 public:
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
};

// ---------------------------------------------------------------------------
// Components

VQ_ENUM(TOperation, opInsert, opRemove);
VQ_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
        csFixups, csFreeNotification, csInline, csDesignInstance);
VQ_SET(TComponentState, TComponentStateItem);

// A persistent object that can own other components (freed with it), carries
// a Name unique among its owner's components, and tells interested components
// when it or one of its owned components goes. IInterface without counting.
//
// Destroy a component with Free() (or through its owner): notifications are
// then sent while the object is still whole. A plain delete also works, but
// the receivers of the notifications see the component as a bare TComponent.
class TComponent : public TPersistent, public virtual IInterface {
  VQ_OBJECT(TComponent, TPersistent)

 public:
  // The virtual constructor takes the owner; the class record's CreateOwned calls it.
  using TOwnerArg = TComponent;
  // An owner (when not null) takes the new component into its list and owns it.
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // The owned component at index (0..ComponentCount-1); raises EListError otherwise.
  TComponent* Components(int index) const;
  // This component's position in its owner's list, -1 without owner.
  int ComponentIndex() const;
  // The owned component of that name (compared without case), or null; the
  // first in the list when several share it. Constant time on a long list.
  TComponent* FindComponent(std::string_view name) const;
  // Takes component (which must have no owner) into this component's list.
  void InsertComponent(TComponent* component);
  // Takes component out of this component's list; it then has no owner.
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last first.
  void DestroyComponents();

  const std::string& Name() const { return name_; }
  // Renames; raises EComponentError for a name that is not an identifier or
  // that another component of the same owner already has.
  virtual void SetName(const std::string& name);
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }

  TComponentState ComponentState() const { return state_; }
  // For readers, writers and designers: set or clear one state flag.
  void IncludeState(TComponentStateItem flag) { state_.Include(flag); }
  void ExcludeState(TComponentStateItem flag) { state_.Exclude(flag); }
  // Called by readers when loading has finished: clears csLoading.
  virtual void Loaded();
  // Marks this component and its owned ones as being destroyed.
  void Destroying();

  // Asks component to tell this one (Notification opRemove) when it goes,
  // and the other way round. Both then also hear their owners' inserts and
  // removals (ListenToOwner), which is how components of one owner learn it.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // From now on this component hears (Notification) every insert into and
  // removal from its owner's list, and what its owner hears from above. A
  // component that did not ask is not told: an insert costs the owner only
  // its listeners, so reading a form of many components stays linear.
  void ListenToOwner();

  // Components whose children a writer writes (forms list their owned
  // components); the base lists none.
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);

  TPersistent* GetOwner() const override { return owner_; }
  std::string GetNamePath() const override;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }

 protected:
  // Told when component was inserted into or removed from this component's
  // list, or, after FreeNotification, when component is going. The base
  // forgets free notifications of a component that goes and passes the
  // message on to the owned components that listen (ListenToOwner), or that
  // own such a listener, the last inserted first.
  virtual void Notification(TComponent* component, TOperation operation);
  // Refuses a new name that another owned component has.
  virtual void ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName);

 private:
  struct TNameIndex;

  void RemoveFreeNotifications();
  void Detach();  // the steps of destruction that must run once
  // Keep names_ (when there is one) in step with the list and the names.
  void IndexName(const TComponent* component);
  void UnindexName(const TComponent* component, const std::string& name);
  // Keep listeners_ in step: this component (and so its owners) is listed
  // at its owner once it listens or owns a listed component.
  void ListAtOwner();
  void UnlistAtOwner();

  TComponent* owner_ = nullptr;
  std::string name_;
  std::int32_t tag_ = 0;
  std::vector<TComponent*> components_;
  // The owned components by name, made once the list is long enough for a
  // scan to cost (a stored form may own tens of thousands).
  std::unique_ptr<TNameIndex> names_;
  std::vector<TComponent*> freeNotifies_;
  // The owned components that listen or own listeners, in list order.
  std::vector<TComponent*> listeners_;
  std::uint64_t nextInsert_ = 0;  // the insert number the next owned component gets
  std::uint64_t insertNo_ = 0;    // this component's number in its owner's list
  TComponentState state_;
  bool detached_ = false;
  bool listens_ = false;
  bool listed_ = false;  // in owner_->listeners_
};

// ---------------------------------------------------------------------------
// Collections

VQ_ENUM(TCollectionNotification, cnAdded, cnExtracting, cnDeleting);

// An item of a TCollection, owned by it. Its virtual constructor takes the
// collection, which the item joins at the end.
class TCollectionItem : public TPersistent {
  VQ_OBJECT(TCollectionItem, TPersistent)

 public:
  using TOwnerArg = TCollection;
  explicit TCollectionItem(TCollection* collection = nullptr);
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  // Moves the item from its collection (if any) to the end of another (or none).
  virtual void SetCollection(TCollection* collection);
  // A number unique within the collection, given when the item joined it.
  int ID() const { return id_; }
  // The position in the collection, -1 without one.
  int Index() const;
  // Moves the item to that position; raises EListError out of range.
  virtual void SetIndex(int index);
  // The text designers show for the item; the base gives the class name.
  virtual std::string DisplayName() const;
  TPersistent* GetOwner() const override;
  std::string GetNamePath() const override;

 protected:
  // Tells the collection (Update) that this item, or all items, changed.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

// An ordered list of items of one item class, which it owns.
class TCollection : public TPersistent {
  VQ_OBJECT(TCollection, TPersistent)

 public:
  // itemClass must descend from TCollectionItem (null: TCollectionItem).
  explicit TCollection(TClass itemClass = nullptr);
  ~TCollection() override;

  TClass ItemClass() const { return itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // The item at index; raises EListError "List index out of bounds (%d)" otherwise.
  TCollectionItem* Items(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return items_[static_cast<std::size_t>(index)];
  }
  // Assigns value to the item at index.
  void SetItem(int index, TCollectionItem* value);
  // A new item of ItemClass at the end.
  TCollectionItem* Add();
  // A new item of ItemClass at index.
  TCollectionItem* Insert(int index);
  // Frees the item at index (Notify cnDeleting first).
  void Delete(int index);
  // Frees every item, inside BeginUpdate/EndUpdate.
  void Clear();
  TCollectionItem* FindItemID(int id) const;

  // While the update count is above 0, Update is not called; EndUpdate
  // back to 0 calls Changed.
  void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // From another collection: Clear, then one new item per source item, each assigned.
  void Assign(TPersistent* source) override;
  std::string GetNamePath() const override;

  // The collection's property name in its owner ("Items" by default for name paths).
  std::string PropName;

 protected:
  // Called when items changed: item is the changed item, or null for all.
  virtual void Update(TCollectionItem* item);
  // Called as an item joins (cnAdded), leaves (cnExtracting) or is about to be freed (cnDeleting).
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  // Calls Update(null) unless updating.
  virtual void Changed();

 private:
  friend class TCollectionItem;
  [[noreturn]] static void IndexError(int index);
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextId_ = 0;
};

// A collection with an owner for name paths (GetOwner).
class TOwnedCollection : public TCollection {
  VQ_OBJECT(TOwnedCollection, TCollection)

 public:
  TOwnedCollection(TPersistent* owner = nullptr, TClass itemClass = nullptr) : TCollection(itemClass), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

// Whether the text is an identifier (a letter or "_", then letters, digits, "_").
bool IsValidIdent(std::string_view text);

}  // namespace vq
