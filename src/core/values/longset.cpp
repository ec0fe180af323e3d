#include "core/values/longset.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rtl/filer.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TLongSet)
VQ_END_CLASS
VQ_BEGIN_CLASS(TLongSet256)
VQ_END_CLASS
VQ_BEGIN_CLASS(TLongSet2040)
VQ_END_CLASS
VQ_BEGIN_CLASS(TLongSetSized)
VQ_END_CLASS

void TLongSet::Changed() {
  if (OnChange) OnChange(this);
}

void TLongSet::CheckIndex(int32_t index) const {
  if (index < 0 || index >= GetByteSize() * 8) throw eSetException("Illegal Bit index for set class " + ClassName());
}

bool TLongSet::GetBit(int32_t index) const {
  CheckIndex(index);
  return (GetData()[index / 8] & (1u << (index % 8))) != 0;
}

void TLongSet::SetBit(int32_t index, bool value) {
  CheckIndex(index);
  uint8_t& byte = GetData()[index / 8];
  if (value)
    byte = uint8_t(byte | (1u << (index % 8)));
  else
    byte = uint8_t(byte & ~(1u << (index % 8)));
  Changed();
}

void TLongSet::Clear() {
  std::memset(GetData(), 0, size_t(GetByteSize()));
  Changed();
}

void TLongSet::SetAll() {
  std::memset(GetData(), 0xFF, size_t(GetByteSize()));
  Changed();
}

bool TLongSet::IsEmpty() const {
  const uint8_t* data = GetData();
  return std::all_of(data, data + GetByteSize(), [](uint8_t b) { return b == 0; });
}

int32_t TLongSet::CountBits() const {
  const uint8_t* data = GetData();
  int32_t n = 0;
  for (int32_t i = 0; i < GetByteSize(); ++i) n += std::popcount(data[i]);
  return n;
}

std::string TLongSet::GetAsString() const {
  return std::string(reinterpret_cast<const char*>(GetData()), size_t(GetByteSize()));
}

void TLongSet::SetAsString(std::string_view bytes) {
  if (!bytes.empty()) Clear();
  std::memset(GetData(), 0, size_t(GetByteSize()));
  std::memcpy(GetData(), bytes.data(), std::min(bytes.size(), size_t(GetByteSize())));
  Changed();
}

TByteSet TLongSet::GetAsByteSet() const {
  TByteSet out{};
  std::memcpy(out.data(), GetData(), std::min<size_t>(out.size(), size_t(GetByteSize())));
  return out;
}

void TLongSet::Assign(TPersistent* source) {
  if (source == nullptr) {
    Clear();
    Changed();
    return;
  }
  auto* set = ObjectAs<TLongSet>(source);
  if (set == nullptr || set->GetByteSize() != GetByteSize()) {
    TPersistent::Assign(source);
    return;
  }
  std::memmove(GetData(), set->GetData(), size_t(GetByteSize()));
  Changed();
}

void TLongSet::DefineProperties(TFiler& filer) {
  filer.DefineProperty("Data", MethodOf<&TLongSet::ReadData>(this), MethodOf<&TLongSet::WriteData>(this), true);
}

void TLongSet::ReadData(TReader& reader) { SetAsString(reader.ReadBinaryString()); }

void TLongSet::WriteData(TWriter& writer) { writer.WriteBinaryString(GetAsString()); }

std::string GetEnumNameChecked(const TTypeInfo* type, int64_t value, bool raiseOnBad) {
  const bool plain = type == TypeInfoOf<bool>() || type->Kind == tkChar || type->Kind == tkWChar || type->MinValue < 0;
  if (plain || (value >= type->MinValue && value <= type->MaxValue)) return GetEnumName(type, value);
  if (raiseOnBad) throw eEnumException("Bad value " + std::to_string(value) + " for enumeration type " + type->Name);
  return "* Bad value " + std::to_string(value) + " *";
}

VQ_BEGIN_CLASS(TCompareList)
VQ_END_CLASS
VQ_BEGIN_CLASS(tCompareListInsensitive)
VQ_END_CLASS
VQ_BEGIN_CLASS(tSortedCompareListInsensitive)
VQ_END_CLASS
VQ_BEGIN_CLASS(tSortedStringList)
VQ_END_CLASS
namespace exttypes {
VQ_BEGIN_CLASS(TInterfacedPersistent)
VQ_END_CLASS
}  // namespace exttypes

int TCompareList::CompareStrings(std::string_view a, std::string_view b) const { return CompareStr(a, b); }

int tCompareListInsensitive::CompareStrings(std::string_view a, std::string_view b) const { return CompareText(a, b); }

int TCompareList::IndexOfName(std::string_view name) const {
  if (!Sorted()) return TStringList::IndexOfName(name);
  std::string key(name);
  key += NameValueSeparator();
  int index = 0;
  Find(key, index);
  if (index >= Count()) return -1;
  // The whole name and its separator must match: "Pr" is not "Price=".
  const std::string line = Get(index);
  if (line.size() < key.size()) return -1;
  return CompareStrings(std::string_view(line).substr(0, key.size()), key) == 0 ? index : -1;
}

std::int32_t exttypes::TInterfacedPersistent::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t exttypes::TInterfacedPersistent::_Release() {
  const std::int32_t left = --refCount_;
  if (left == 0) Free();
  return left;
}

TLongSetSized::TLongSetSized(int32_t bits)
    : bits_(bits < 1 ? 1 : bits), size_((bits_ - 1) / 8 + 1), data_(new uint8_t[size_t(size_)]()) {}

}  // namespace vq
