// An in-memory data provider: records keyed by ident with named text fields
// and named blobs. It serves collections that keep no local store and the
// tests of everything built over providers.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/identtable.h"
#include "refs/storage/dataprovider.h"

namespace vq {

// A record's fields: one flat row of (name, text) pairs in name order, one
// allocation per record rather than a node per field, read and written like
// a map. Renaming a field through an iterator breaks the order.
class TMemoryFields {
 public:
  using value_type = std::pair<std::string, std::string>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  // The text of name, added empty when absent.
  std::string& operator[](std::string_view name);
  // The text of name; std::out_of_range when absent.
  std::string& at(std::string_view name);
  const std::string& at(std::string_view name) const;
  iterator find(std::string_view name);
  const_iterator find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  // Slot i of the row when it holds name (a handler writes its fields in the
  // same order every time), else as operator[].
  std::string& Slot(std::size_t i, std::string_view name) {
    return i < rows_.size() && rows_[i].first == name ? rows_[i].second : (*this)[name];
  }

  iterator begin() { return rows_.begin(); }
  iterator end() { return rows_.end(); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  void clear() { rows_.clear(); }
  void reserve(std::size_t n) { rows_.reserve(n); }
  operator std::map<std::string, std::string>() const { return {rows_.begin(), rows_.end()}; }

 private:
  std::vector<value_type> rows_;
};

class TMemoryDataProvider : public TDataProvider {
 public:
  struct TRecord {
    TMemoryFields Fields;
    std::map<std::string, std::string> Blobs;
  };

  explicit TMemoryDataProvider(std::string name = {}) : name_(std::move(name)) {}

  // Blob names the provider knows; writes to other names answer false.
  void AddBlobName(const std::string& name) { blobNames_.insert(name); }

  bool GetActive() override { return active_; }
  void SetActive(bool active) override { active_ = active; }
  void SetVersion(uint32_t version) override { version_ = version; }
  uint32_t GetVersion() override { return version_; }
  void ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset, bool& more,
                    std::string_view blobName) override;
  int64_t GetBlobSize(TProviderKeys keys, bool& found, std::string_view blobName) override;
  bool WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                     std::string_view blobName) override;
  bool Locate(TObject* item, TProviderKeys keys) override;
  // Starts a new record for the first key; it exists once posted.
  void internalAppendRecordWithInstance(TObject* item, TProviderKeys keys) override;
  bool RecordMatchesKeys(TProviderKeys keys) override;
  bool First() override;
  bool Next() override;
  bool DeleteRecord() override;
  void GetRecordKeys(std::vector<int32_t>& keys) override;
  int64_t GetInt64Field(std::string_view fieldName) override;
  void GetStringField(std::string_view fieldName, std::string& value) override;
  void SetInt64Field(std::string_view fieldName, int64_t value) override;
  bool FieldHasValue(std::string_view fieldName) override;
  void ZapData() override;
  // A handler that stores the ordinal, string and float published
  // properties as text under their mapped field names.
  TRecordHandlerClass GetHandlerClass(TClass itemClass) override;
  void EnumBlobNames(TStrings& names) override;
  void GetName(std::string& name) override { name = name_; }
  // Edit keeps the record as it was, so Cancel can restore it; the kept
  // copy reuses its buffers from one edit to the next.
  void Edit() override;
  void Post() override;
  void Cancel() override;

  using TRecords = std::map<int32_t, TRecord>;

  // The record being written (after Locate, append or Edit), for handlers.
  TRecord& CurrentRecord();
  const TRecords& Records() const { return records_; }
  // The records to change directly: the key index is built again at the
  // next look-up.
  TRecords& Records() {
    indexStale_ = true;
    return records_;
  }

  int EditCount = 0;
  int AppendCount = 0;
  int PostCount = 0;
  int CancelCount = 0;

 private:
  std::string name_;
  bool active_ = false;
  uint32_t version_ = 0;
  std::set<std::string> blobNames_;
  // The record of key, through the index; end() when none.
  TRecords::iterator FindRecord(int32_t key);
  void IndexAdd(TRecords::iterator position);
  void IndexRemove(int32_t key);
  void RebuildIndex();
  void PostAppended();
  void ReadAhead(int32_t key);
  // Fewer records stay in the core's cache: reading ahead gains nothing.
  static constexpr std::size_t kReadAheadRecords = 4096;

  TRecords records_;
  TRecords::iterator current_ = records_.end();
  // Where each record stands, by key.
  TIdentTable<TRecords::iterator> index_;
  bool indexStale_ = false;
  bool pendingAppend_ = false;
  bool editing_ = false;
  TRecord editBackup_;
  int32_t pendingKey_ = 0;
  TRecord pending_;
};

}  // namespace vq
