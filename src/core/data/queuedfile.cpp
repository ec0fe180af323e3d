#include "core/data/queuedfile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "rtl/clockwait.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kRetryPauseMs = 2000;

std::string SystemText(int code) { return std::strerror(code); }

}  // namespace

TQueuedWriteFile::TQueuedWriteFile(const std::string& fileName, int32_t maxSize, int32_t archiveCount,
                                   int32_t bufferSize, uint8_t flags)
    : ring_(static_cast<size_t>(std::max(bufferSize, 2))),
      flags_(flags),
      maxSize_(maxSize),
      archiveCount_(std::min(archiveCount, 999)) {
  std::error_code ec;
  fs::path full = fs::absolute(fileName, ec);
  fileName_ = (ec ? fs::path(fileName) : full.lexically_normal()).string();
  if (auto folder = fs::path(fileName_).parent_path(); !folder.empty()) fs::create_directories(folder, ec);
  if (!(flags_ & qwfSynchronous)) thread_ = std::thread([this] { Execute(); });
}

TQueuedWriteFile::~TQueuedWriteFile() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(queueLock_);
      stop_ = true;
      dataSignalled_ = true;
    }
    dataEvent_.notify_all();
    thread_.join();
  }
  CloseFile();
}

int32_t TQueuedWriteFile::Used() const {
  int32_t used = writeIndex_ - readIndex_;
  return used < 0 ? used + static_cast<int32_t>(ring_.size()) : used;
}

void TQueuedWriteFile::SignalData() {
  {
    std::lock_guard lock(queueLock_);
    dataSignalled_ = true;
  }
  dataEvent_.notify_one();
}

std::string TQueuedWriteFile::ErrorText() const {
  std::lock_guard lock(queueLock_);
  return errorText_;
}

int32_t TQueuedWriteFile::Write(const void* buffer, int32_t count) {
  const char* data = static_cast<const char*>(buffer);
  const int32_t length = static_cast<int32_t>(ring_.size());
  // The usual case: the whole line fits. One lock, and the thread is woken
  // only when it is not already told about data.
  if (!(flags_ & qwfSynchronous) && count > 0) {
    bool wake = false;
    {
      std::lock_guard lock(queueLock_);
      if (!partialLine_ && length - 1 - Used() >= count) {
        const int32_t tail = std::min(count, length - writeIndex_);
        std::memcpy(ring_.data() + writeIndex_, data, tail);
        std::memcpy(ring_.data(), data + tail, count - tail);
        writeIndex_ = (writeIndex_ + count) % length;
        wake = !dataSignalled_;
        dataSignalled_ = true;
        if (!wake) return count;
      }
    }
    if (wake) {
      dataEvent_.notify_one();
      return count;
    }
  }
  std::lock_guard writer(writerLock_);
  int32_t done = 0;
  // Cleared however the line ends (written, dropped or raised).
  ScopeExit whole([this] {
    std::lock_guard lock(queueLock_);
    partialLine_ = false;
  });
  do {
    bool full = false;
    {
      std::lock_guard lock(queueLock_);
      int32_t free = length - 1 - Used();
      if (free <= 0) {
        spaceSet_ = false;
        full = true;
      } else {
        int32_t m = std::min(free, count - done);
        int32_t tail = std::min(m, length - writeIndex_);
        std::memcpy(ring_.data() + writeIndex_, data + done, tail);
        std::memcpy(ring_.data(), data + done + tail, m - tail);
        writeIndex_ = (writeIndex_ + m) % length;
        done += m;
      }
      partialLine_ = done < count;
    }
    if (flags_ & qwfSynchronous) {
      Flush();
    } else if (full) {
      if (!failed_) {
        if (done > 0) SignalData();
        WaitForSpace();
      } else if (flags_ & qwfDropOnError) {
        done = count;
      } else {
        // Let the thread retry, so a repaired disk takes data again.
        SignalData();
        throw EStreamError(ErrorText());
      }
    }
  } while (done < count);
  if (!(flags_ & qwfSynchronous)) SignalData();
  return done;
}

void TQueuedWriteFile::WaitForSpace() {
  std::unique_lock lock(queueLock_);
  // A failed flush wakes the writer too, so it can drop or fail instead of
  // waiting for a disk that may never come back.
  spaceEvent_.wait(lock, [this] { return spaceSet_ || failed_.load(); });
}

