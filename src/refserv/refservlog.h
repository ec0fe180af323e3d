// The reference server's commit log: what a commit changed in the collections
// the server keeps as files, appended as one record and made durable by one
// fdatasync that the commits arriving together share; the collections files
// are written whole only at a checkpoint (refservfilekept.h). The log is a row
// of segment files "commits.NNNNNN.log" in the data folder, each a sequence of
// records: the payload's length (4 bytes, little-endian), its CRC-32, then the
// payload. A record cut short or damaged with no whole record behind it is
// the tail of a write that a crash interrupted, never acknowledged: reading
// drops it. Damage with whole records behind it is not a crash's: reading
// refuses the log.
//
// Points: the log counts the bytes appended since it was opened; a record's
// point is where it ends, and the log is durable up to a point once every
// record before it is on the disk.
//
// Append, Rotate and Drop run on the task holding the baton (one writer at a
// time); WaitDurable may be called by any task and gives up the baton while
// it waits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// The bytes of a segment behind its last whole record.
struct TCommitLogTail {
  std::string Segment;
  std::size_t Offset = 0, Bytes = 0;
};

// The payloads of the records of the log segments in folder, oldest first.
// A torn tail ends its segment and goes into dropped. Raises EReadError when
// a segment cannot be read, and naming the segment and the offset when a
// damaged record has whole records behind it.
std::vector<std::string> ReadCommitLog(const std::string& folder, std::vector<TCommitLogTail>* dropped = nullptr);

// The segment files of the log in folder, oldest first.
std::vector<std::string> CommitLogSegments(const std::string& folder);

class TRefServLog {
 public:
  // durable: told each point the log is durable up to, on the thread that
  // made it so (the server's event gate). sync: how a segment's records
  // reach the disk (a test seam; default fdatasync), 0 or -1 with errno.
  TRefServLog(std::string folder, std::function<void(uint64_t point)> durable,
              std::function<int(int fd)> sync = nullptr);
  ~TRefServLog();
  TRefServLog(const TRefServLog&) = delete;
  TRefServLog& operator=(const TRefServLog&) = delete;

  // Starts a new segment after the folder's existing ones; its name is on the
  // disk before anything is appended to it. Raises EWriteError.
  void Open();
  // Appends one record (payload not empty) and answers its point. A failed
  // write leaves the segment as it was and raises EWriteError.
  uint64_t Append(std::string_view payload);
  // Returns once the log is durable up to point: the first waiter syncs for
  // every record appended by then, the others wait for it or sync next.
  // Raises EWriteError when a sync of the segment holding point failed, for
  // every waiter of it, now and later, until a checkpoint holds it (the point
  // then counts as durable to the event gate, so that later events are not
  // held forever); later records go to a new segment.
  void WaitDurable(uint64_t point);
  // The point of the last record appended.
  uint64_t AppendedPoint() const;
  // Whether records were appended since the last Drop.
  bool HasRecords() const;
  // Later records go to a new segment (made as in Open); answers the point the
  // earlier segments end at, for Drop once a checkpoint holds them.
  uint64_t Rotate();
  // A checkpoint holds everything up to point (from Rotate): the segments
  // before it are deleted and count as durable.
  void Drop(uint64_t point);

 private:
  struct TSegment;
  std::shared_ptr<TSegment> NewSegment();
  void MarkDurable(uint64_t point);

  std::string folder_;
  std::function<void(uint64_t)> durable_;
  std::function<int(int)> sync_;
  mutable std::mutex mutex_;
  uint64_t nextNumber_ = 1;  // guarded by mutex_
  std::condition_variable synced_;
  std::deque<std::shared_ptr<TSegment>> segments_;  // guarded by mutex_; the current one last
  uint64_t appended_ = 0;                           // guarded by mutex_
  uint64_t durablePoint_ = 0;                       // guarded by mutex_
  uint64_t droppedPoint_ = 0;                       // guarded by mutex_
  bool syncing_ = false;                            // guarded by mutex_
};

}  // namespace vq
