#include "core/longset.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rtl/sysutils.h"

namespace vq {

void TLongSet::Changed() {
  if (OnChange) OnChange(this);
}

void TLongSet::CheckIndex(int32_t index) const {
  if (index < 0 || index >= GetByteSize() * 8)
    throw eSetException(std::string("Illegal Bit index for set class ") + ClassName());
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

void TLongSet::Assign(const TLongSet* source) {
  if (source == nullptr) {
    Clear();
    Changed();
    return;
  }
  if (source->GetByteSize() != GetByteSize())
    throw EConvertError(std::string("Cannot assign a ") + source->ClassName() + " to a " + ClassName());
  std::memcpy(GetData(), source->GetData(), size_t(GetByteSize()));
  Changed();
}

TLongSetSized::TLongSetSized(int32_t bits)
    : bits_(bits < 1 ? 1 : bits), size_((bits_ - 1) / 8 + 1), data_(new uint8_t[size_t(size_)]()) {}

}  // namespace vq
