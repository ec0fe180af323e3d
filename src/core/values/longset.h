// Bit sets over small integers, stored and transmitted as raw bytes (bit i in
// byte i / 8, lowest bit first): the membership lists of reference items.
// Also the checked naming of enumeration values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/values/stdtypes.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_DECLARE_EXCEPTION(eSetException, tInterfacedException);
VQ_DECLARE_EXCEPTION(eEnumException, tInterfacedException);

// The name of an enumeration value. Booleans, character types and types with
// a negative lowest value answer the plain name; for other enumerations a
// value outside the range raises eEnumException "Bad value %d for
// enumeration type %s" when raiseOnBad, else answers "* Bad value %d *".
std::string GetEnumNameChecked(const TTypeInfo* type, int64_t value, bool raiseOnBad);

// A 256-member byte set: bit i of byte i / 8.
using TByteSet = std::array<uint8_t, 32>;

class TLongSet : public TPersistent {
  VQ_OBJECT(TLongSet, TPersistent)

 public:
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
  void Assign(TPersistent* source) override;
  // Streams the bytes as the defined property "Data" through the filer's
  // binary form; reading applies SetAsString.
  void DefineProperties(TFiler& filer) override;

  // Called after every change with the set as sender.
  std::function<void(TLongSet*)> OnChange;

 protected:
  TLongSet() = default;
  void Changed();

 private:
  void CheckIndex(int32_t index) const;
  void ReadData(TReader& reader);
  void WriteData(TWriter& writer);
};

// 256 bits in 32 bytes.
class TLongSet256 : public TLongSet {
  VQ_OBJECT(TLongSet256, TLongSet)

 public:
  TLongSet256() = default;
  uint8_t* GetData() override { return data_.data(); }
  const uint8_t* GetData() const override { return data_.data(); }
  int32_t GetByteSize() const override { return 32; }
  std::unique_ptr<TLongSet> CreateEmpty() const override { return std::make_unique<TLongSet256>(); }

 private:
  std::array<uint8_t, 32> data_{};
};

// 2040 bits in 255 bytes.
class TLongSet2040 : public TLongSet {
  VQ_OBJECT(TLongSet2040, TLongSet)

 public:
  TLongSet2040() = default;
  uint8_t* GetData() override { return data_.data(); }
  const uint8_t* GetData() const override { return data_.data(); }
  int32_t GetByteSize() const override { return 255; }
  std::unique_ptr<TLongSet> CreateEmpty() const override { return std::make_unique<TLongSet2040>(); }

 private:
  std::array<uint8_t, 255> data_{};
};

// n bits in (n - 1) / 8 + 1 bytes; the byte size, not n, bounds the index.
class TLongSetSized : public TLongSet {
  VQ_OBJECT(TLongSetSized, TLongSet)

 public:
  explicit TLongSetSized(int32_t bits);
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

// A string list comparing its strings case-sensitively by character codes.
class TCompareList : public TStringList {
  VQ_OBJECT(TCompareList, TStringList)

 public:
  // On a sorted list: the position where name + the name-value separator
  // would stand when the line there begins with both (by the list's
  // comparison); otherwise -1. Unsorted lists search linearly.
  int IndexOfName(std::string_view name) const;
  int CompareStrings(std::string_view a, std::string_view b) const override;
};

// The same comparing ASCII letters without case.
class tCompareListInsensitive : public TCompareList {
  VQ_OBJECT(tCompareListInsensitive, TCompareList)

 public:
  int CompareStrings(std::string_view a, std::string_view b) const override;
};

// Sorted from the moment they are created.
class tSortedCompareListInsensitive : public tCompareListInsensitive {
  VQ_OBJECT(tSortedCompareListInsensitive, tCompareListInsensitive)

 public:
  tSortedCompareListInsensitive() { SetSorted(true); }
};

class tSortedStringList : public TStringList {
  VQ_OBJECT(tSortedStringList, TStringList)

 public:
  tSortedStringList() { SetSorted(true); }
};

namespace exttypes {

// A persistent object with a reference count that frees itself when the
// count returns to 0; the count is 1 while the constructor runs, so an
// object handed out as an interface lives exactly as long as its references.
class TInterfacedPersistent : public vq::TAutoCreatePersistent, public virtual IInterface {
  VQ_OBJECT(TInterfacedPersistent, vq::TAutoCreatePersistent)

 public:
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return ++refCount_; }
  std::int32_t _Release() override;
  std::int32_t RefCount() const { return refCount_.load(); }

 private:
  std::atomic<std::int32_t> refCount_{0};
};

}  // namespace exttypes

}  // namespace vq
