// An in-memory data provider: records keyed by ident with named text fields
// and named blobs. It serves collections that keep no local store and the
// tests of everything built over providers.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "refs/storage/dataprovider.h"

namespace vq {

class TMemoryDataProvider : public TDataProvider {
 public:
  struct TRecord {
    std::map<std::string, std::string> Fields;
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
  void ZapData() override { records_.clear(); }
  // A handler that stores the ordinal, string and float published
  // properties as text under their mapped field names.
  TRecordHandlerClass GetHandlerClass(TClass itemClass) override;
  void EnumBlobNames(TStrings& names) override;
  void GetName(std::string& name) override { name = name_; }
  // Edit keeps the record as it was, so Cancel can restore it.
  void Edit() override;
  void Post() override;
  void Cancel() override;

  // The record being written (after Locate, append or Edit), for handlers.
  TRecord& CurrentRecord();
  const std::map<int32_t, TRecord>& Records() const { return records_; }
  std::map<int32_t, TRecord>& Records() { return records_; }

  int EditCount = 0;
  int AppendCount = 0;
  int PostCount = 0;
  int CancelCount = 0;

 private:
  std::string name_;
  bool active_ = false;
  uint32_t version_ = 0;
  std::set<std::string> blobNames_;
  std::map<int32_t, TRecord> records_;
  std::map<int32_t, TRecord>::iterator current_ = records_.end();
  bool pendingAppend_ = false;
  bool editing_ = false;
  TRecord editBackup_;
  int32_t pendingKey_ = 0;
  TRecord pending_;
};

}  // namespace vq
