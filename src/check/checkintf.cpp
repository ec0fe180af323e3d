#include "check/checkintf.h"

#include <string>

#include "check/bindingparts.h"
#include "check/checkitem.h"
#include "check/dishes.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/currencies.h"
#include "refs/items/referent.h"
#include "rtl/checkedint.h"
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

int64_t RootKeyOf(const TOrderSessions* root) {
  return root ? static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(root->Visit)) << 32 |
                                     static_cast<uint32_t>(root->OrderIdent))
              : 0;
}

}  // namespace

ICheckItem* CheckItemIntf(TCheckItem* item) { return item ? item->GetIntf() : nullptr; }

ICheckItemList* CheckItemListIntf(TCheckItemList* list) { return list ? list->GetIntf() : nullptr; }

// ---- the check-item operations

template <class I>
int32_t TCheckItemIntfOf<I>::GetMainParentIdent() {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(FItem->GetRefItem());
  return named ? named->GetMainParentIdent() : 0;
}

template <class I>
int32_t TCheckItemIntfOf<I>::GetRefColNum() {
  return FItem->GetRefColNum();
}

template <class I>
bool TCheckItemIntfOf<I>::CanEdit() {
  return FItem->CanEdit();
}

template <class I>
ICheckItem* TCheckItemIntfOf<I>::GetSession() {
  return CheckItemIntf(FItem->GetSession());
}

template <class I>
ICheckItemList* TCheckItemIntfOf<I>::GetRootList() {
  return CheckItemListIntf(FItem->GetRoot());
}

template <class I>
IReferentItem* TCheckItemIntfOf<I>::GetRefItem() {
  TReferentItem* item = FItem->GetRefItem();
  return item ? static_cast<IReferentItem*>(item) : nullptr;
}

template <class I>
int32_t TCheckItemIntfOf<I>::GetUNI() {
  return FItem->GetUNI();
}

template <class I>
int64_t TCheckItemIntfOf<I>::GetValue(const char* name, int64_t def) {
  return name ? FItem->GetValue(name, def) : def;
}

template <class I>
ICheckItemList* TCheckItemIntfOf<I>::GetList(const char* name) {
  try {
    const TPropInfo* prop = name ? FItem->ClassType()->FindProperty(name) : nullptr;
    if (!prop || prop->Kind != tkClass) return nullptr;
    return CheckItemListIntf(ObjectAs<TCheckItemList>(GetObjectProp(FItem, prop)));
  } catch (...) {
    return nullptr;
  }
}

template class TCheckItemIntfOf<ICheckItem>;
template class TCheckItemIntfOf<ICheckCurrLine>;
template class TCheckItemIntfOf<IPayBinding>;
template class TCheckItemIntfOf<IPrintCheck>;

