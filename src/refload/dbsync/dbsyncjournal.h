// A DB-sync journal: one transaction of the reference server's database as
// an XML document of SQL commands with typed parameters, stored plain or as
// the first item of an encrypted 7z archive. The applier reads one journal at
// a time into its own TDBSyncJournal, under its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/base/dbvalue.h"
#include "rtl/varrec.h"

namespace vq {

class TStream;

// A document that is not well-formed XML or has no root.
VQ_DECLARE_EXCEPTION(EDBSyncJournalError, Exception);

// One command: its SQL text, its parameters (owned values, bound by
// position) with their names, and the row count it must report.
class TSQLQueryInfo {
 public:
  // paramNames, when given, must have one name per parameter
  // (EAssertionFailed "%d<>%d, %s" otherwise); without it every name is "?".
  // blobs keeps alive the blob values that interface parameters point to.
  TSQLQueryInfo(std::string sqlText, TArrayOfConst params, const std::vector<std::string>* paramNames,
                std::uint32_t rowsUpdated, std::uint32_t duration, std::vector<IBlobValuePtr> blobs = {});

  TArrayOfConst Params;
  std::vector<std::string> ParamNames;
  std::uint32_t Duration = 0;
  std::string SQLText;
  std::uint32_t RowsUpdated = 0;
  std::vector<IBlobValuePtr> Blobs;
};

// The parameter type names, indexed by type code.
inline constexpr std::array<const char*, 12> kJournalParamTypes = {"Integer",  "Int64",      "Boolean", "Extended",
                                                                   "Currency", "Variant",    "Char",    "String",
                                                                   "PChar",    "AnsiString", "BLOB",    "Base64String"};

// The default bound on a journal's unpacked size: a few times the largest
// journal a real transaction writes.
inline constexpr std::int64_t kDefaultMaxJournalUnpackSize = std::int64_t{256} << 20;

class TDBSyncJournal {
 public:
  // Creates the alias's journal folder under inputPath when it is missing
  // (nothing for an empty inputPath).
  TDBSyncJournal(const std::string& inputPath, const std::string& alias, std::string archivePassword);
  ~TDBSyncJournal();
  TDBSyncJournal(const TDBSyncJournal&) = delete;
  TDBSyncJournal& operator=(const TDBSyncJournal&) = delete;

  // Clears, then reads one journal; compressed: the stream is a 7z archive.
  // Raises on any malformed input (E7zError, EDBSyncJournalError,
  // EConvertError, ERangeError, EAssertionFailed for "<type> not
  // implemented"); the commands read before the failure stay.
  void LoadFromStream(TStream& stream, bool compressed);

  // Reads one journal's document through, checking it and counting its
  // commands, and its OldTransactionGUID, without making its commands (Count
  // stays 0): ForEachCommand then reads them one by one from the stream
  // again, so neither the document nor its commands are ever held whole.
  // The stream must stay open until ForEachCommand. Raises as LoadFromStream
  // does.
  void OpenFromStream(TStream& stream, bool compressed);
  // The commands of the opened document.
  int OpenedCount() const;
  // Reads the opened document's commands in order into one command object,
  // handing each to apply (its values live until the next); raises what
  // reading or apply raise. The document is closed at the end.
  void ForEachCommand(const std::function<void(const TSQLQueryInfo& command, int index)>& apply);
  // Forgets the opened document, so its stream may go.
  void Close() { opened_.reset(); }
  // Whether the last ForEachCommand failed reading a command (a value that
  // does not convert, or input that changed since it was opened), not in
  // apply.
  bool ReadFailed() const { return readFailed_; }

  // The largest journal a 7z archive may unpack to; a larger one is refused
  // with E7zError before anything is unpacked. Negative: no limit.
  void SetMaxUnpackSize(std::int64_t bytes) { maxUnpackSize_ = bytes; }

  int Count() const { return static_cast<int>(commands_.size()); }
  const TSQLQueryInfo& Commands(int index) const { return *commands_.at(static_cast<std::size_t>(index)); }
  const std::string& OldTransactionGUID() const { return oldTransactionGUID_; }
  void Clear();
  void AddCommand(std::string sqlText, TArrayOfConst params, const std::vector<std::string>* paramNames,
                  std::uint32_t rowsUpdated, std::uint32_t duration, std::vector<IBlobValuePtr> blobs = {});

 private:
  struct TOpened {
    TStream* Stream;
    bool Compressed;
    std::int64_t Start;
    int Count;
  };
  void ReadCommands(const std::function<void(TSQLQueryInfo& command, int index)>& take);

  std::optional<TOpened> opened_;
  std::vector<std::unique_ptr<TSQLQueryInfo>> commands_;
  std::string oldTransactionGUID_;
  std::string archivePassword_;
  bool readFailed_ = false;
  std::int64_t maxUnpackSize_ = kDefaultMaxJournalUnpackSize;
};

// Standard Base64 after removing every character up to 32; a text shorter
// than 4 characters decodes to nothing. Raises EConvertError.
std::string DecodeJournalBase64(std::string_view text);

// The batches of an SQL text: the parts between lines that read "GO" in any
// letter case (blank parts dropped).
std::vector<std::string> SplitJournalBatches(std::string_view sql);

}  // namespace vq
