#include "domain/model/itempaths.h"

#include "core/values/fixedfmt.h"
#include "core/values/vqclass.h"
#include "domain/meta/reftables.h"
#include "domain/model/namedclassifier.h"
#include "localdb/refsql/propconv.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

bool IsType(const TPropInfo* prop, const TTypeInfo* type) { return prop->PropType == type; }

// The step through one segment of a path: the property of the item class, or
// the class of the next collection.
struct TPathStep {
  TClass ItemClass = nullptr;
  int32_t CollNum = 0;
};

TClass ItemClassOf(int32_t collNum) {
  TReferentCollection* c = CollectionByRefNo(collNum);
  return c ? c->GetItemClass() : nullptr;
}

int32_t ParentRefNoOfClass(TClass cls) {
  if (cls == nullptr || !cls->InheritsFrom(TCustomNamedClassifierItem::StaticClass())) return 0;
  std::unique_ptr<TObject> probe(cls->CanCreate() ? cls->Create() : nullptr);
  auto* item = ObjectAs<TCustomNamedClassifierItem>(probe.get());
  return item ? item->GetParentRefNo() : 0;
}

}  // namespace

int32_t GetLinkedCollectionNum(int32_t collNum, const std::string& propName) {
  auto* links = ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo));
  TRefLink* link = links ? links->FindLink(collNum, propName) : nullptr;
  return link ? link->FLinkTable : 0;
}

std::string PropValueText(const TObject* object, const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      return std::to_string(GetOrdProp(object, prop));
    case tkChar:
    case tkWChar:
      return std::string(1, char(GetOrdProp(object, prop)));
    case tkFloat:
      if (IsDateTimeProp(prop)) return DateTimeToStr(TDateTime(GetFloatProp(object, prop)));
      return FloatToStr(GetFloatProp(object, prop));
    case tkInt64: {
      const int64_t v = GetInt64Prop(object, prop);
      if (IsType(prop, TypeInfo_TQuantity())) return FixedToStr(v, 3, false, rr1Cent);
      if (IsType(prop, TypeInfo_TRate())) return FixedToStr(v, 4, false, rr1Cent);
      if (IsType(prop, TypeInfo_TGeneratedI64PropValue())) return std::to_string(v);
      return FixedToStr(v, 2, false, rr1Cent);
    }
    case tkClass: {
      TObject* held = GetObjectProp(object, prop);
      return "Object " + (held ? held->ClassName() : std::string("nil"));
    }
    default:
      return GetStrProp(object, prop);
  }
}

std::string PropValueTextByName(const TObject* object, const std::string& propName) {
  const TPropInfo* prop = object ? TReferentItem::FindItemProperty(object->ClassType(), propName) : nullptr;
  return prop ? PropValueText(object, prop) : std::string();
}

void SplitPathHead(std::string& path, std::string& head) {
  const size_t dot = path.find('.');
  head = path.substr(0, dot);
  path = dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool GetItemPathValue(int32_t collNum, int32_t ident, std::string path, std::string& text) {
  text.clear();
  TReferentItem* item = nullptr;
  std::string head;
  while (collNum != 0 || item != nullptr) {
    if (item == nullptr) {
      if (ident == 0) return true;
      TReferentCollection* c = GetCollectionByRefNo(collNum, true, true);
      item = c->Find(ident);
      if (item == nullptr) {
        if (c->GetCount() == 0) {
          // Nothing to sample: go on with the collection the last segment links to.
          collNum = GetLinkedCollectionNum(collNum, head);
          if (collNum == 0) return false;
          continue;
        }
        item = c->Item(0);
      }
      collNum = 0;
    }
    if (path.empty()) return false;
    SplitPathHead(path, head);
    const int32_t itemColl = item->GetCollection() ? item->GetCollection()->GetRefID() : 0;
    if (SameText(head, "Ident")) {
      text = std::to_string(item->GetIdent());
      return true;
    }
    if (SameText(head, "MainParent")) {
      auto* named = ObjectAs<TCustomNamedClassifierItem>(item);
      if (named == nullptr) return false;
      item = named->GetMainParent();
      if (item == nullptr) return false;
      continue;
    }
    const TPropInfo* prop = TReferentItem::FindItemProperty(item->ClassType(), head);
    if (prop == nullptr) return false;
    const size_t caret = head.find('^');
    const std::string linkName = caret == std::string::npos ? head : head.substr(0, caret + 1);
    const int32_t linked = GetLinkedCollectionNum(itemColl, linkName);
    if (path.empty() || linked == 0 || !IsOrdKind(prop->Kind)) {
      text = PropValueText(item, prop);
      return true;
    }
    ident = int32_t(GetOrdProp(item, prop));
    collNum = linked;
    item = nullptr;
  }
  return false;
}

namespace {

// Walks a path over classes; answers the last property found (null when a
// segment does not resolve) in prop, and whether every segment resolved.
bool WalkPathTypes(int32_t collNum, std::string path, const TPropInfo*& prop) {
  prop = nullptr;
  TClass cls = ItemClassOf(collNum);
  std::string head;
  while (!path.empty()) {
    if (cls == nullptr) return false;
    SplitPathHead(path, head);
    if (SameText(head, "Ident")) continue;
    if (SameText(head, "MainParent")) {
      collNum = ParentRefNoOfClass(cls);
      cls = ItemClassOf(collNum);
      continue;
    }
    prop = TReferentItem::FindItemProperty(cls, head);
    if (prop == nullptr) return false;
    collNum = GetLinkedCollectionNum(collNum, head);
    cls = collNum ? ItemClassOf(collNum) : nullptr;
  }
  return true;
}

}  // namespace

bool IsValidItemPath(int32_t collNum, const std::string& path) {
  const TPropInfo* prop = nullptr;
  return WalkPathTypes(collNum, path, prop);
}

const TTypeInfo* GetItemPathType(int32_t collNum, const std::string& path) {
  const TPropInfo* prop = nullptr;
  WalkPathTypes(collNum, path, prop);
  return prop ? prop->PropType : nullptr;
}

void EnumItemPaths(int32_t collNum, TStrings& list, const std::string& prefix) {
  TClass cls = ItemClassOf(collNum);
  if (cls == nullptr) return;
  for (const TPropInfo* p : cls->Properties())
    if (p->Kind != tkMethod) list.Add(prefix + "." + p->Name);
}

}  // namespace vq
