#include "localdb/base/dbvalue.h"

#include <charconv>

#include "rtl/variant.h"

namespace vq {

VQ_BEGIN_CLASS(TdbBlobValue)
VQ_IMPLEMENTS(IBlobValue);
VQ_END_CLASS

namespace {

std::string FloatText(long double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
  return std::string(buf, res.ptr);
}

}  // namespace

IBlobValuePtr MakeBlobValue(std::string bytes) { return IBlobValuePtr(new TdbBlobValue(std::move(bytes))); }

TVarRec BlobParam(const IBlobValuePtr& blob) { return TVarRec(static_cast<IInterface*>(blob.Get())); }

IBlobValuePtr VarRecBlob(const TVarRec& value) {
  if (value.VType != vtInterface || !value.VInterface()) return nullptr;
  IBlobValuePtr blob;
  Supports(value.VInterface(), blob);
  return blob;
}

int VarRecKindGroup(const TVarRec& value) {
  switch (value.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return 1;
    case vtWideChar:
    case vtPWideChar:
    case vtWideString:
      return 2;
    case vtInteger:
    case vtInt64:
      return 3;
    case vtExtended:
      return 4;
    case vtClass:
      return 5;
    case vtObject:
      return 6;
    case vtInterface:
      return 7;
    case vtPointer:
      return 8;
    default:
      return 0;
  }
}

std::string VarRecText(const TVarRec& value) {
  switch (value.VType) {
    case vtInteger:
      return std::to_string(value.VInteger());
    case vtInt64:
      return std::to_string(value.VInt64());
    case vtBoolean:
      return value.VBoolean() ? "True" : "False";
    case vtChar:
      return std::string(1, value.VChar());
    case vtExtended:
      return FloatText(value.VExtended());
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return value.VString();
    case vtWideChar:
      return WideToUtf8(std::u16string(1, value.VWideChar()));
    case vtPWideChar:
    case vtWideString:
      return WideToUtf8(value.VWideString());
    case vtCurrency:
      return FloatText(static_cast<long double>(value.VCurrency().Value) / 10000);
    case vtVariant:
      return VarToStr(value.VVariant());
    case vtInterface:
      if (IBlobValuePtr blob = VarRecBlob(value)) return blob->AsString();
      return value.VInterface() ? "(interface)" : "";
    case vtPointer:
      return value.VPointer() ? "(pointer)" : "";
    default:
      return "(" + std::to_string(value.VType) + ")";
  }
}

namespace {

std::vector<std::string>& MaskedTexts() {
  thread_local std::vector<std::string> texts;
  return texts;
}

}  // namespace

TMaskedParamScope::TMaskedParamScope(std::vector<std::string> secrets) : count_(0) {
  for (std::string& secret : secrets)
    if (!secret.empty()) {
      MaskedTexts().push_back(std::move(secret));
      ++count_;
    }
}

TMaskedParamScope::~TMaskedParamScope() { MaskedTexts().resize(MaskedTexts().size() - count_); }

bool IsMaskedParamText(std::string_view text) {
  for (const std::string& secret : MaskedTexts())
    if (secret == text) return true;
  return false;
}

std::string VarRecArrayToText(const TArrayOfConst& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    std::string text = VarRecText(values[i]);
    out += IsMaskedParamText(text) ? kMaskedParamText : text;
  }
  return out;
}

}  // namespace vq
