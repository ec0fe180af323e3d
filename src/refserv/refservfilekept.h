// The collections the reference server keeps as net-stream files of its data
// folder ([Collections] of its ini), beside the domain's in its database. A
// file "NAME.vqn" holds a head (a mark, the file format, the count of items
// and the CRC-32 of the rest), the collection's data version (4 bytes,
// little-endian), then the collection in net object form; it is written whole
// only at a checkpoint. A file that does not match its head refuses the
// start; a file without a head (the first format) is still read. What
// changes in between goes into the commit log (refservlog.h) as records of
// the changed items: a commit's answer waits for one durable append, not for
// the files. On start the log is replayed over the files, so a crash
// between a commit and the next checkpoint loses nothing that was
// acknowledged.
//
// A record holds, per changed collection, its data version after the change
// and the changed items (their whole image, or their deletion), or the whole
// collection after a change of the whole; then the commit's history rows. Replaying skips a collection's part
// whose version its file holds already: a record written before a checkpoint
// that a crash kept from dropping it changes nothing.
//
// The task holding the baton only, except WaitDurable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

class TReferentCollection;
class TRefServLog;
struct TNotifyArgs;

// The privileges a kept collection's view, updates, children and deletions
// need: numbers 0 (every user) to 255, or -1, kAdministratorsOnly
// (refservlogin.h), the default.
struct TKeptCollectionRights {
  int32_t View = -1, Update = -1, Child = -1, Delete = -1;
};
// A collection of [Collections] (NAME=TItemClass) with its rights, from
// [CollectionRights] NAME=view,update,child,delete.
struct TKeptCollectionSetting {
  std::string Name, ClassName;
  TKeptCollectionRights Rights;
};
// "view,update,child,delete" read: a number missing or out of range leaves
// that right the administrators' alone, as an empty text leaves all four.
TKeptCollectionRights ParseKeptCollectionRights(const std::string& text);

// Where the history rows that records carry go (refservhistory.h): the log
// may drop a record only once the store holds its rows durably.
struct TKeptHistoryStore {
  // Rows read back from the log at the start into the store, durably.
  std::function<void(const std::vector<std::string>& rows)> Replayed;
  // The rows queued for the store into it, durably: false when they must
  // wait (the log then keeps its records).
  std::function<bool()> Flush;
};

class TFileKeptCollections {
 public:
  // folder: the data folder, which holds the files and the log. sync: how
  // the log's records reach the disk (TRefServLog's seam; default fdatasync).
  TFileKeptCollections(std::string folder, TKeptHistoryStore history = {}, std::function<int(int fd)> sync = nullptr);
  ~TFileKeptCollections();
  TFileKeptCollections(const TFileKeptCollections&) = delete;
  TFileKeptCollections& operator=(const TFileKeptCollections&) = delete;

  // Makes collection name (a plain name) of className (a reference item
  // class) from its file, or empty without one, with rights (by default the
  // administrators' alone). Not loaded until Recover. Raises EConvertError
  // for a class that is not one, EReadError for a file that cannot be read.
  TReferentCollection* Load(const std::string& name, const std::string& className,
                            const TKeptCollectionRights& rights = {});
  // After the loads: replays the log over the files, writes the collections
  // it changed, drops the old log, opens a new one and marks the collections
  // loaded. Their changes are followed from here on. Raises on failure.
  void Recover();
  // The changes since the last record, with history (the rows of the
  // commit, see TakeItemHistory), appended as one record. Answers the point
  // the caller waits for before it tells of the changes (WaitDurable): the
  // record's, or with nothing to append the last record's. Raises
  // EWriteError when the record cannot be written.
  uint64_t Keep(std::string_view history = {});
  // See TRefServLog::WaitDurable; any thread.
  void WaitDurable(uint64_t point);
  // A checkpoint: writes (each through a temporary file renamed over the old
  // one, file and folder synced) every collection that changed since its
  // file was written, or every one without changedOnly, and drops the log
  // those files now hold. Does nothing while a server commit runs, which the
  // files must not hold half. Raises EWriteError when a file cannot be
  // written (the log then keeps the changes).
  void Checkpoint(bool changedOnly);
  // Stops following the collections' changes; the log stays as it is.
  void Close();

  // The records the log holds in the folder (tests and tools).
  static std::vector<std::string> LogRecords(const std::string& folder);

 private:
  struct TKept;
  TKept* KeptOf(const TReferentCollection* collection);
  void Changed(const TNotifyArgs& args);
  void Replay(const std::string& record, std::vector<bool>& touched, std::vector<std::string>& history);
  std::string FileOf(const std::string& name) const;
  std::string FileBytes(TReferentCollection* collection, uint32_t version) const;

  std::string folder_;
  TKeptHistoryStore history_;
  std::function<int(int)> sync_;
  std::vector<std::unique_ptr<TKept>> kept_;
  std::unique_ptr<TRefServLog> log_;
  bool following_ = false;
};

}  // namespace vq
