#include "domain/model/finders.h"

#include "core/system/errors.h"
#include "domain/model/namedclassifier.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eAllNumbersUsed{
    .Code = 637, .Raise = 1, .NoLastError = 1, .Format = "All 255 categories in classification '%s' are used"};

namespace {

TReferentItem* At(TReferentCollection* c, int32_t i) { return c->Item(i); }

}  // namespace

TReferentItem* TItemFinder::FindByOrdProp(int32_t refNo, const std::string& propName, bool activeOnly, int64_t value) {
  return FindByOrdPropExcept(refNo, propName, kNoExceptIdent, activeOnly, value);
}

TReferentItem* TItemFinder::FindByOrdPropExcept(int32_t refNo, const std::string& propName, int32_t exceptIdent,
                                                bool activeOnly, int64_t value) {
  TReferentCollection* c = GetCollectionByRefNo(refNo, true, true);
  const TPropInfo* prop = c->GetItemClass() ? c->GetItemClass()->FindProperty(propName) : nullptr;
  if (!prop)
    throw EAssertionFailed(
        Format("TItemFinder.prepareFinder: class %s has no property '%s'", {c->GetItemClassName(), propName}), __FILE__,
        __LINE__);
  if (!c->IsLoaded())
    throw EAssertionFailed(Format("TItemFinder.prepareFinder: referent collection '%d' is not loaded", {refNo}),
                           __FILE__, __LINE__);
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    TReferentItem* item = At(c, i);
    if (item->GetIdent() == exceptIdent || GetOrdProp(item, prop) != value) continue;
    if (activeOnly && !IsItemUsable(item)) continue;
    return item;
  }
  return nullptr;
}

TReferentItem* FindItemByStrProp(int32_t refNo, const std::string& propName, const std::string& value,
                                 int32_t exceptIdent, int32_t flags) {
  TReferentCollection* c = CollectionByRefNo(refNo % 1000);
  if (!c) return nullptr;
  const TPropInfo* prop = c->GetItemClass() ? TReferentItem::FindItemProperty(c->GetItemClass(), propName) : nullptr;
  if (!prop)
    throw EAssertionFailed(
        Format("vq7func.FindItemByStrProp: class %s has no property '%s'", {c->GetItemClassName(), propName}), __FILE__,
        __LINE__);
  if (!c->IsLoaded()) return nullptr;
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    TReferentItem* item = At(c, i);
    if ((flags & fsActiveOnly) && !IsItemUsable(item)) continue;
    if (exceptIdent != kNoExceptIdent && item->GetIdent() == exceptIdent) continue;
    std::string text = GetStrProp(item, prop);
    if ((flags & fsCaseSensitive) ? text == value : SameText(text, value)) return item;
  }
  return nullptr;
}

TReferentItem* FindItemByStrPropAny(int32_t refNo, const std::string& propName, const std::string& value,
                                    int32_t flags) {
  return FindItemByStrProp(refNo, propName, value, kNoExceptIdent, flags);
}

TReferentItem* FindItemByCodeInCollection(TReferentCollection* collection, int32_t code, bool activeOnly) {
  if (!collection || code == 0) return nullptr;
  TReferentItem* inactive = nullptr;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* item = ObjectAs<TCustomNamedClassifierItem>(At(collection, i));
    if (!item || item->GetCode() != code) continue;
    if (IsItemUsable(item)) return item;
    if (!inactive) inactive = item;
  }
  return activeOnly ? nullptr : inactive;
}

TReferentItem* FindItemByCodeInColl(int32_t refNo, int32_t code, bool activeOnly) {
  return FindItemByCodeInCollection(CollectionByRefNo(refNo), code, activeOnly);
}

TReferentItem* FindItemByCodeInNamedColl(std::string_view collectionName, int32_t code, bool activeOnly) {
  return FindItemByCodeInCollection(FindCollectionByName(collectionName, true, true), code, activeOnly);
}

TReferentItem* FindItemByGUID(int32_t refNo, const std::string& guid) {
  if (guid.empty()) return nullptr;
  auto search = [&](TReferentCollection* c) -> TReferentItem* {
    for (int32_t i = 0; c && i < c->GetCount(); ++i)
      if (SameText(At(c, i)->GetGUIDString(), guid)) return At(c, i);
    return nullptr;
  };
  if (refNo != -1) return search(GetCollectionByRefNo(refNo, true, true));
  for (int32_t n = 0; n < kRefNoCount; ++n)
    if (TReferentItem* item = search(CollectionByRefNo(n))) return item;
  return nullptr;
}

TReferentItem* FindItemByName(int32_t refNo, const std::string& name, bool alsoAltName) {
  TReferentCollection* c = GetCollectionByRefNo(refNo, true, true);
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    TReferentItem* item = At(c, i);
    if (SameText(item->GetCaption(false), name) || (alsoAltName && SameText(item->GetCaption(true), name))) return item;
  }
  return nullptr;
}

TParameter* FindParameterByName(const std::string& name) {
  TReferentCollection* c = CollectionByRefNo(kParametersRefNo);
  if (!c || name.empty()) return nullptr;
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    auto* p = ObjectAs<TParameter>(At(c, i));
    if (p && SameText(p->FName.Value(), name)) return p;
  }
  return nullptr;
}

int32_t NextNumInGroup(int32_t last, const std::function<bool(int32_t)>& taken) {
  if (last < 0 || last > 255) throw ERangeError("Range check error");
  int32_t n = last;
  do {
    n = (n + 1) % 256;
    if (n != 0 && !taken(n)) return n;
  } while (n != last);
  return -1;
}

}  // namespace vq
