#include "refedit/tools/referlinks.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/accessors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/meta/reftables.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/stations/devices.h"
#include "inspector/base/propreg.h"
#include "inspector/links/linkprop.h"
#include "refs/items/classprops.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

std::vector<TReferLinksCollectorClass>& Collectors() {
  static std::vector<TReferLinksCollectorClass> list;
  return list;
}

bool ExistingItem(TReferentItem* item, void*) { return item != nullptr && item->GetIdent() != 0; }

// A reference parameter (or an exception of one) naming the target.
bool NamesTarget(TParameterType type, int32_t refType, int32_t value, TReferentItem* target) {
  return type == ptRef && refType == target->GetCollection()->GetRefID() && value == target->GetIdent();
}

void CollectParameters(TReferentItem* target, TStrings& list) {
  if (TReferentCollection* params = CollectionByRefNo(kParametersRefNo))
    for (int i = 0; i < params->GetCount(); ++i)
      if (auto* p = dynamic_cast<TParameter*>(params->Item(i)))
        if (NamesTarget(p->FParType, p->FRefType, p->GetShortValue(), target)) list.AddObject({}, p);
  if (TReferentCollection* exceptions = CollectionByRefNo(kParameterExceptionsRefNo))
    for (int i = 0; i < exceptions->GetCount(); ++i)
      if (auto* e = dynamic_cast<TParameterException*>(exceptions->Item(i)))
        if (NamesTarget(e->GetParType(), e->GetRefType(), e->FShortValue, target)) list.AddObject({}, e);
}

// Whether the collection number stands in the trade-object table.
bool IsTradeObjectCollection(int32_t refNo) {
  if (refNo == 0) return false;
  for (int kind = toClassifGroup; kind <= toModiScheme; ++kind)
    if (TradeObjRefNo(static_cast<TTradeObj>(kind)) == refNo) return true;
  return false;
}

// Every item of a collection that passes the rule; the collection waits for its load.
template <class T, class F>
void ScanCollection(int32_t refNo, TStrings& list, F&& passes) {
  TReferentCollection* collection = GetCollectionByRefNo(refNo, true, false);
  if (collection == nullptr) return;
  for (int i = 0; i < collection->GetCount(); ++i)
    if (auto* candidate = dynamic_cast<T*>(collection->Item(i)); candidate && passes(*candidate))
      list.AddObject({}, candidate);
}

// The modifier schemes with a detail (collection 17) that names the target
// as its group, or as its default modifier.
void ScanModifierSchemes(TReferentItem* target, bool group, TStrings& list) {
  std::vector<int32_t> schemes;
  if (TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, false))
    for (int i = 0; i < details->GetCount(); ++i)
      if (auto* d = dynamic_cast<TModiSchemeDetail*>(details->Item(i)))
        if ((group ? d->FModiGroup : d->FDefaultModifier) == target->GetIdent()) schemes.push_back(d->FModiScheme);
  ScanCollection<TModiScheme>(kModiSchemesRefNo, list, [&](TModiScheme& scheme) {
    return std::find(schemes.begin(), schemes.end(), scheme.GetIdent()) != schemes.end();
  });
}

