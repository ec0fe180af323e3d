#include "refs/storage/memprovider.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rtl/object.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

int32_t FirstKey(TProviderKeys keys) { return keys.empty() ? 0 : keys[0]; }

bool NameBefore(const TMemoryFields::value_type& row, std::string_view name) { return row.first < name; }

class TMemoryRecordHandler : public TRecordHandler {
 public:
  using TRecordHandler::TRecordHandler;

  // Hot: run for every action of a server commit (see servertransactions.cpp).
  [[gnu::hot]] void StoreItem(TObject* item, TDataProvider* provider) override {
    auto& record = static_cast<TMemoryDataProvider*>(provider)->CurrentRecord();
    const TFieldList& fields = FieldsOf(item->ClassType());
    if (record.Fields.empty()) record.Fields.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto& [p, field] = fields[i];
      std::string& text = record.Fields.Slot(i, field);
      switch (p->Family) {
        case TValueFamily::Ordinal:
          text = std::to_string(GetInt64Prop(item, p));
          break;
        case TValueFamily::Float:
          FormatFloat(GetFloatProp(item, p), text);
          break;
        default:
          GetStrProp(item, p, text);
          break;
      }
    }
  }

  void LoadItem(TObject* item, TDataProvider* provider) override {
    auto& record = static_cast<TMemoryDataProvider*>(provider)->CurrentRecord();
    for (const TPropInfo* p : item->ClassType()->Properties()) {
      if (!p->HasSetter()) continue;
      auto it = record.Fields.find(FieldOf(p->Name));
      if (it == record.Fields.end()) continue;
      switch (p->Family) {
        case TValueFamily::Ordinal:
          SetInt64Prop(item, p, StrToInt64(it->second));
          break;
        case TValueFamily::Float:
          SetFloatProp(item, p, StrToFloat(it->second));
          break;
        case TValueFamily::String:
          SetStrProp(item, p, it->second);
          break;
        default:
          break;
      }
    }
  }

  void Initialize(TClass, TDataProvider*, int32_t, const TFieldNameFunc& fieldName) override {
    fieldName_ = fieldName;
    fields_.clear();
    KeyFields = {FieldOf("ItemIdent")};
  }

 private:
  using TFieldList = std::vector<std::pair<const TPropInfo*, std::string>>;

  std::string FieldOf(std::string_view prop) const { return fieldName_ ? fieldName_(prop) : std::string(prop); }

  // The stored properties of a class with their field names, worked out once
  // per class: every write of an item would otherwise map each name again.
  // In field name order, the order of a record's row: a record this class
  // wrote finds each field at its place in the list.
  const TFieldList& FieldsOf(TClass cls) {
    for (const auto& [c, list] : fields_)
      if (c == cls) return list;
    return AddFieldsOf(cls);
  }

  // Out of line: StoreItem runs for every item a commit writes.
  [[gnu::cold, gnu::noinline]] const TFieldList& AddFieldsOf(TClass cls) {
    TFieldList list;
    for (const TPropInfo* p : cls->Properties()) {
      if (!p->HasGetter()) continue;
      if (p->Family != TValueFamily::Ordinal && p->Family != TValueFamily::Float && p->Family != TValueFamily::String)
        continue;
      list.emplace_back(p, FieldOf(p->Name));
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return fields_.emplace_back(cls, std::move(list)).second;
  }

  // The shortest text that reads back as the same number (LoadItem's
  // StrToFloat), with the decimal separator it expects.
  static void FormatFloat(double value, std::string& text) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.assign(buffer, r.ptr);
    const char separator = FormatSettings().DecimalSeparator;
    if (separator != '.')
      if (const size_t dot = text.find('.'); dot != std::string::npos) text[dot] = separator;
  }

  TFieldNameFunc fieldName_;
  std::vector<std::pair<TClass, TFieldList>> fields_;
};

}  // namespace

// Out of line: StoreItem finds its fields at their places (Slot) and comes
// here only for a record another class wrote.
[[gnu::noinline]] std::string& TMemoryFields::operator[](std::string_view name) {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), name, NameBefore);
  if (it == rows_.end() || it->first != name) it = rows_.emplace(it, std::string(name), std::string());
  return it->second;
}