int32_t TQueuedWriteFile::Read(void*, int32_t) {
  AssertFailed("Can not read from TQueuedWriteFile stream", __FILE__, __LINE__);
}

int64_t TQueuedWriteFile::Seek(int64_t, int) {
  AssertFailed("Can not seek in TQueuedWriteFile stream", __FILE__, __LINE__);
}

void TQueuedWriteFile::SetSize(int64_t) {
  AssertFailed("Can not set size for TQueuedWriteFile stream", __FILE__, __LINE__);
}

void TQueuedWriteFile::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TQueuedWriteFile::Flush() {
  const int32_t length = static_cast<int32_t>(ring_.size());
  int32_t used;
  {
    std::lock_guard lock(queueLock_);
    used = Used();
    if (used == 0) spaceSet_ = true;
  }
  if (used == 0) {
    spaceEvent_.notify_all();
    return;
  }
  bool rotate = false;
  {
    ScopeFail undo([&] { CloseFile(); });
    if (fd_ < 0) {
      fd_ = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd_ < 0) {
        int code = errno;
        throw EFCreateError("Cannot open file \"" + fileName_ + "\". " + SystemText(code));
      }
      struct stat st {};
      fileSize_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    }
    // Writes ring bytes [from, from + n); the ring part stays the flusher's
    // until ReadIndex passes it, so no lock is held while the file is written.
    auto put = [&](int32_t from, int32_t n) -> int32_t {
      ssize_t w;
      do {
        w = ::write(fd_, ring_.data() + from, n);
      } while (w < 0 && errno == EINTR);
      if (w < 0) {
        int code = errno;
        throw EWriteError("Write error on \"" + fileName_ + "\". " + SystemText(code));
      }
      fileSize_ += w;
      {
        std::lock_guard lock(queueLock_);
        readIndex_ = (readIndex_ + static_cast<int32_t>(w)) % length;
        if (w > 0) spaceSet_ = true;
      }
      if (w > 0) spaceEvent_.notify_all();
      return static_cast<int32_t>(w);
    };
    int32_t written = 0;
    do {
      int32_t from, to;
      {
        std::lock_guard lock(queueLock_);
        from = readIndex_;
        to = writeIndex_;
      }
      if (to < from) {
        int32_t n = length - from;
        if (put(from, n) < n) break;  // a short write: try again next round
        from = 0;
      }
      written = to > from ? put(from, to - from) : 0;
      {
        std::lock_guard lock(queueLock_);
        used = Used();
      }
      rotate = maxSize_ > 0 && fileSize_ > maxSize_;
    } while (used > 0 && written > 0 && !rotate);
  }
  if (rotate || !(flags_ & qwfKeepOpen)) CloseFile();
  if (rotate) Rotate();
  failed_ = false;
}

void TQueuedWriteFile::Rotate() {
  // Failures here are ignored: the next flush starts a new file either way.
  if (archiveCount_ <= 0) {
    std::string bak = fileName_ + ".bak";
    ::unlink(bak.c_str());
    ::rename(fileName_.c_str(), bak.c_str());
    return;
  }
  auto archive = [this](int k) { return fs::path(fileName_).replace_extension(".tx" + std::to_string(k)).string(); };
  ::unlink(archive(archiveCount_).c_str());
  for (int k = archiveCount_ - 1; k >= 1; --k) ::rename(archive(k).c_str(), archive(k + 1).c_str());
  ::rename(fileName_.c_str(), archive(1).c_str());
}

void TQueuedWriteFile::SafeFlush(bool pause) {
  try {
    Flush();
    return;
  } catch (const std::exception& e) {
    std::lock_guard lock(queueLock_);
    errorText_ = e.what();
    failed_ = true;
  }
  spaceEvent_.notify_all();
  if (!pause) return;
  std::unique_lock lock(queueLock_);
  // New data within the pause means a retry at once: leave the event set.
  ClockWait(lock, dataEvent_, kRetryPauseMs, [this] { return dataSignalled_ || stop_; });
}

void TQueuedWriteFile::Execute() {
  std::string name = "QWF " + fs::path(fileName_).filename().string();
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  for (;;) {
    {
      std::unique_lock lock(queueLock_);
      dataEvent_.wait(lock, [this] { return dataSignalled_; });
      dataSignalled_ = false;
      if (stop_) break;
    }
    SafeFlush(true);
  }
  SafeFlush(false);
  CloseFile();
}

}  // namespace vq
