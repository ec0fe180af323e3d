#include "http/longsetinfo.h"

#include "core/values/longset.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string KeyOf(TClass itemClass, const TPropInfo* prop) {
  // The type's address tells two types of one name apart.
  return itemClass->ClassName() + "." + prop->Name + "." + prop->PropType->Name + "@" +
         std::to_string(reinterpret_cast<std::uintptr_t>(prop->PropType));
}

TRole* RoleOf(TReferentItem* owner) { return ObjectAs<TRole>(static_cast<TObject*>(owner)); }

bool HasBit(const TLongSet* set, int32_t bit) {
  return set && bit >= 0 && bit <= set->GetMaxIndex() && set->GetBit(bit);
}

class TRoleOpRights final : public TLongSetInfo {
 public:
  explicit TRoleOpRights(const TTypeInfo* type) : TLongSetInfo(type, kOperationsRefNo, TVQ7Operation::StaticClass()) {}
  bool IsMember(TReferentItem* owner, TReferentItem* item) override {
    auto* op = ObjectAs<TVQ7Operation>(static_cast<TObject*>(item));
    if (!op || op->FRight == 0 || !op->FFlags.Contains(ofAccessControl)) return false;
    return !owner || (RoleOf(owner) && HasBit(RoleOf(owner)->GetOpRights(), op->FRight));
  }
  int32_t ValueFromText(const std::string& text) override {
    auto* op = ObjectAs<TVQ7Operation>(static_cast<TObject*>(FindItemByRefNo(kOperationsRefNo, StrToInt(text), true)));
    return op ? op->FRight : 0;
  }
};

// A set whose bit is the element's ident; accepts elements by filter.
class TRoleIdentSet final : public TLongSetInfo {
 public:
  using TSetOf = TLongSet* (*)(TRole* role);
  TRoleIdentSet(const TTypeInfo* type, int32_t refNo, TClass elementClass, TSetOf setOf,
                bool (*accepts)(TReferentItem*))
      : TLongSetInfo(type, refNo, elementClass), setOf_(setOf), accepts_(accepts) {}
  bool IsMember(TReferentItem* owner, TReferentItem* item) override {
    if (accepts_ && !accepts_(item)) return false;
    return !owner || (RoleOf(owner) && HasBit(setOf_(RoleOf(owner)), item->GetIdent()));
  }

 private:
  TSetOf setOf_;
  bool (*accepts_)(TReferentItem*);
};

}  // namespace

TLongSetInfo::TLongSetInfo(const TTypeInfo* propType, int32_t collectionNumber, TClass elementClass)
    : propType_(propType), collectionNumber_(collectionNumber), elementClass_(elementClass) {}

void TLongSetInfo::Enumerate(TReferentItem* owner, const TSink& sink, TLongSetItemDataList& list) {
  TReferentCollection* collection = CollectionByRefNo(collectionNumber_);
  if (!collection || !collection->IsLoaded()) return;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    TReferentItem* item = collection->Item(i);
    if (item && static_cast<TObject*>(item)->InheritsFrom(elementClass_) && !sink(owner, item, list)) return;
  }
}

TLongSetItemDataList TLongSetInfo::GetItems(TReferentItem* owner, const TSink& sink) {
  TLongSetItemDataList list;
  Enumerate(owner, sink ? sink : TSink([this](TReferentItem* o, TReferentItem* item, TLongSetItemDataList& l) {
              AddItem(o, item, l);
              return true;
            }),
            list);
  return list;
}

bool TLongSetInfo::AddItem(TReferentItem* owner, TReferentItem* item, TLongSetItemDataList& list) {
  auto* object = static_cast<TObject*>(item);
  if (!object->InheritsFrom(elementClass_) || !RefItemIsUsable(item) || !IsMember(owner, item)) return false;
  TLongSetItemData data;
  data.Ident = item->GetIdent();
  data.GUID = item->GetGUIDStringIfStored();
  const TPropInfo* name = object->ClassType()->FindProperty("Name");
  data.Name = name && tkStrings.Contains(name->Kind) ? GetStrProp(object, name) : item->GetName();
  list.push_back(std::move(data));
  return true;
}

int32_t TLongSetInfo::ValueFromText(const std::string& text) { return StrToInt(text); }

TLongSetInfoList::TLongSetInfoList() {
  TClass role = TRole::StaticClass();
  Register(role, "OpRights", [](const TTypeInfo* t) { return std::make_unique<TRoleOpRights>(t); });
  Register(role, "Privileges", [](const TTypeInfo* t) {
    return std::make_unique<TRoleIdentSet>(
        t, kPrivilegesRefNo, TPrivilege::StaticClass(), [](TRole* r) -> TLongSet* { return r->GetPrivileges(); },
        nullptr);
  });
  Register(role, "Rights", [](const TTypeInfo* t) {
    return std::make_unique<TRoleIdentSet>(
        t, kRightsRefNo, TRight::StaticClass(), [](TRole* r) -> TLongSet* { return r->GetRights(); },
        [](TReferentItem* item) {
          auto* right = ObjectAs<TRight>(static_cast<TObject*>(item));
          return right && right->FRightsGroup.Value() != 0;
        });
  });
  Register(role, "Reports", [](const TTypeInfo* t) {
    return std::make_unique<TRoleIdentSet>(
        t, kObjectRightsRefNo, Tvq7AccessObjectRight::StaticClass(),
        [](TRole* r) -> TLongSet* { return r->GetReports(); }, nullptr);
  });
}

TLongSetInfoList& TLongSetInfoList::Instance() {
  static TLongSetInfoList list;
  return list;
}

void TLongSetInfoList::Register(TClass itemClass, const std::string& propertyName, TFactory factory) {
  if (!itemClass || !itemClass->InheritsFrom(TReferentItem::StaticClass()))
    AssertFailed("long set of a non-reference class", __FILE__, __LINE__);
  const TPropInfo* prop = itemClass->FindProperty(propertyName);
  if (!prop) AssertFailed("long set property is not published", __FILE__, __LINE__);
  entries_[KeyOf(itemClass, prop)] = std::move(factory);
}

std::unique_ptr<TLongSetInfo> TLongSetInfoList::Find(TClass itemClass, const std::string& propertyName) const {
  const TPropInfo* prop = itemClass ? itemClass->FindProperty(propertyName) : nullptr;
  if (!prop) return nullptr;
  auto it = entries_.find(KeyOf(itemClass, prop));
  return it == entries_.end() ? nullptr : it->second(prop->PropType);
}

}  // namespace vq