std::string& TMemoryFields::at(std::string_view name) {
  auto it = find(name);
  if (it == end()) throw std::out_of_range("TMemoryFields::at: no field " + std::string(name));
  return it->second;
}

const std::string& TMemoryFields::at(std::string_view name) const { return const_cast<TMemoryFields*>(this)->at(name); }

TMemoryFields::iterator TMemoryFields::find(std::string_view name) {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), name, NameBefore);
  return it != rows_.end() && it->first == name ? it : rows_.end();
}

TMemoryFields::const_iterator TMemoryFields::find(std::string_view name) const {
  return const_cast<TMemoryFields*>(this)->find(name);
}

[[gnu::hot]] TMemoryDataProvider::TRecords::iterator TMemoryDataProvider::FindRecord(int32_t key) {
  if (indexStale_) RebuildIndex();
  const TRecords::iterator* position = index_.Find(key);
  return position != nullptr ? *position : records_.end();
}

void TMemoryDataProvider::IndexAdd(TRecords::iterator position) {
  if (!indexStale_) index_.Note(position->first) = position;
}

void TMemoryDataProvider::IndexRemove(int32_t key) {
  if (!indexStale_) index_.Remove(key);
}

void TMemoryDataProvider::RebuildIndex() {
  index_.Reset(records_.size());
  indexStale_ = false;
  for (auto it = records_.begin(); it != records_.end(); ++it) index_.Note(it->first) = it;
}

void TMemoryDataProvider::ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length,
                                       int64_t offset, bool& more, std::string_view blobName) {
  data.clear();
  more = false;
  found = false;
  auto rec = FindRecord(FirstKey(keys));
  if (rec == records_.end()) return;
  auto blob = rec->second.Blobs.find(std::string(blobName));
  if (blob == rec->second.Blobs.end()) return;
  found = true;
  const std::string& bytes = blob->second;
  if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return;
  const std::size_t from = static_cast<std::size_t>(offset);
  const std::size_t n = length < 0 ? bytes.size() - from : std::min(bytes.size() - from, std::size_t(length));
  data = bytes.substr(from, n);
  more = from + n < bytes.size();
}

int64_t TMemoryDataProvider::GetBlobSize(TProviderKeys keys, bool& found, std::string_view blobName) {
  found = false;
  auto rec = FindRecord(FirstKey(keys));
  if (rec == records_.end()) return 0;
  auto blob = rec->second.Blobs.find(std::string(blobName));
  if (blob == rec->second.Blobs.end()) return 0;
  found = true;
  return static_cast<int64_t>(blob->second.size());
}

bool TMemoryDataProvider::WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                                        std::string_view blobName) {
  if (!blobNames_.contains(std::string(blobName))) return false;
  if (offset < 0) return false;
  auto [rec, added] = records_.try_emplace(FirstKey(keys));
  if (added) IndexAdd(rec);
  std::string& bytes = rec->second.Blobs[std::string(blobName)];
  if (flags & 1) bytes.clear();
  const std::size_t at = static_cast<std::size_t>(offset);
  if (bytes.size() < at) bytes.resize(at);
  bytes.replace(at, std::min(data.size(), bytes.size() - at), data);
  if (flags & 4) bytes.resize(at + data.size());
  return true;
}

[[gnu::hot]] bool TMemoryDataProvider::Locate(TObject*, TProviderKeys keys) {
  const int32_t key = FirstKey(keys);
  current_ = FindRecord(key);
  if (current_ != records_.end() && records_.size() >= kReadAheadRecords) ReadAhead(key);
  return current_ != records_.end();
}

// Records are mostly read in key order (a load, a commit of a list, an
// undo): the next keys' memory is asked for before it is read. The record
// two keys on is asked for now; the row of the next, whose record the last
// look-up asked for, too. A key whose slot is not its home is passed over.
void TMemoryDataProvider::ReadAhead(int32_t key) {
  const uint32_t k = static_cast<uint32_t>(key);
  if (const TRecords::iterator* after = index_.FindAtHome(static_cast<int32_t>(k + 2))) {
    const char* node = reinterpret_cast<const char*>(&**after);
    __builtin_prefetch(node);
    __builtin_prefetch(node + 64);
  }
  if (const TRecords::iterator* next = index_.FindAtHome(static_cast<int32_t>(k + 1))) {
    const TMemoryFields& fields = (*next)->second.Fields;
    if (!fields.empty()) {
      const char* row = reinterpret_cast<const char*>(&*fields.begin());
      const std::size_t bytes = fields.size() * sizeof(TMemoryFields::value_type);
      for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(row + at);
    }
  }
}

