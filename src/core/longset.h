// Bit sets over small integers, stored and transmitted as raw bytes (bit i in
// byte i / 8, lowest bit first): the membership lists of reference items.
// Also the checked naming of enumeration values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/stdtypes.h"

namespace vq {

VQ_DECLARE_EXCEPTION(eSetException, tInterfacedException);
VQ_DECLARE_EXCEPTION(eEnumException, tInterfacedException);

// A 256-member byte set: bit i of byte i / 8.
using TByteSet = std::array<uint8_t, 32>;

class TLongSet {
 public:
  virtual ~TLongSet() = default;
  TLongSet(const TLongSet&) = delete;
  TLongSet& operator=(const TLongSet&) = delete;

  // The class name reported in errors.
  virtual const char* ClassName() const { return "TLongSet"; }
  virtual uint8_t* GetData() = 0;
  virtual const uint8_t* GetData() const = 0;
  virtual int32_t GetByteSize() const { return 0; }
  int32_t GetMaxIndex() const { return GetByteSize() * 8 - 1; }
  // A new, empty set of the same class (and size).
  virtual std::unique_ptr<TLongSet> CreateEmpty() const = 0;

  // Bit access; an index outside 0..GetMaxIndex raises eSetException
  // "Illegal Bit index for set class <class name>".
  bool GetBit(int32_t index) const;
  bool Contains(int32_t index) const { return GetBit(index); }
  void SetBit(int32_t index, bool value);
  void Include(int32_t index) { SetBit(index, true); }
  void Exclude(int32_t index) { SetBit(index, false); }

  void Clear();
  void SetAll();
  bool IsEmpty() const;
  int32_t CountBits() const;

  // Exactly GetByteSize bytes.
  std::string GetAsString() const;
  // Clears, copies as many bytes as fit, then notifies.
  void SetAsString(std::string_view bytes);
  // The first 32 bytes, padded with empty bytes.
  TByteSet GetAsByteSet() const;
  // Copies the bytes of a set of the same byte size; nullptr clears. Any
  // other source raises EConvertError.
  void Assign(const TLongSet* source);

  // Called after every change with the set as sender.
  std::function<void(TLongSet*)> OnChange;

 protected:
  TLongSet() = default;
  void Changed();

 private:
  void CheckIndex(int32_t index) const;
};

// 256 bits in 32 bytes.
class TLongSet256 : public TLongSet {
 public:
  TLongSet256() = default;
  const char* ClassName() const override { return "TLongSet256"; }
  uint8_t* GetData() override { return data_.data(); }
  const uint8_t* GetData() const override { return data_.data(); }
  int32_t GetByteSize() const override { return 32; }
  std::unique_ptr<TLongSet> CreateEmpty() const override { return std::make_unique<TLongSet256>(); }

 private:
  std::array<uint8_t, 32> data_{};
};

// 2040 bits in 255 bytes.
class TLongSet2040 : public TLongSet {
 public:
  TLongSet2040() = default;
  const char* ClassName() const override { return "TLongSet2040"; }
  uint8_t* GetData() override { return data_.data(); }
  const uint8_t* GetData() const override { return data_.data(); }
  int32_t GetByteSize() const override { return 255; }
  std::unique_ptr<TLongSet> CreateEmpty() const override { return std::make_unique<TLongSet2040>(); }

 private:
  std::array<uint8_t, 255> data_{};
};

// n bits in (n - 1) / 8 + 1 bytes; the byte size, not n, bounds the index.
class TLongSetSized : public TLongSet {
 public:
  explicit TLongSetSized(int32_t bits);
  const char* ClassName() const override { return "TLongSetSized"; }
  uint8_t* GetData() override { return data_.get(); }
  const uint8_t* GetData() const override { return data_.get(); }
  int32_t GetByteSize() const override { return size_; }
  int32_t GetBitCount() const { return bits_; }
  std::unique_ptr<TLongSet> CreateEmpty() const override { return std::make_unique<TLongSetSized>(bits_); }

 private:
  int32_t bits_;
  int32_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace vq
