#include "olap/cube/memorytable.h"

#include <cmath>
#include <cstring>

#include "olap/cube/fieldinfos.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

// Field type numbers of the record format.
enum : int32_t {
  kString = 1,
  kSmallint = 2,
  kInteger = 3,
  kBoolean = 5,
  kFloat = 6,
  kCurrency = 7,
  kBCD = 8,
  kDate = 9,
  kTime = 10,
  kDateTime = 11,
  kWideString = 24,
  kLargeint = 25,
  kFMTBcd = 37
};
constexpr int32_t kTailSize = 8;
// Day 1 is 1 January of year 1; the date type counts from 30 December 1899.
constexpr int64_t kDateDelta = 693594;
constexpr double kMsPerDay = 86400000.0;

template <class T>
T ReadLE(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

template <class T>
void WriteLE(char* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

// Reads the structure, checking every count and length against what is left.
class TStructureReader {
 public:
  explicit TStructureReader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  size_t Left() const { return text_.size() - at_; }
  int32_t Int() {
    if (Left() < 4) throw MTError("Structure stream ends too early");
    const int32_t value = ReadLE<int32_t>(text_.data() + at_);
    at_ += 4;
    return value;
  }
  std::string Text(int32_t length) {
    if (length < 0 || size_t(length) > Left()) throw MTError("Structure stream ends too early");
    std::string value(text_.substr(at_, size_t(length)));
    at_ += size_t(length);
    return value;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

void AppendInt(std::string& out, int32_t value) {
  char bytes[4];
  WriteLE(bytes, value);
  out.append(bytes, 4);
}

}  // namespace

std::string FieldTypeName(int32_t type) {
  return type >= 0 && type < kFieldTypeCount ? kFieldTypeNames[size_t(type)] : "ftUnknown";
}

int32_t TMemoryTable::SlotSize(int32_t field) const {
  const TMemFieldDef& def = defs_.at(size_t(field));
  switch (def.DataType) {
    case kString:
    case kWideString:
      return def.Size + 1;
    case kSmallint:
    case kBoolean:
      return 2;
    case kInteger:
      return 4;
    case kFloat:
    case kCurrency:
    case kDate:
    case kTime:
    case kDateTime:
    case kLargeint:
      return 8;
    case kBCD:
    case kFMTBcd:
      return 34;
    default:
      throw MTError(Format("FieldType (%s) of Field \"%s\" not supported!", {FieldTypeName(def.DataType), def.Name}));
  }
}

void TMemoryTable::Layout() {
  int64_t size = 0;
  offsets_.clear();
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (defs_[i].Size < 0) throw MTError("Negative field size of " + defs_[i].Name);
    size += SlotSize(int32_t(i));
  }
  if (size + kTailSize >= 65536) throw ERangeError("Record size of 65536 bytes or more");
  // Each value read needs its slot's place: kept, not summed again per read.
  offsets_.reserve(defs_.size() + 1);
  int32_t at = 0;
  for (size_t i = 0; i < defs_.size(); ++i) {
    offsets_.push_back(at);
    at += SlotSize(int32_t(i));
  }
  offsets_.push_back(at);
  dataSize_ = int32_t(size);
  recordSize_ = dataSize_ + kTailSize;
  records_.clear();
  count_ = 0;
  index_ = -1;
  state_ = TState::Browse;
}

void TMemoryTable::SetFieldDefs(std::vector<TMemFieldDef> defs) {
  defs_ = std::move(defs);
  Layout();
}

void TMemoryTable::LoadStructure(std::string_view structure) {
  defs_.clear();
  offsets_.clear();
  TStructureReader reader(structure);
  std::vector<TMemFieldDef> defs;
  if (!reader.AtEnd()) {
    const int32_t n = reader.Int();
    // Each definition takes at least 20 bytes.
    if (n < 0 || size_t(n) > reader.Left() / 20) throw MTError("Structure stream holds a wrong field count");
    for (int32_t i = 0; i < n; ++i) {
      TMemFieldDef def;
      def.Name = reader.Text(reader.Int());
      def.Attributes = uint32_t(reader.Int());
      def.DataType = reader.Int();
      def.Precision = reader.Int();
      def.Size = reader.Int();
      defs.push_back(std::move(def));
    }
  }
  SetFieldDefs(std::move(defs));
  count_ = reader.AtEnd() ? 0 : reader.Int();
  if (count_ < 0) throw MTError("Structure stream holds a negative record count");
}

std::string TMemoryTable::SaveStructure() const {
  std::string out;
  AppendInt(out, int32_t(defs_.size()));
  for (const TMemFieldDef& def : defs_) {
    AppendInt(out, int32_t(def.Name.size()));
    out += def.Name;
    AppendInt(out, int32_t(def.Attributes));
    AppendInt(out, def.DataType);
    AppendInt(out, def.Precision);
    AppendInt(out, def.Size);
  }
  AppendInt(out, count_);
  return out;
}

void TMemoryTable::CheckRecordBytes(int64_t size) {
  if (RecordBytes() == size) return;
  // A table whose count its bytes do not hold is left empty, never half read.
  const int32_t count = count_;
  count_ = 0;
  records_.clear();
  throw MTError(Format("Record text of %d bytes does not hold %d records of %d bytes", {size, count, recordSize_}));
}

void TMemoryTable::LoadFromStrings(std::string_view structure, std::string_view records) {
  LoadStructure(structure);
  CheckRecordBytes(int64_t(records.size()));
  records_.assign(records);
}

void TMemoryTable::AdoptRecords(std::string&& records) {
  CheckRecordBytes(int64_t(records.size()));
  records_ = std::move(records);
  index_ = -1;
}

bool TMemoryTable::Next() {
  if (count_ == 0 || index_ >= count_ - 1) {
    index_ = count_;
    return false;
  }
  ++index_;
  return true;
}

bool TMemoryTable::Prior() {
  if (count_ == 0 || index_ <= 0) {
    index_ = -1;
    return false;
  }
  --index_;
  return true;
}

void TMemoryTable::SetRecNo(int32_t recNo) {
  if (recNo >= 1 && recNo <= count_) index_ = recNo - 1;
}

void TMemoryTable::GotoBookmark(int32_t bookmark) {
  if (bookmark < 0 || bookmark >= count_) throw MTError("Bookmark " + std::to_string(bookmark) + " not found!");
  index_ = bookmark;
}

int32_t TMemoryTable::Bookmark() const {
  const char* record = CurrentRecord();
  return record ? ReadLE<int32_t>(record + dataSize_) : -1;
}

const char* TMemoryTable::CurrentRecord() const {
  if (state_ != TState::Browse) return buffer_.data();
  if (index_ < 0 || index_ >= count_) return nullptr;
  return records_.data() + size_t(index_) * size_t(recordSize_);
}

int32_t TMemoryTable::SlotOffset(int32_t field) const {
  defs_.at(size_t(field));  // an unknown field raises
  return offsets_[size_t(field)];
}

bool TMemoryTable::GetFieldData(int32_t field, std::string& slot) const {
  const char* record = CurrentRecord();
  if (record == nullptr) return false;
  slot.assign(record + SlotOffset(field), size_t(SlotSize(field)));
  return slot.find_first_not_of('\0') != std::string::npos;
}

Variant TMemoryTable::Value(int32_t field) const {
  const char* record = CurrentRecord();
  if (record == nullptr) return Variant::Null();
  // Read in place: a copy of the slot would cost an allocation per value.
  const size_t at = size_t(SlotOffset(field));
  const std::string_view slot(record + at, size_t(offsets_[size_t(field) + 1]) - at);
  if (slot.find_first_not_of('\0') == std::string_view::npos) return Variant::Null();
  const char* p = slot.data();
  switch (defs_[size_t(field)].DataType) {
    case kString:
      return Variant(std::string(p, strnlen(p, slot.size())));
    case kWideString: {
      const size_t bytes = std::min<size_t>(ReadLE<uint16_t>(p), slot.size() - 2) & ~size_t(1);
      std::u16string wide(bytes / 2, u'\0');
      std::memcpy(wide.data(), p + 2, bytes);
      return Variant(WideToUtf8(wide));
    }
    case kSmallint:
      return Variant(int(ReadLE<int16_t>(p)));
    case kBoolean:
      return Variant(ReadLE<int16_t>(p) != 0);
    case kInteger:
      return Variant(int(ReadLE<int32_t>(p)));
    case kLargeint:
      return Variant(static_cast<long long>(ReadLE<int64_t>(p)));
    case kFloat:
    case kCurrency:
      return Variant(ReadLE<double>(p));
    case kDate:
      return Variant(double(ReadLE<int32_t>(p) - kDateDelta));
    case kTime:
      return Variant(ReadLE<int32_t>(p) / kMsPerDay);
    case kDateTime:
      return Variant(ReadLE<double>(p) / kMsPerDay - double(kDateDelta));
    default:
      return Variant(std::string(slot));  // BCD: the raw digits
  }
}

void TMemoryTable::SetValue(int32_t field, const Variant& value) {
  if (state_ == TState::Browse) throw MTError("Table is not in edit or insert state");
  const TMemFieldDef& def = defs_.at(size_t(field));
  const int32_t size = SlotSize(field);
  std::string slot(size_t(size), '\0');
  char* p = slot.data();
  if (!value.IsNull()) switch (def.DataType) {
      case kString: {
        const std::string text = value.AsString();
        std::memcpy(p, text.data(), std::min(text.size(), size_t(def.Size)));
        break;
      }
      case kWideString: {
        const std::u16string wide = Utf8ToWide(value.AsString());
        // The slot keeps its shared size; a text that does not fit is refused.
        if (2 + 2 * wide.size() > size_t(size))
          throw MTError(Format("Value of %d characters does not fit Field \"%s\"", {int64_t(wide.size()), def.Name}));
        WriteLE(p, uint16_t(2 * wide.size()));
        std::memcpy(p + 2, wide.data(), 2 * wide.size());
        break;
      }
      case kSmallint:
        WriteLE(p, int16_t(value.AsInt64()));
        break;
      case kBoolean:
        WriteLE(p, int16_t(value.AsInt64() != 0 ? 1 : 0));
        break;
      case kInteger:
        WriteLE(p, int32_t(value.AsInt64()));
        break;
      case kLargeint:
        WriteLE(p, int64_t(value.AsInt64()));
        break;
      case kFloat:
      case kCurrency:
        WriteLE(p, value.AsDouble());
        break;
      case kDate:
        WriteLE(p, int32_t(std::floor(value.AsDouble()) + double(kDateDelta)));
        break;
      case kTime: {
        const double days = value.AsDouble();
        WriteLE(p, int32_t(std::llround((days - std::floor(days)) * kMsPerDay)));
        break;
      }
      case kDateTime:
        WriteLE(p, std::round((value.AsDouble() + double(kDateDelta)) * kMsPerDay));
        break;
      default: {
        const std::string raw = value.AsString();
        std::memcpy(p, raw.data(), std::min(raw.size(), slot.size()));
      }
    }
  std::memcpy(buffer_.data() + SlotOffset(field), slot.data(), slot.size());
}

void TMemoryTable::Append() {
  buffer_.assign(size_t(recordSize_), '\0');
  state_ = TState::Insert;
}

void TMemoryTable::Edit() {
  if (index_ < 0 || index_ >= count_) throw MTError("No current record to edit");
  buffer_.assign(records_, size_t(index_) * size_t(recordSize_), size_t(recordSize_));
  state_ = TState::Edit;
}

void TMemoryTable::Post() {
  if (state_ == TState::Edit) {
    WriteLE(buffer_.data() + dataSize_, index_);
    records_.replace(size_t(index_) * size_t(recordSize_), size_t(recordSize_), buffer_);
  } else if (state_ == TState::Insert) {
    WriteLE(buffer_.data() + dataSize_, count_);
    records_ += buffer_;
    index_ = count_;
    ++count_;
  }
  state_ = TState::Browse;
}

void TMemoryTable::Delete() {
  if (index_ < 0 || index_ >= count_) return;
  records_.erase(size_t(index_) * size_t(recordSize_), size_t(recordSize_));
  --count_;
  if (count_ == 0)
    index_ = -1;
  else if (index_ >= count_)
    index_ = count_ - 1;
}

}  // namespace vq
