#include "localdb/dbvalue.h"

#include <charconv>
#include <mutex>
#include <unordered_set>

#include "rtl/variant.h"

namespace vq {

namespace {

// The live blob values. An interface element holds only an address, and the
// runtime's interface query is not available to tell a blob from another
// interface, so the blob values enter themselves here.
struct BlobRegistry {
  std::mutex lock;
  std::unordered_set<const void*> live;
};

BlobRegistry& Blobs() {
  static BlobRegistry r;
  return r;
}

const void* Address(const IBlobValue* blob) { return static_cast<const void*>(blob); }

std::string FloatText(long double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
  return std::string(buf, res.ptr);
}

}  // namespace

IBlobValue::IBlobValue() {
  std::lock_guard<std::mutex> g(Blobs().lock);
  Blobs().live.insert(Address(this));
}

IBlobValue::~IBlobValue() {
  std::lock_guard<std::mutex> g(Blobs().lock);
  Blobs().live.erase(Address(this));
}

IBlobValuePtr MakeBlobValue(std::string bytes) { return std::make_shared<TdbBlobValue>(std::move(bytes)); }

TVarRec BlobParam(const IBlobValuePtr& blob) {
  // The address travels as the element's interface pointer and is turned
  // back into the blob only by VarRecBlob, after the registry vouched for it.
  return TVarRec(reinterpret_cast<IInterface*>(const_cast<IBlobValue*>(blob.get())));
}

const IBlobValue* VarRecBlob(const TVarRec& value) {
  if (value.VType != vtInterface || !value.VInterface()) return nullptr;
  const void* address = value.VInterface();
  std::lock_guard<std::mutex> g(Blobs().lock);
  if (!Blobs().live.count(address)) return nullptr;
  return static_cast<const IBlobValue*>(address);
}

int VarRecKindGroup(const TVarRec& value) {
  switch (value.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString: return 1;
    case vtWideChar:
    case vtPWideChar:
    case vtWideString: return 2;
    case vtInteger:
    case vtInt64: return 3;
    case vtExtended: return 4;
    case vtClass: return 5;
    case vtObject: return 6;
    case vtInterface: return 7;
    case vtPointer: return 8;
    default: return 0;
  }
}

std::string VarRecText(const TVarRec& value) {
  switch (value.VType) {
    case vtInteger: return std::to_string(value.VInteger());
    case vtInt64: return std::to_string(value.VInt64());
    case vtBoolean: return value.VBoolean() ? "True" : "False";
    case vtChar: return std::string(1, value.VChar());
    case vtExtended: return FloatText(value.VExtended());
    case vtString:
    case vtPChar:
    case vtAnsiString: return value.VString();
    case vtWideChar: return WideToUtf8(std::u16string(1, value.VWideChar()));
    case vtPWideChar:
    case vtWideString: return WideToUtf8(value.VWideString());
    case vtCurrency: return FloatText(static_cast<long double>(value.VCurrency().Value) / 10000);
    case vtVariant: return VarToStr(value.VVariant());
    case vtInterface:
      if (const IBlobValue* blob = VarRecBlob(value)) return blob->AsString();
      return value.VInterface() ? "(interface)" : "";
    case vtPointer: return value.VPointer() ? "(pointer)" : "";
    default: return "(" + std::to_string(value.VType) + ")";
  }
}

std::string VarRecArrayToText(const TArrayOfConst& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += VarRecText(values[i]);
  }
  return out;
}

}  // namespace vq
