// Counted lists of reference items that cross module borders without an
// owner (children of a node, export selections, link candidates), and the
// class-level tools that make and filter them. Lists never own their items.
// A list is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/classes.h"
#include "rtl/list.h"

namespace vq {

class TReferentItem;

class IReferentItemsList : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{D08F8A31-0686-46C4-956B-7A9381C23BB2}");
  // An index outside 0..count-1 raises EListError.
  virtual TReferentItem* GetItem(int32_t index) = 0;
  virtual void SetItem(int32_t index, TReferentItem* item) = 0;
  virtual int32_t GetCount() = 0;
  // Appends; answers the new position.
  virtual int32_t Add(TReferentItem* item) = 0;
  // Later entries move up.
  virtual void Delete(int32_t index) = 0;
  // The underlying pointer list, for bulk work (copy, sort).
  virtual TList& GetList() = 0;

 protected:
  ~IReferentItemsList() = default;
};

// The one implementation: freed with its last interface reference.
class TRefsItemsListIntf : public TInterfacedObject, public IReferentItemsList {
  VQ_OBJECT(TRefsItemsListIntf, TInterfacedObject)

 public:
  TReferentItem* GetItem(int32_t index) override { return static_cast<TReferentItem*>(List.Items(index)); }
  void SetItem(int32_t index, TReferentItem* item) override { List.SetItems(index, item); }
  int32_t GetCount() override { return List.Count(); }
  int32_t Add(TReferentItem* item) override { return List.Add(item); }
  void Delete(int32_t index) override { List.Delete(index); }
  TList& GetList() override { return List; }

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }

 private:
  TList List;
};

using TReferentItemsListPtr = IPtr<IReferentItemsList>;

// Class-level operations that make and filter item lists. The filters walk
// from the last entry to the first and delete in place, so survivors keep
// their relative order; nil entries always stay.
class TRefsItemsListTool {
 public:
  static TReferentItemsListPtr CreateList();
  // The same items in the same order; the source is untouched.
  static TReferentItemsListPtr CopyList(IReferentItemsList* source);
  // Every item of the collection with that fixed number, in its order;
  // waits for the load and raises as GetCollectionByRefNo does.
  static TReferentItemsListPtr CollectionItems(int32_t refNo);
  // Drops items whose real class does not descend from cls; answers list.
  static IReferentItemsList* FilterByClass(IReferentItemsList* list, TClass cls);
  using TItemTest = bool (*)(void* data, TReferentItem* item);
  // Drops items for which test(data, item) answers false.
  static void FilterByFunction(IReferentItemsList* list, TItemTest test, void* data);
  // Drops items whose published ordinal (integer, char or enumeration)
  // property holds another value. A missing property or one of another kind
  // raises Exception "Unable to find property '%s' (classname: %s)".
  static void FilterByOrdinalProperty(IReferentItemsList* list, std::string_view propName, int64_t value);
};

}  // namespace vq
