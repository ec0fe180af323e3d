// The interfaces through which other modules (scripts, print data) reach
// check items and check-item lists, in their method order. Every item and
// list answers them through a small companion object it owns: the item's
// lifetime is the interface's, so nothing is reference counted.
#pragma once

#include <cstdint>
#include <memory>

#include "rtl/intf.h"

namespace vq {

class TCheckItem;
class TCheckItemList;
class IReferentItem;
class TReferentItem;
class ICheckItemList;

class ICheckItem : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{5311878B-4A06-46D6-8BA8-61ECFE84007F}");
  virtual TCheckItem* GetInstance() = 0;
  // The reference item's main parent; 0 without either.
  virtual int32_t GetMainParentIdent() = 0;
  virtual int32_t GetRefColNum() = 0;
  virtual bool CanEdit() = 0;
  // The item's order session; null without one.
  virtual ICheckItem* GetSession() = 0;
  // The root of the item's check (an order: its own sessions); null unbound.
  virtual ICheckItemList* GetRootList() = 0;
  virtual IReferentItem* GetRefItem() = 0;
  virtual int32_t GetUNI() = 0;
  // As TCheckItem::GetValue; def on any failure.
  virtual int64_t GetValue(const char* name, int64_t def) = 0;
  // The check-item list a published property holds; null for anything else
  // and on any failure.
  virtual ICheckItemList* GetList(const char* name) = 0;

 protected:
  ~ICheckItem() = default;
};

class ICheckItemList : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{ED37F864-E9C6-4B24-BF94-8226C1BFDE78}");
  virtual ICheckItem* FindByUNI(int32_t uni) = 0;
  // The first position holding that UNI; -1 when none.
  virtual int32_t IndexOfUNI(int32_t uni) = 0;
  // The first position whose item refers to item; -1 when none.
  virtual int32_t IndexOfRefItem(TReferentItem* item) = 0;
  // The root's order ident low and visit high; 0 without a root.
  virtual void GetRootKey(int64_t& key) = 0;
  virtual int32_t GetCount() = 0;
  // Null for an empty entry or outside the list.
  virtual ICheckItem* GetItem(int32_t index) = 0;
  virtual TCheckItemList* GetInstance() = 0;

 protected:
  ~ICheckItemList() = default;
};

class IPayBinding;

// A receipt's currency line (extends the check-item interface).
class ICheckCurrLine : public ICheckItem {
 public:
  VQ_INTERFACE_GUID("{A387F04F-228B-471F-8D1A-70C626EC1004}");
  virtual int32_t GetPrepayCount() = 0;
  virtual ICheckItem* GetPrepay(int32_t index) = 0;
  // The receipt holds a change line for this line's currency and owner text.
  virtual bool HasChangeLine() = 0;
  virtual int32_t GetBindingCount() = 0;
  virtual IPayBinding* GetBinding(int32_t index) = 0;
  virtual int64_t GetBasicRate() = 0;
  // PriceSum over the bindings.
  virtual int64_t GetBindingsPriceSum() = 0;
  virtual int32_t GetPayUNIForOwnerInfo() = 0;

 protected:
  ~ICheckCurrLine() = default;
};

// A dish's pay binding (extends the check-item interface).
class IPayBinding : public ICheckItem {
 public:
  VQ_INTERFACE_GUID("{408F110C-C61D-4202-9F54-D2FAE2AD08E1}");
  virtual ICheckItem* GetDish() = 0;
  virtual ICheckItem* GetChargeLine() = 0;
  virtual ICheckCurrLine* GetCurrLine() = 0;
  // A slot the peers never call with a meaning: answers null.
  virtual IInterface* GetReserved() = 0;
  virtual bool IsClosedOrFaulty() = 0;
  virtual int32_t GetSeat() = 0;
  virtual ICheckItemList* GetTaxes() = 0;
  virtual ICheckItemList* GetDiscParts() = 0;
  virtual int64_t GetPaySum() = 0;
  virtual int64_t GetDistrDiscounts() = 0;
  virtual int64_t GetTaxesAdded() = 0;
  // The tax parts not added to the price.
  virtual int64_t GetTaxesIncluded() = 0;

 protected:
  ~IPayBinding() = default;
};

// A printed receipt (extends the check-item interface).
class IPrintCheck : public ICheckItem {
 public:
  VQ_INTERFACE_GUID("{1BC1EE02-3FCA-42B7-AB60-2C9D6341A73D}");
  virtual bool HasNoPaymentParts() = 0;
  // The pay lines attached to the receipt; their list object is the
  // receipt's own vector, so the list's GetInstance answers null.
  virtual ICheckItemList* GetPayLines() = 0;
  virtual ICheckCurrLine* FindCurrLine(IReferentItem* currency, const char* ownerInfo) = 0;
  virtual int32_t GetCurrLineCount() = 0;
  virtual ICheckCurrLine* GetCurrLine(int32_t index) = 0;
  virtual int64_t GetAmountDue(IReferentItem* currency) = 0;

 protected:
  ~IPrintCheck() = default;
};

// The interfaces of an item and of a list; null for null.
ICheckItem* CheckItemIntf(TCheckItem* item);
ICheckItemList* CheckItemListIntf(TCheckItemList* list);

// What an item owns of its companion.
class TCheckItemCompanion {
 public:
  virtual ~TCheckItemCompanion() = default;
  virtual ICheckItem* AsCheckItem() = 0;
};

// The companion the kind of item answers with: the receipt, currency-line
// and binding interfaces for those kinds, the check-item interface else.
std::unique_ptr<TCheckItemCompanion> CreateCheckItemCompanion(TCheckItem* item);

// The companion of an item: the check-item operations over I, which is the
// check-item interface or one that extends it.
template <class I>
class TCheckItemIntfOf : public I, public TCheckItemCompanion {
 public:
  explicit TCheckItemIntfOf(TCheckItem* item) : FItem(item) {}
  ICheckItem* AsCheckItem() override { return this; }
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == I::IID || iid == ICheckItem::IID || iid == IInterface::IID) {
      *obj = static_cast<I*>(this);
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  TCheckItem* GetInstance() override { return FItem; }
  int32_t GetMainParentIdent() override;
  int32_t GetRefColNum() override;
  bool CanEdit() override;
  ICheckItem* GetSession() override;
  ICheckItemList* GetRootList() override;
  IReferentItem* GetRefItem() override;
  int32_t GetUNI() override;
  int64_t GetValue(const char* name, int64_t def) override;
  ICheckItemList* GetList(const char* name) override;

 protected:
  TCheckItem* FItem;
};

using TCheckItemIntf = TCheckItemIntfOf<ICheckItem>;
extern template class TCheckItemIntfOf<ICheckItem>;
extern template class TCheckItemIntfOf<ICheckCurrLine>;
extern template class TCheckItemIntfOf<IPayBinding>;
extern template class TCheckItemIntfOf<IPrintCheck>;

class TCheckItemListIntf final : public ICheckItemList {
 public:
  explicit TCheckItemListIntf(TCheckItemList* list) : FList(list) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  ICheckItem* FindByUNI(int32_t uni) override;
  int32_t IndexOfUNI(int32_t uni) override;
  int32_t IndexOfRefItem(TReferentItem* item) override;
  void GetRootKey(int64_t& key) override;
  int32_t GetCount() override;
  ICheckItem* GetItem(int32_t index) override;
  TCheckItemList* GetInstance() override { return FList; }

 private:
  TCheckItemList* FList;
};

}  // namespace vq
