// Small item classes and helpers that plug into the reference model: items
// whose editing is bound to a right, placeholders that stand for an item of
// a class before one exists, item filters for searches, the load condition
// a collection loader hands to the local database, and list helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refs/items/referent.h"
#include "refs/items/referentitemslist.h"
#include "refs/items/refnotify.h"
#include "rtl/classes.h"
#include "rtl/varrec.h"

namespace vq {

class TStrings;
class TStringList;

// An item whose class publishes EditRight: after every load (and so before
// every edit) RestrictionHook applies that right to the item.
class TRestrictedReferentItem : public TReferentItem {
  VQ_OBJECT(TRestrictedReferentItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  int32_t EditRight = 0;

  // The inherited step, then RestrictionHook (item, EditRight) when the
  // item's class publishes EditRight.
  void AfterLoad() override;
};

// A placeholder for an item of ItemClass in OwnerCollection; the collection
// does not contain it.
class TDummyReferentItem : public TReferentItem {
  VQ_OBJECT(TDummyReferentItem, TReferentItem)

 public:
  TDummyReferentItem() = default;
  TDummyReferentItem(TReferentCollection* collection, TClass itemClass)
      : OwnerCollection(collection), ItemClass(itemClass) {}
  ~TDummyReferentItem() override;

  TSortCollection* GetOwnerCollection() const override;
  TClass GetRealClass() const override { return ItemClass ? ItemClass : ClassType(); }

  TReferentCollection* OwnerCollection = nullptr;
  TClass ItemClass = nullptr;
};

// The placeholder a collection uses while it creates a new item.
class TCreatingReferentItem : public TDummyReferentItem {
  VQ_OBJECT(TCreatingReferentItem, TDummyReferentItem)

 public:
  using TDummyReferentItem::TDummyReferentItem;
};

// Tells collections that the reference properties of their items changed:
// a dependent collection hears nRefPropsChanged when a collection its item
// class's reference-property types point to changes (new, changed or
// deleted items, a load), and nRefPropsValuesChanged when the collection
// that holds those properties' values changes. Changes of origin 2 and up
// (rollbacks, failed writes) are not passed on. One per registry, made on
// first use and freed when the registry stops; the GUI thread uses it.
class TGeneratedPropsNotifier {
 public:
  // Adds (source, dependent) and (valueSource, dependent) for the numbers
  // whose collection exists, subscribing to each such collection once.
  static void RegisterDependency(int32_t dependent, int32_t source, int32_t valueSource);
  // Removes every pair of dependent.
  static void UnregisterDependency(int32_t dependent);
  // Frees the notifier (the registry stops).
  static void Release();

  TGeneratedPropsNotifier();
  ~TGeneratedPropsNotifier();
  TGeneratedPropsNotifier(const TGeneratedPropsNotifier&) = delete;
  TGeneratedPropsNotifier& operator=(const TGeneratedPropsNotifier&) = delete;

 private:
  static TGeneratedPropsNotifier& Instance();
  void Watch(int32_t refNo);
  void Changed(const TNotifyArgs& args);

  // (source number, dependent number).
  std::vector<std::pair<int32_t, int32_t>> RefPropsSources;
  std::vector<std::pair<int32_t, int32_t>> RefPropsValueSources;
  std::vector<int32_t> WatchedCollections;
};

// The item-filter interface of searches.
class IItemFilter : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{6A0F4F0E-3C51-4C1B-9A55-0E8E3B7B6F21}");
  virtual bool Accepts(TReferentItem* item) = 0;

 protected:
  ~IItemFilter() = default;
};

// A filter that accepts every usable item (or every item when ActiveOnly is
// clear); descendants narrow it through Matches.
class TFindItemFilter : public TInterfacedObject, public IItemFilter {
  VQ_OBJECT(TFindItemFilter, TInterfacedObject)

 public:
  TFindItemFilter() = default;
  // Stores the flag and hands the arguments to Init.
  void Create(bool activeOnly, std::span<const TVarRec> args) { Init(activeOnly, args); }
  virtual void Init(bool activeOnly, std::span<const TVarRec> args) { ActiveOnly = activeOnly; }
  virtual bool Matches(TReferentItem* item) { return true; }
  // False for nil and, with ActiveOnly, for an item that is not usable;
  // otherwise Matches.
  bool Accepts(TReferentItem* item) override;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }

