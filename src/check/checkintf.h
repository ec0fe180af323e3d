// The interfaces through which other modules (scripts, print data) reach
// check items and check-item lists, in their method order. Every item and
// list answers them through a small companion object it owns: the item's
// lifetime is the interface's, so nothing is reference counted.
#pragma once

#include <cstdint>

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

// The interfaces of an item and of a list; null for null.
ICheckItem* CheckItemIntf(TCheckItem* item);
ICheckItemList* CheckItemListIntf(TCheckItemList* list);

// The companions themselves (owned by their item or list).
class TCheckItemIntf final : public ICheckItem {
 public:
  explicit TCheckItemIntf(TCheckItem* item) : FItem(item) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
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

 private:
  TCheckItem* FItem;
};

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
