#include "domain/model/cellarbycodes.h"

#include "core/text/localize.h"
#include "core/text/smalllists.h"
#include "core/values/integerset.h"
#include "domain/model/finders.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

tErrorDescr eCellarbyCodeTaken{
    .Code = 4117, .Raise = 1, .NoLastError = 1, .Format = "Cellarby code '%s' is already assigned to '%s' (%s)"};
tErrorDescr eCellarbyCodeSymbols{
    .Code = 4118,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Illegal symbol in Cellarby code: only '0'..'9', 'A'..'Z' and 'a'..'z' are accepted"};

namespace {

constexpr const char* kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int32_t kDigits = 4;
constexpr const char* kCodeProperty = "CellarbyCode";

bool OfAlphabet(const std::string& text) { return text.find_first_not_of(kAlphabet) == std::string::npos; }

}  // namespace

TCellarby4CodeController::TCellarby4CodeController()
    : converter_(std::make_unique<TNotationConverter>(kAlphabet, kDigits)) {}

TCellarby4CodeController::~TCellarby4CodeController() = default;

TIntegerSet& TCellarby4CodeController::UsedCodes(TReferentCollection* collection) {
  std::unique_ptr<TIntegerSet>& used = used_[collection->GetNameText()];
  if (!used) {
    used = std::make_unique<TIntegerSet>();
    used->SetHigh(int32_t(converter_->getMaxValue()));
    used->SetLow(int32_t(converter_->getMinValue()));
  }
  used->Fill(false);
  const TPropInfo* prop =
      collection->GetItemClass() ? TReferentItem::FindItemProperty(collection->GetItemClass(), kCodeProperty) : nullptr;
  for (int32_t i = 0; prop && i < collection->GetCount(); ++i) {
    const std::string code = GetStrProp(collection->Item(i), prop);
    // Codes that are no base-62 number of four digits take no place.
    if (!code.empty() && code.size() <= size_t(kDigits) && OfAlphabet(code))
      used->setBitState(int32_t(converter_->convertFrom(code)), 1);
  }
  return *used;
}

std::string TCellarby4CodeController::FindFreeCode(TReferentCollection* collection, const std::string& wanted) {
  TIntegerSet& used = UsedCodes(collection);
  if (wanted != "?" && !wanted.empty() && wanted.size() <= size_t(kDigits) && OfAlphabet(wanted)) {
    const int32_t value = int32_t(converter_->convertFrom(wanted));
    if (!used.getBitState(value)) return converter_->convertIntoPadded(kDigits, value);
  }
  int32_t free = 0;
  if (!used.findState(false, free))
    AssertFailed("TCellarby4CodeController.findFreeCode: can not find free CB4 code", __FILE__, __LINE__);
  return converter_->convertIntoPadded(kDigits, free);
}

void TCellarby4CodeController::FillRequiredProps(TStrings& list) const { list.Add(std::string(kCodeProperty) + "=?"); }

void TCellarby4CodeController::ValidateProps(int32_t refNo, TStrings& list) {
  const int index = list.IndexOfName(kCodeProperty);
  TReferentCollection* collection = CollectionByRefNo(refNo);
  if (index < 0 || collection == nullptr) return;
  const std::string code = list.IndexOfName("Code") >= 0 ? list.Values("Code") : std::string("?");
  list.SetValueFromIndex(index, FindFreeCode(collection, code));
}

void TCellarby4CodeController::CheckCode(TReferentItem* item, const std::string& code) const {
  if (!OfAlphabet(code)) ProcessErrorDescr(eCellarbyCodeSymbols, {});
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  if (code.empty() || collection == nullptr) return;
  // Codes are digits of base 62: "a" and "A" are different codes.
  if (TReferentItem* other =
          FindItemByStrProp(collection->GetRefID(), kCodeProperty, code, item->GetIdent(), fsCaseSensitive))
    ProcessErrorDescr(eCellarbyCodeTaken, {code, Translate(other->GetClassCaption()), other->GetCaption(false)});
}

TCellarby4CodeController& Cellarby4CodeController() {
  static TCellarby4CodeController controller;
  return controller;
}

}  // namespace vq