void TMemoryDataProvider::internalAppendRecordWithInstance(TObject*, TProviderKeys keys) {
  ++AppendCount;
  pendingAppend_ = true;
  pendingKey_ = FirstKey(keys);
  pending_ = TRecord{};
}

bool TMemoryDataProvider::RecordMatchesKeys(TProviderKeys keys) {
  return current_ != records_.end() && (keys.empty() || current_->first == keys[0]);
}

bool TMemoryDataProvider::First() {
  current_ = records_.begin();
  return current_ != records_.end();
}

bool TMemoryDataProvider::Next() {
  if (current_ != records_.end()) ++current_;
  return current_ != records_.end();
}

bool TMemoryDataProvider::DeleteRecord() {
  if (current_ != records_.end()) {
    IndexRemove(current_->first);
    current_ = records_.erase(current_);
  }
  return current_ == records_.end();
}

void TMemoryDataProvider::GetRecordKeys(std::vector<int32_t>& keys) {
  keys.clear();
  if (current_ != records_.end()) keys.push_back(current_->first);
}

int64_t TMemoryDataProvider::GetInt64Field(std::string_view fieldName) {
  std::string text;
  GetStringField(fieldName, text);
  return StrToInt64Def(text, 0);
}

void TMemoryDataProvider::GetStringField(std::string_view fieldName, std::string& value) {
  value.clear();
  if (current_ == records_.end()) return;
  auto it = current_->second.Fields.find(fieldName);
  if (it != current_->second.Fields.end()) value = it->second;
}

void TMemoryDataProvider::SetInt64Field(std::string_view fieldName, int64_t value) {
  CurrentRecord().Fields[fieldName] = std::to_string(value);
}

bool TMemoryDataProvider::FieldHasValue(std::string_view fieldName) {
  return current_ != records_.end() && current_->second.Fields.contains(fieldName);
}

void TMemoryDataProvider::ZapData() {
  records_.clear();
  index_.Clear();
  indexStale_ = false;
  // No iterator may outlive the records it pointed into.
  current_ = records_.end();
  pendingAppend_ = false;
  editing_ = false;
}

TRecordHandlerClass TMemoryDataProvider::GetHandlerClass(TClass) {
  return [](TDataProvider* p) -> std::unique_ptr<TRecordHandler> { return std::make_unique<TMemoryRecordHandler>(p); };
}

void TMemoryDataProvider::EnumBlobNames(TStrings& names) {
  for (const std::string& n : blobNames_) names.Add(n);
}

[[gnu::hot]] void TMemoryDataProvider::Edit() {
  ++EditCount;
  editing_ = current_ != records_.end();
  if (editing_) editBackup_ = current_->second;
}

[[gnu::hot]] void TMemoryDataProvider::Post() {
  ++PostCount;
  editing_ = false;
  if (pendingAppend_) PostAppended();
}

// Out of line: the writes of a commit mostly post edits of records there.
[[gnu::noinline]] void TMemoryDataProvider::PostAppended() {
  pendingAppend_ = false;
  auto [position, added] = records_.insert_or_assign(pendingKey_, std::move(pending_));
  current_ = position;
  if (added) IndexAdd(position);
}

void TMemoryDataProvider::Cancel() {
  ++CancelCount;
  pendingAppend_ = false;
  // Swapped, not moved: the kept copy's buffers serve the next edit.
  if (editing_ && current_ != records_.end()) std::swap(current_->second, editBackup_);
  editing_ = false;
}

[[gnu::hot]] TMemoryDataProvider::TRecord& TMemoryDataProvider::CurrentRecord() {
  if (pendingAppend_) return pending_;
  if (current_ == records_.end()) throw EListError("TMemoryDataProvider: no current record");
  return current_->second;
}

}  // namespace vq