// A category (of classification c, number n in it): the order types and
// table groups of its department when the classification is the order
// types' one; the price formulas filtered by it, the currencies and service
// checks limited to it, and the discount details of its classification
// naming it.
void ScanCategory(TClassificatorGroup* category, TStrings& list) {
  const int32_t ident = category->GetIdent();
  const int32_t c = category->FParent;
  const int32_t n = category->GetNumInGroup();
  if (category->InParamClassification()) {
    const int32_t depart = category->FDepartCode;
    ScanCollection<TChangeableOrderType>(kChangeableOrderTypesRefNo, list,
                                         [&](TChangeableOrderType& t) { return t.FDepartCode == depart; });
    ScanCollection<TUnchangeableOrderType>(kUnchangeableOrderTypesRefNo, list,
                                           [&](TUnchangeableOrderType& t) { return t.FDepartCode == depart; });
    ScanCollection<TTableGroup>(kTableGroupsRefNo, list, [&](TTableGroup& g) { return g.FDepartCode == depart; });
  }
  ScanCollection<TPriceFormula>(kPriceFormulasRefNo, list, [&](TPriceFormula& f) {
    return (f.FScope == fsClassifier || f.FScope == fsConsumClassifier || f.FScope == fsBonusClassifier) &&
           f.FFilter == ident;
  });
  ScanCollection<TCurrency>(kCurrenciesRefNo, list, [&](TCurrency& currency) {
    return currency.FGroup == c && currency.GetLimitDishes() != nullptr && currency.GetLimitDishes()->Contains(n);
  });
  ScanCollection<TServiceCheck>(kServiceChecksRefNo, list, [&](TServiceCheck& check) {
    return check.FGroupSifr == c && check.GetPrintGroups() != nullptr && check.GetPrintGroups()->Contains(n);
  });
  ScanCollection<TVQ7Device>(kDevicesRefNo, list, [&](TVQ7Device& device) {
    return device.FLPClassification == c && device.GetDetails() != nullptr &&
           device.GetDetails()->FindItem(ident) != nullptr;
  });
  ScanCollection<TDiscountDetail>(kDiscountDetailsRefNo, list, [&](TDiscountDetail& detail) {
    TDiscount* discount = detail.GetDiscount();
    return discount != nullptr && discount->FClassification == c && detail.FCategory == ident;
  });
}

// The printers whose details send something to the target printer.
void ScanPrinters(TVQ7Device* target, TStrings& list) {
  ScanCollection<TVQ7Device>(kDevicesRefNo, list, [&](TVQ7Device& device) {
    TVQ7DeviceDetails* details = device.GetDetails();
    if (!device.GetIsPrinter() || details == nullptr) return false;
    for (int32_t i = 0; i < details->GetCount(); ++i)
      if (auto* d = dynamic_cast<TVQ7DeviceDetail*>(details->GetItem(i)); d && d->FDeviceID == target->GetIdent())
        return true;
    return false;
  });
}

// The class-specific scans: whole collections searched by the target's kind.
void CollectByClass(TReferentItem* target, TStrings& list) {
  if (auto* device = dynamic_cast<TVQ7Device*>(target); device && device->GetIsPrinter()) ScanPrinters(device, list);
  if (auto* category = dynamic_cast<TClassificatorGroup*>(target); category && !category->IsClassification())
    ScanCategory(category, list);
  if (dynamic_cast<TVQ7FormDetail*>(target) != nullptr)
    ScanCollection<TFormScheme>(kFormSchemesRefNo, list,
                                [&](TFormScheme& scheme) { return scheme.HoldsInstance(target->GetIdent()); });
  if (dynamic_cast<TModiGroup*>(target) != nullptr) ScanModifierSchemes(target, true, list);
  if (dynamic_cast<TModifier*>(target) != nullptr) ScanModifierSchemes(target, false, list);
  if (IsTradeObjectCollection(target->GetCollection()->GetRefID())) {
    ScanCollection<TSelector>(kSelectorsRefNo, list,
                              [&](TSelector& selector) { return selector.FindDetail(target) != nullptr; });
    const int32_t kind = GetItemClassTableIndex(target);
    ScanCollection<TKbdLayout>(kKbdLayoutsRefNo, list, [&](TKbdLayout& layout) {
      TKbdKeysCollection* keys = layout.GetKeys();
      if (kind == 0 || keys == nullptr) return false;
      for (int k = 0; k < keys->GetCount(); ++k) {
        TKbdLayoutKey* key = keys->GetKey(k);
        if (key->FTradeObject == kind && key->FObjectSifr == target->GetIdent()) return true;
      }
      return false;
    });
  }
}

}  // namespace

bool CanHaveReferLinks(const std::vector<TReferentItem*>& selection) {
  if (selection.size() != 1 || selection.front() == nullptr) return false;
  TReferentItem* item = selection.front();
  if (dynamic_cast<TVQ7FormDetail*>(item) != nullptr || dynamic_cast<TModiGroup*>(item) != nullptr) return true;
  if (item->GetCollection() == nullptr) return false;
  const int32_t refNo = item->GetCollection()->GetRefID();
  if (IsTradeObjectCollection(refNo)) return true;
  TRefLinkInfos infos;
  return ReferringPropsHook(refNo, infos, false) > 0;
}