namespace {

ICheckCurrLine* CurrLineIntf(TCheckCurrLine* line) {
  void* found = nullptr;
  ICheckItem* intf = CheckItemIntf(line);
  return intf && intf->QueryInterface(ICheckCurrLine::IID, &found) == S_OK ? static_cast<ICheckCurrLine*>(found)
                                                                           : nullptr;
}

IPayBinding* BindingIntf(tPayBinding* binding) {
  void* found = nullptr;
  ICheckItem* intf = CheckItemIntf(binding);
  return intf && intf->QueryInterface(IPayBinding::IID, &found) == S_OK ? static_cast<IPayBinding*>(found) : nullptr;
}

TCurrency* CurrencyOf(IReferentItem* item) {
  return item ? ObjectAs<TCurrency>(dynamic_cast<TObject*>(item)) : nullptr;
}

class TCheckCurrLineIntf final : public TCheckItemIntfOf<ICheckCurrLine> {
 public:
  using TCheckItemIntfOf::TCheckItemIntfOf;
  TCheckCurrLine* Line() const { return static_cast<TCheckCurrLine*>(FItem); }
  int32_t GetPrepayCount() override { return static_cast<int32_t>(Line()->GetPrepays().size()); }
  ICheckItem* GetPrepay(int32_t index) override {
    const auto& prepays = Line()->GetPrepays();
    return index >= 0 && size_t(index) < prepays.size() ? CheckItemIntf(prepays[size_t(index)]) : nullptr;
  }
  bool HasChangeLine() override {
    tPrintCheckItem* receipt = Line()->GetPrintCheck();
    if (!receipt) return false;
    for (TPayLine* pay : receipt->GetPayLines())
      if (pay && pay->ChangeForCurr == Line()->Sifr && pay->ChangeForOwnerInfo == Line()->GetOwnerInfo()) return true;
    return false;
  }
  int32_t GetBindingCount() override { return static_cast<int32_t>(Line()->GetBindings().size()); }
  IPayBinding* GetBinding(int32_t index) override {
    const auto& bindings = Line()->GetBindings();
    return index >= 0 && size_t(index) < bindings.size() ? BindingIntf(bindings[size_t(index)]) : nullptr;
  }
  int64_t GetBasicRate() override { return Line()->GetBasicRate(); }
  int64_t GetBindingsPriceSum() override {
    int64_t sum = 0;
    for (tPayBinding* binding : Line()->GetBindings())
      if (binding) sum = CheckedAdd(sum, binding->GetPriceSum().Value());
    return sum;
  }
  int32_t GetPayUNIForOwnerInfo() override { return Line()->PayUNIForOwnerInfo; }
};

class TPayBindingIntf final : public TCheckItemIntfOf<IPayBinding> {
 public:
  using TCheckItemIntfOf::TCheckItemIntfOf;
  tPayBinding* Binding() const { return static_cast<tPayBinding*>(FItem); }
  ICheckItem* GetDish() override { return CheckItemIntf(Binding()->GetDish()); }
  ICheckItem* GetChargeLine() override {
    TDish* dish = Binding()->GetDish();
    return dish ? CheckItemIntf(dish->GetChargeLine()) : nullptr;
  }
  ICheckCurrLine* GetCurrLine() override { return CurrLineIntf(Binding()->GetCurrLine()); }
  IInterface* GetReserved() override { return nullptr; }
  bool IsClosedOrFaulty() override { return Binding()->IsClosedOrFaulty(); }
  int32_t GetSeat() override { return Binding()->Seat; }
  ICheckItemList* GetTaxes() override { return CheckItemListIntf(Binding()->GetTaxes()); }
  ICheckItemList* GetDiscParts() override { return CheckItemListIntf(Binding()->GetDiscParts()); }
  int64_t GetPaySum() override { return Binding()->GetPaySum().Value(); }
  int64_t GetDistrDiscounts() override { return Binding()->GetDistrDiscounts().Value(); }
  int64_t GetTaxesAdded() override { return Binding()->GetTaxesAdded().Value(); }
  int64_t GetTaxesIncluded() override { return Binding()->GetTaxes()->GetIncludedTaxTotal().Value(); }
};

// The receipt's pay lines as a list interface over the receipt's own vector.
class TPayLinesIntf final : public ICheckItemList {
 public:
  explicit TPayLinesIntf(tPrintCheckItem* receipt) : FReceipt(receipt) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == ICheckItemList::IID || iid == IInterface::IID) {
      *obj = static_cast<ICheckItemList*>(this);
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  ICheckItem* FindByUNI(int32_t uni) override {
    const int32_t index = IndexOfUNI(uni);
    return index >= 0 ? GetItem(index) : nullptr;
  }
  int32_t IndexOfUNI(int32_t uni) override {
    const auto& lines = FReceipt->GetPayLines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] && lines[i]->GetUNI() == uni) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t IndexOfRefItem(TReferentItem* refItem) override {
    const auto& lines = FReceipt->GetPayLines();
    for (size_t i = 0; refItem && i < lines.size(); ++i)
      if (lines[i] && lines[i]->Sifr == refItem->GetIdent() && lines[i]->GetRefItem() == refItem)
        return static_cast<int32_t>(i);
    return -1;
  }
  void GetRootKey(int64_t& key) override { key = RootKeyOf(FReceipt->GetRoot()); }
  int32_t GetCount() override { return static_cast<int32_t>(FReceipt->GetPayLines().size()); }
  ICheckItem* GetItem(int32_t index) override {
    const auto& lines = FReceipt->GetPayLines();
    return index >= 0 && size_t(index) < lines.size() ? CheckItemIntf(lines[size_t(index)]) : nullptr;
  }
  TCheckItemList* GetInstance() override { return nullptr; }

 private:
  tPrintCheckItem* FReceipt;
};

class TPrintCheckIntf final : public TCheckItemIntfOf<IPrintCheck> {
 public:
  explicit TPrintCheckIntf(TCheckItem* item) : TCheckItemIntfOf(item), FPayLines(static_cast<tPrintCheckItem*>(item)) {}
  tPrintCheckItem* Receipt() const { return static_cast<tPrintCheckItem*>(FItem); }
  bool HasNoPaymentParts() override { return Receipt()->HasNoPaymentParts(); }
  ICheckItemList* GetPayLines() override { return &FPayLines; }
  ICheckCurrLine* FindCurrLine(IReferentItem* currency, const char* ownerInfo) override {
    return CurrLineIntf(Receipt()->FindCurrLine(CurrencyOf(currency), ownerInfo ? ownerInfo : ""));
  }
  int32_t GetCurrLineCount() override { return Receipt()->GetCurrLineCount(); }
  ICheckCurrLine* GetCurrLine(int32_t index) override {
    return index >= 0 && index < Receipt()->GetCurrLineCount()
               ? CurrLineIntf(ObjectAs<TCheckCurrLine>(Receipt()->GetCurrLine(index)))
               : nullptr;
  }
  int64_t GetAmountDue(IReferentItem* currency) override {
    return Receipt()->GetAmountDue(CurrencyOf(currency)).Value();
  }

 private:
  TPayLinesIntf FPayLines;
};

}  // namespace

std::unique_ptr<TCheckItemCompanion> CreateCheckItemCompanion(TCheckItem* item) {
  if (ObjectAs<TCheckCurrLine>(item)) return std::make_unique<TCheckCurrLineIntf>(item);
  if (ObjectAs<tPayBinding>(item)) return std::make_unique<TPayBindingIntf>(item);
  if (ObjectAs<tPrintCheckItem>(item)) return std::make_unique<TPrintCheckIntf>(item);
  return std::make_unique<TCheckItemIntf>(item);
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

void TCheckItemListIntf::GetRootKey(int64_t& key) { key = RootKeyOf(FList->GetRoot()); }

int32_t TCheckItemListIntf::GetCount() { return FList->Count(); }

ICheckItem* TCheckItemListIntf::GetItem(int32_t index) {
  return index >= 0 && index < FList->Count() ? CheckItemIntf(FList->CheckItem(index)) : nullptr;
}

}  // namespace vq
