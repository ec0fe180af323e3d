#include "script/hostinterface.h"

#include <algorithm>
#include <cstring>

#include "domain/model/finders.h"
#include "domain/settings/parameters.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "script/sysns.h"

namespace vq::script {

VQ_BEGIN_CLASS(TNonCashCallBackSupport)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7IFPSInterface)
VQ_PROP(CashUser, &Self::GetCashUser, nullptr);
VQ_END_CLASS

int32_t CopyToCallBackBuffer(const std::string& text, char* buffer, int32_t size) {
  const int32_t length = int32_t(text.size());
  if (buffer && size > 0) {
    if (length < size) {
      std::memcpy(buffer, text.data(), text.size());
      buffer[length] = '\0';
    } else {
      std::memcpy(buffer, text.data(), size_t(size));
    }
  }
  return length;
}

bool TNonCashCallBackSupport::GetIntParameter(IInterface*, int32_t, const char* name, int32_t& value) {
  TParameter* parameter = name ? FindParameterByName(name) : nullptr;
  if (!parameter) return false;
  value = parameter->GetShortValue();
  return true;
}

bool TNonCashCallBackSupport::GetStrParameter(IInterface*, int32_t, const char* name, char* buffer, int32_t size,
                                              int32_t& length) {
  TParameter* parameter = name ? FindParameterByName(name) : nullptr;
  if (!parameter) return false;
  length = CopyToCallBackBuffer(parameter->GetStringValue().Value(), buffer, size);
  return true;
}

bool TNonCashCallBackSupport::GetOrdProperty(IInterface*, TObject* object, const char* name, int32_t& value) {
  return script::GetOrdProperty(object, name ? name : "", value);
}

bool TNonCashCallBackSupport::GetInt64Property(IInterface*, TObject* object, const char* name, int64_t& value) {
  return script::GetInt64Property(object, name ? name : "", value);
}

bool TNonCashCallBackSupport::GetStrProperty(IInterface*, TObject* object, const char* name, char* buffer, int32_t size,
                                             int32_t& length) {
  std::string text;
  const bool ok = script::GetStrProperty(object, name ? name : "", text);
  length = CopyToCallBackBuffer(text, buffer, size);
  return ok;
}

bool TNonCashCallBackSupport::GetObjectInterface(IInterface*, TObject* object, const TGUID& iid, void** out) {
  if (out) *out = nullptr;
  return object && out && object->GetInterface(iid, out);
}

namespace {

// The collection of that number after its load; null when the program has none.
TReferentCollection* LoadedCollection(int32_t refNo) {
  if (refNo < 1 || refNo >= kRefNoCount || !CollectionByRefNo(refNo)) return nullptr;
  return GetCollectionByRefNo(refNo, true, false);
}

}  // namespace

int32_t TNonCashCallBackSupport::GetRefItemCount(IInterface*, int32_t refNo) {
  TReferentCollection* c = LoadedCollection(refNo);
  return c ? c->GetCount() : 0;
}

TObject* TNonCashCallBackSupport::GetRefItem(IInterface*, int32_t refNo, int32_t index) {
  TReferentCollection* c = LoadedCollection(refNo);
  if (!c || index < 0 || index >= c->GetCount()) return nullptr;
  return c->Item(index);
}

void TNonCashCallBackSupport::SetStringLength(std::string& text, int32_t length) {
  text.resize(size_t(std::max(length, 0)));
}

TVQ7IFPSInterface::TVQ7IFPSInterface()
    : callBack_(static_cast<iVQ7InterfaceCallBack*>(new TNonCashCallBackSupport)),
      cashUser_(std::make_unique<TCashUser>()) {}

TVQ7IFPSInterface::~TVQ7IFPSInterface() = default;

int32_t TVQ7IFPSInterface::GetCheckItemByNumber(int32_t number, int32_t) {
  return callBack_->GetCheckItemByNumber(nullptr, number);
}

int32_t TVQ7IFPSInterface::GetCheckItemCount(int32_t) { return callBack_->GetCheckItemCount(nullptr); }

TObject* TVQ7IFPSInterface::GetCurrentOrder() { return callBack_->GetCurrentOrder(nullptr); }

bool TVQ7IFPSInterface::GetInt64Property(TObject* object, const std::string& name, int64_t& value) {
  return callBack_->GetInt64Property(nullptr, object, name.c_str(), value);
}

bool TVQ7IFPSInterface::GetOrdProperty(TObject* object, const std::string& name, int32_t& value) {
  return callBack_->GetOrdProperty(nullptr, object, name.c_str(), value);
}

TVQ7IFPSInterface& VQ7IFPSInterface() {
  static TVQ7IFPSInterface* const object = new TVQ7IFPSInterface;
  return *object;
}

}  // namespace vq::script