  bool ActiveOnly = false;
};

// Matches the item whose stored GUID equals the first argument, compared
// in upper case.
class TFindByGUID : public TFindItemFilter {
  VQ_OBJECT(TFindByGUID, TFindItemFilter)

 public:
  void Init(bool activeOnly, std::span<const TVarRec> args) override;
  bool Matches(TReferentItem* item) override;

  std::string GUIDText;
};

// Makes a counted filter of class F: MakeItemFilter<TFindByGUID>(true, {text}).
template <class F>
IPtr<IItemFilter> MakeItemFilter(bool activeOnly, std::initializer_list<TVarRec> args) {
  auto* filter = new F();
  IPtr<IItemFilter> result(filter);
  filter->Create(activeOnly, std::span<const TVarRec>(args.begin(), args.size()));
  return result;
}

// The first item of the collection the filter accepts, in ident order; null
// when none.
TReferentItem* findItemWithFilter(TReferentCollection* collection, IItemFilter* filter);
// The same in the collection of that fixed number (waiting for its load).
TReferentItem* FindItemWithFilterByRefNo(int32_t refNo, IItemFilter* filter);

// What a load condition is handed to: the local database's loader. The
// translator turns a condition name into an SQL condition text.
class ILoadIfLoader {
 public:
  virtual ~ILoadIfLoader() = default;
  // The name=value conditions.
  virtual void SetConditions(const TStrings& conditions) = 0;
  // One extra condition text from the translator.
  virtual void AddCondition(const std::string& text) = 0;
  // Runs the load; its answer is Apply's.
  virtual bool Execute() = 0;
};
class ILoadIfTranslator : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{9B3E51C2-7E0A-4F5B-8B1D-2C6A0E4D9F13}");
  virtual std::string GetConditionText(const std::string& name) = 0;

 protected:
  ~ILoadIfTranslator() = default;
};

class ILoadIf : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{0F62775A-7F20-49F5-B368-8C2406955210}");
  virtual void SetTranslator(const std::string& name, IPtr<ILoadIfTranslator> translator) = 0;
  virtual bool Apply(ILoadIfLoader& loader) = 0;

 protected:
  ~ILoadIf() = default;
};

// A conditional load: name=value conditions handed to the loader.
class TLoadIf : public TInterfacedObject, public ILoadIf {
  VQ_OBJECT(TLoadIf, TInterfacedObject)

 public:
  // Both lists must be equally long (EAssertionFailed otherwise). A string
  // value is taken as it stands, a 32- or 64-bit integer as its decimal
  // text; any other kind raises EReferentError "TLoadIf.Create: unable to
  // read data (data type: %d)".
  TLoadIf(std::span<const std::string> names, std::span<const TVarRec> values);
  // No conditions yet (the local database's filter adds its own).
  TLoadIf();
  ~TLoadIf() override;

  // One more name=value condition, the value kept as data.
  void AddCondition(std::string_view name, std::string_view value);

  void SetTranslator(const std::string& name, IPtr<ILoadIfTranslator> translator) override;
  // The conditions, then the translator's text for TranslatorName when both
  // are set; answers the loader's Execute.
  bool Apply(ILoadIfLoader& loader) override;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }

  std::unique_ptr<TStringList> Conditions;
  IPtr<ILoadIfTranslator> Translator;
  std::string TranslatorName;
};

// --- item-list helpers
// TRefsItemsListTool::FilterByClass (nil entries stay).
void FilterItemsListByClass(IReferentItemsList* list, TClass cls);
TReferentItem* ItemsListAt(IReferentItemsList* list, int32_t index);
TClass ClassListAt(IReferentItemsList* list, int32_t index);
void ItemsListPut(IReferentItemsList* list, int32_t index, TReferentItem* item);
// Clears strings and adds every item's GetItemName in list order.
void ItemsListToNames(IReferentItemsList* list, TStrings& strings);
using TListItemProc = void (*)(void* procData, TReferentItem* item, void* data);
void ForEachListItem(IReferentItemsList* list, void* data, TListItemProc proc, void* procData);

}  // namespace vq
