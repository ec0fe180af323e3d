#include "print/refpaths/refpaths.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/model/itempaths.h"
#include "domain/model/namedclassifier.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

TClass ItemClassOf(int32_t collNum) {
  TReferentCollection* c = collNum > 0 ? CollectionByRefNo(collNum) : nullptr;
  return c ? c->GetItemClass() : nullptr;
}

// The collection a link property of cls (items of collNum) points into: the
// reference-link table's entry first, else the class's own reference-property
// type of the property's type, else the collection of the item class a link
// type names (TLinkToCategListItem: TCategListItem). 0 for no link.
int32_t LinkedCollection(TClass cls, int32_t collNum, const TPropInfo* prop, const std::string& step) {
  const size_t caret = step.find('^');
  if (const int32_t n = GetLinkedCollectionNum(collNum, caret == std::string::npos ? step : step.substr(0, caret + 1)))
    return n;
  if (!IsOrdKind(prop->Kind)) return 0;
  TRefPropTypes types;
  TReferentItem::RefPropTypesOfClass(cls, types);
  for (const TRefPropType& t : types)
    if (t.TypeInfo == prop->PropType && t.RefNo != 0) return t.RefNo;
  constexpr std::string_view kLinkPrefix = "TLinkTo";
  const std::string& typeName = prop->PropType ? prop->PropType->Name : std::string();
  if (typeName.rfind(kLinkPrefix, 0) != 0) return 0;
  TClass target = FindItemClassByName("T" + typeName.substr(kLinkPrefix.size()));
  return target ? std::max(0, GetRefNoForItemClass(target)) : 0;
}

int32_t MainParentCollection(TClass cls) {
  if (cls == nullptr || !cls->InheritsFrom(TCustomNamedClassifierItem::StaticClass()) || !cls->CanCreate()) return 0;
  std::unique_ptr<TObject> probe(cls->Create());
  auto* item = ObjectAs<TCustomNamedClassifierItem>(probe.get());
  return item ? item->GetParentRefNo() : 0;
}

// Walks path over the classes from collNum's items: the last property, and
// the collection the path ends in (0 when it ends in a plain value). False
// when a step does not resolve.
bool WalkTypes(int32_t collNum, std::string path, const TPropInfo*& prop, int32_t& endColl) {
  prop = nullptr;
  TClass cls = ItemClassOf(collNum);
  std::string step;
  while (!path.empty()) {
    if (cls == nullptr) return false;
    SplitPathHead(path, step);
    if (SameText(step, "Ident")) {
      prop = nullptr;
      collNum = 0;
      cls = nullptr;
      continue;
    }
    if (SameText(step, "MainParent")) {
      collNum = MainParentCollection(cls);
      cls = ItemClassOf(collNum);
      continue;
    }
    prop = TReferentItem::FindItemProperty(cls, step);
    if (prop == nullptr) return false;
    collNum = LinkedCollection(cls, collNum, prop, step);
    cls = ItemClassOf(collNum);
  }
  endColl = collNum;
  return true;
}

// The text at the end of path from item ident of collNum; an ident of 0
// (no item linked) reads empty. Nothing when a step does not resolve or an
// item is missing: a receipt must not print another item's values.
std::optional<std::string> PathText(int32_t collNum, int32_t ident, std::string path) {
  std::string step;
  while (true) {
    if (ident == 0) return std::string();
    TReferentCollection* c = CollectionByRefNo(collNum);
    TReferentItem* item = c ? c->Find(ident) : nullptr;
    if (item == nullptr || path.empty()) return std::nullopt;
    SplitPathHead(path, step);
    if (SameText(step, "Ident")) {
      if (!path.empty()) return std::nullopt;
      return std::to_string(item->GetIdent());
    }
    if (SameText(step, "MainParent")) {
      auto* named = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(item));
      TReferentItem* top = named ? named->GetMainParent() : nullptr;
      if (top == nullptr || top->GetCollection() == nullptr) return std::nullopt;
      collNum = top->GetCollection()->GetRefID();
      ident = top->GetIdent();
      continue;
    }
    const TPropInfo* prop = TReferentItem::FindItemProperty(item->ClassType(), step);
    if (prop == nullptr) return std::nullopt;
    if (path.empty()) return PropValueText(item, prop);
    collNum = LinkedCollection(item->ClassType(), collNum, prop, step);
    if (collNum == 0) return std::nullopt;
    ident = static_cast<int32_t>(GetOrdProp(item, prop));
  }
}

std::vector<TPDRefProperty> PropertiesAt(int32_t collNum, const std::string& path) {
  std::vector<TPDRefProperty> properties;
  const TPropInfo* prop = nullptr;
  int32_t endColl = collNum;
  if (!path.empty() && !WalkTypes(collNum, path, prop, endColl)) return properties;
  TClass cls = ItemClassOf(endColl);
  if (cls == nullptr) return properties;
  for (const TPropInfo* p : cls->Properties())
    if (p->Kind != tkMethod) properties.push_back({p->Name, p->Name, std::string()});
  return properties;
}

}  // namespace

void InstallPrintRefPaths() {
  RefPropertyExistsHook.Set([](int32_t collNum, const std::string& path) {
    const TPropInfo* prop = nullptr;
    int32_t endColl = 0;
    return !path.empty() && WalkTypes(collNum, path, prop, endColl);
  });
  RefPropertyTypeHook.Set([](int32_t collNum, const std::string& path) -> const TTypeInfo* {
    const TPropInfo* prop = nullptr;
    int32_t endColl = 0;
    return WalkTypes(collNum, path, prop, endColl) && prop ? prop->PropType : nullptr;
  });
  RefPropertyTextHook.Set([](int32_t collNum, int64_t ident, const std::string& path) {
    // Idents are 32-bit; a wider value names no item.
    if (ident < INT32_MIN || ident > INT32_MAX) return std::string("Error!");
    try {
      return PathText(collNum, static_cast<int32_t>(ident), path).value_or("Error!");
    } catch (const Exception&) {
      return std::string("Error!");
    }
  });
  RefPropertiesHook.Set(PropertiesAt);
  RefCollectionNameHook.Set([](int32_t refNo) {
    TReferentCollection* c = refNo > 0 ? CollectionByRefNo(refNo) : nullptr;
    return c ? c->GetNameText() : std::string();
  });
  RefCollectionNumberHook.Set(
      [](const std::string& name) { return FindCollectionByName(name, true, true)->GetRefID(); });
}

}  // namespace vq