void RegisterReferLinksCollector(TReferLinksCollectorClass collector) {
  auto& list = Collectors();
  if (collector && std::find(list.begin(), list.end(), collector) == list.end()) list.push_back(collector);
}

void UnregisterReferLinksCollector(TReferLinksCollectorClass collector) {
  auto& list = Collectors();
  list.erase(std::remove(list.begin(), list.end(), collector), list.end());
}

void CollectReferLinks(TReferentItem* target, TStrings& list) {
  // A copy: a collector may register another while it runs.
  const std::vector<TReferLinksCollectorClass> classes = Collectors();
  for (TReferLinksCollectorClass make : classes)
    if (std::unique_ptr<TReferLinksCollector> collector = make()) collector->Collect(target, list);
}

void TReferLinksByGeneratedPropsCollector::Collect(TReferentItem* target, TStrings& list) {
  if (target == nullptr || target->GetCollection() == nullptr) return;
  const int32_t targetRefNo = target->GetCollection()->GetRefID();
  const int32_t ident = target->GetIdent();
  for (int32_t refNo = 1; refNo <= 255; ++refNo) {
    TReferentCollection* collection = CollectionByRefNo(refNo);
    if (collection == nullptr || collection->GetItemClass() == nullptr || collection->GetCount() == 0) continue;
    TPropInfoList props;
    GetClassPropList(collection->GetItemClass(), props, false);
    for (const TPropInfo* prop : props) {
      std::unique_ptr<TvqPropertyEditor> editor;
      TRefProperty* link = nullptr;
      for (int i = 0; i < collection->GetCount(); ++i) {
        auto* item = dynamic_cast<TReferentItem*>(collection->Item(i));
        if (item == nullptr) continue;
        try {
          if (!editor) {
            // The editor class is the first item's for the whole property.
            TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, item);
            if (cls == nullptr || !EditorInheritsFrom(cls, TRefProperty::StaticEditorClass())) break;
            editor.reset(cls->Create(nullptr, 1, nullptr));
            link = static_cast<TRefProperty*>(editor.get());
          }
          link->SetPropEntry(0, item, prop);
          if (link->GetRefName() != targetRefNo) break;
          if (link->GetValueAt(0) == ident && list.IndexOfObject(item) < 0) list.AddObject(prop->Name, item);
        } catch (const std::exception&) {
          // One unreadable item does not end the scan.
        }
      }
    }
  }
}

std::unique_ptr<TReferLinksCollector> TReferLinksByGeneratedPropsCollector::Make() {
  return std::make_unique<TReferLinksByGeneratedPropsCollector>();
}

void CollectReferringItems(TReferentItem* target, TStrings& list) {
  if (target == nullptr || target->GetCollection() == nullptr) return;
  {
    const int32_t previous = RefUsageLimit;
    ScopeExit restore([previous] { RefUsageLimit = previous; });
    RefUsageLimit = kReferLinksLimit;
    target->FindUsages(list, &ExistingItem, nullptr);
  }
  CollectParameters(target, list);
  CollectByClass(target, list);
  CollectReferLinks(target, list);
}

std::vector<TReferentItem*> ReferringItems(TReferentItem* target) {
  TStringList list;
  CollectReferringItems(target, list);
  std::vector<TReferentItem*> rows;
  for (int i = 0; i < list.Count(); ++i)
    if (auto* item = dynamic_cast<TReferentItem*>(list.Objects(i)); item && !item->IsDeleted()) rows.push_back(item);
  return rows;
}

std::string ReferLinksCaption(TReferentItem* target) {
  std::string type, name;
  if (target) {
    type = Translate(target->GetClassCaption());
    name = target->GetCaption(false);
  } else {
    name = Translate("<Unknown>");
  }
  return Format(Translate("Items that refers to %s '%s'"), {type, name});
}

}  // namespace vq
