// An append-only log file whose writers never wait for the disk: Write copies
// into a ring buffer and a background OS thread appends to the file, rotates
// it into numbered archives and keeps going after disk errors.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vq {

// Flags of TQueuedWriteFile.
inline constexpr uint8_t qwfSynchronous = 1;  // no thread: every Write flushes at once
inline constexpr uint8_t qwfKeepOpen = 2;     // keep the file open between flushes
inline constexpr uint8_t qwfDropOnError = 4;  // after a write error drop data instead of failing

class TQueuedWriteFile {
 public:
  // Expands fileName to a full path and creates its folder chain; caps
  // archiveCount at 999; the ring holds bufferSize - 1 bytes. Starts the
  // writer thread unless synchronous. The file is opened on the first flush.
  TQueuedWriteFile(const std::string& fileName, int32_t maxSize, int32_t archiveCount, int32_t bufferSize,
                   uint8_t flags);
  // Writes everything queued, then closes the file.
  virtual ~TQueuedWriteFile();
  TQueuedWriteFile(const TQueuedWriteFile&) = delete;
  TQueuedWriteFile& operator=(const TQueuedWriteFile&) = delete;

  // Queues count bytes as one contiguous piece of the file and returns count.
  // Waits while the ring is full. After a failed flush with a full ring:
  // drops the rest with qwfDropOnError, otherwise raises EStreamError with the
  // failure's text. In synchronous mode a flush failure passes to the caller.
  int32_t Write(const void* buffer, int32_t count);

  // The stream operations a log file does not have: each fails an assertion.
  int32_t Read(void* buffer, int32_t count);
  int64_t Seek(int64_t offset, int origin);
  void SetSize(int64_t newSize);

  const std::string& FileName() const { return fileName_; }
  // Whether the last flush failed, and its message.
  bool Failed() const { return failed_.load(); }
  std::string ErrorText() const;

 protected:
  // Blocks a writer until the thread freed space in the ring or a flush failed.
  virtual void WaitForSpace();

 private:
  int32_t Used() const;
  void SignalData();
  void Flush();
  void SafeFlush(bool pause);
  void Rotate();
  void CloseFile();
  void Execute();

  mutable std::mutex queueLock_;  // ring indexes, events, error text
  std::mutex writerLock_;         // one caller of Write at a time on the slow way
  // A line is in the ring only in part (its writer waits for space): others
  // take the slow way behind it, so lines never mix.
  bool partialLine_ = false;
  std::condition_variable dataEvent_;
  bool dataSignalled_ = false;  // automatic reset by the thread
  std::condition_variable spaceEvent_;
  bool spaceSet_ = true;  // manual reset
  std::vector<char> ring_;
  uint8_t flags_;
  std::atomic<bool> failed_{false};
  std::string errorText_;
  int32_t readIndex_ = 0;
  int32_t writeIndex_ = 0;
  std::string fileName_;
  int32_t maxSize_;
  int32_t archiveCount_;
  bool stop_ = false;
  std::thread thread_;
  int fd_ = -1;  // owned by whoever flushes
  int64_t fileSize_ = 0;
};

}  // namespace vq
