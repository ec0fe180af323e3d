#include "check/checkintf.h"

#include <string>

#include "check/checkitem.h"
#include "check/ordersessions.h"
#include "domain/namedclassifier.h"
#include "refs/referent.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

template <class I>
int32_t AnswerOnly(I* self, const TGUID& iid, void** obj) {
  if (iid == I::IID || iid == IInterface::IID) {
    *obj = static_cast<I*>(self);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

ICheckItem* CheckItemIntf(TCheckItem* item) { return item ? item->GetIntf() : nullptr; }

ICheckItemList* CheckItemListIntf(TCheckItemList* list) { return list ? list->GetIntf() : nullptr; }

// ---- TCheckItemIntf

int32_t TCheckItemIntf::QueryInterface(const TGUID& iid, void** obj) { return AnswerOnly<ICheckItem>(this, iid, obj); }

int32_t TCheckItemIntf::GetMainParentIdent() {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(FItem->GetRefItem());
  return named ? named->GetMainParentIdent() : 0;
}

int32_t TCheckItemIntf::GetRefColNum() { return FItem->GetRefColNum(); }

bool TCheckItemIntf::CanEdit() { return FItem->CanEdit(); }

ICheckItem* TCheckItemIntf::GetSession() { return CheckItemIntf(FItem->GetSession()); }

ICheckItemList* TCheckItemIntf::GetRootList() { return CheckItemListIntf(FItem->GetRoot()); }

IReferentItem* TCheckItemIntf::GetRefItem() {
  TReferentItem* item = FItem->GetRefItem();
  return item ? static_cast<IReferentItem*>(item) : nullptr;
}

int32_t TCheckItemIntf::GetUNI() { return FItem->GetUNI(); }

int64_t TCheckItemIntf::GetValue(const char* name, int64_t def) { return name ? FItem->GetValue(name, def) : def; }

ICheckItemList* TCheckItemIntf::GetList(const char* name) {
  try {
    const TPropInfo* prop = name ? FItem->ClassType()->FindProperty(name) : nullptr;
    if (!prop || prop->Kind != tkClass) return nullptr;
    return CheckItemListIntf(ObjectAs<TCheckItemList>(GetObjectProp(FItem, prop)));
  } catch (...) {
    return nullptr;
  }
}

// ---- TCheckItemListIntf

int32_t TCheckItemListIntf::QueryInterface(const TGUID& iid, void** obj) {
  return AnswerOnly<ICheckItemList>(this, iid, obj);
}

ICheckItem* TCheckItemListIntf::FindByUNI(int32_t uni) { return CheckItemIntf(FList->FindByUNI(uni)); }

int32_t TCheckItemListIntf::IndexOfUNI(int32_t uni) {
  for (int32_t i = 0, n = FList->Count(); i < n; ++i)
    if (TCheckItem* item = FList->CheckItem(i); item && item->GetUNI() == uni) return i;
  return -1;
}

int32_t TCheckItemListIntf::IndexOfRefItem(TReferentItem* refItem) {
  if (!refItem) return -1;
  for (int32_t i = 0, n = FList->Count(); i < n; ++i) {
    TCheckItem* item = FList->CheckItem(i);
    // Only an item naming that ident can refer to it: others are not looked up.
    if (item && item->Sifr == refItem->GetIdent() && item->GetRefItem() == refItem) return i;
  }
  return -1;
}

void TCheckItemListIntf::GetRootKey(int64_t& key) {
  const TOrderSessions* root = FList->GetRoot();
  key = root ? static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(root->Visit)) << 32 |
                                    static_cast<uint32_t>(root->OrderIdent))
             : 0;
}

int32_t TCheckItemListIntf::GetCount() { return FList->Count(); }

ICheckItem* TCheckItemListIntf::GetItem(int32_t index) {
  return index >= 0 && index < FList->Count() ? CheckItemIntf(FList->CheckItem(index)) : nullptr;
}

}  // namespace vq
