#include "refserv/refservlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "kernel/taskkernel.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr std::size_t kRecordHeader = 8;
// A record longer than this is damage, not a commit.
constexpr uint32_t kMaxRecord = 1u << 30;

std::string SegmentName(uint64_t number) {
  char name[40];
  std::snprintf(name, sizeof name, "commits.%06llu.log", static_cast<unsigned long long>(number));
  return name;
}

// The number of a segment file's name, 0 for any other name.
uint64_t SegmentNumber(const std::string& name) {
  constexpr std::string_view prefix = "commits.", suffix = ".log";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
  return std::stoull(digits);
}

uint32_t RecordCrc(const char* data, std::size_t size) {
  return static_cast<uint32_t>(
      ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

void PutLogU32(char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(v >> (8 * i));
}

uint32_t GetLogU32(const char* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  return v;
}

[[noreturn]] void RaiseLogWrite(const std::string& what, const std::string& path) {
  throw EWriteError(what + " " + path + ": " + std::strerror(errno));
}

// Makes the names of folder's files durable.
void SyncLogFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) RaiseLogWrite("Cannot open folder", folder);
  ScopeExit close([dir] { ::close(dir); });
  if (::fsync(dir) != 0) RaiseLogWrite("Cannot sync folder", folder);
}

uint64_t HighestSegment(const std::string& folder) {
  uint64_t highest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    highest = std::max(highest, SegmentNumber(entry.path().filename().string()));
  return highest;
}

}  // namespace

std::vector<std::string> CommitLogSegments(const std::string& folder) {
  std::vector<std::pair<uint64_t, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (const uint64_t n = SegmentNumber(entry.path().filename().string()); n != 0 && entry.is_regular_file())
      found.emplace_back(n, entry.path().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [n, path] : found) paths.push_back(std::move(path));
  return paths;
}

namespace {

// The whole record at at, or false: a length that fits and a CRC that matches.
bool RecordAt(const std::string& bytes, std::size_t at, std::string_view& payload) {
  if (bytes.size() - at < kRecordHeader) return false;
  const uint32_t length = GetLogU32(bytes.data() + at);
  // Zeros where a crash left the file longer than its last write are no record.
  if (length == 0 || length > kMaxRecord || bytes.size() - at - kRecordHeader < length) return false;
  const char* data = bytes.data() + at + kRecordHeader;
  if (RecordCrc(data, length) != GetLogU32(bytes.data() + at + 4)) return false;
  payload = std::string_view(data, length);
  return true;
}

}  // namespace

std::vector<std::string> ReadCommitLog(const std::string& folder, std::vector<TCommitLogTail>* dropped) {
  std::vector<std::string> records;
  for (const std::string& path : CommitLogSegments(folder)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EReadError("Cannot read the commit log " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    std::string_view payload;
    while (RecordAt(bytes, at, payload)) {
      records.emplace_back(payload);
      at += kRecordHeader + payload.size();
    }
    if (at == bytes.size()) continue;
    // A crash cuts the last write short, never one with whole records
    // behind it: those were written, and maybe answered, after it.
    for (std::size_t next = at + 1; next < bytes.size(); ++next)
      if (RecordAt(bytes, next, payload)) {
        std::size_t behind = 0;
        for (std::size_t p = next; RecordAt(bytes, p, payload); p += kRecordHeader + payload.size()) ++behind;
        throw EReadError("The commit log " + path + " is damaged at offset " + std::to_string(at) + ": " +
                         std::to_string(behind) + " whole records behind the damage at offset " + std::to_string(next) +
                         " cannot be replayed. Nothing was changed; move the file out of the data folder to start "
                         "without them");
      }
    if (dropped != nullptr) dropped->push_back({path, at, bytes.size() - at});
  }
  return records;
}

struct TRefServLog::TSegment {
  std::string path;
  int fd = -1;
  uint64_t start = 0;   // the point it begins at
  uint64_t end = 0;     // the point of its last record
  uint64_t synced = 0;  // the point it is on the disk up to
  bool torn = false;    // a failed write left bytes behind its last record
  // A sync of it failed (guarded by the log's mutex): what it holds may never
  // reach the disk, whatever a later sync answers, so its records stay
  // failed until a checkpoint holds them, and later ones go to a new segment.
  bool failed = false;
  std::string failure;  // why, guarded as failed
  ~TSegment() {
    if (fd >= 0) ::close(fd);
  }
};

TRefServLog::TRefServLog(std::string folder, std::function<void(uint64_t point)> durable,
                         std::function<int(int fd)> sync)
    : folder_(std::move(folder)), durable_(std::move(durable)), sync_(std::move(sync)) {
  if (!sync_) sync_ = [](int fd) { return ::fdatasync(fd); };
  if (!durable_) durable_ = [](uint64_t) {};
}

TRefServLog::~TRefServLog() = default;

std::shared_ptr<TRefServLog::TSegment> TRefServLog::NewSegment() {
  auto segment = std::make_shared<TSegment>();
  uint64_t number;
  {
    // Rotate makes one without the baton, so an append may make one meanwhile.
    std::lock_guard lk(mutex_);
    number = nextNumber_++;
  }
  segment->path = (std::filesystem::path(folder_) / SegmentName(number)).string();
  segment->fd = ::open(segment->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (segment->fd < 0) RaiseLogWrite("Cannot create the commit log", segment->path);
  SyncLogFolder(folder_);
  return segment;
}

void TRefServLog::Open() {
  {
    std::lock_guard lk(mutex_);
    nextNumber_ = HighestSegment(folder_) + 1;
  }
  std::shared_ptr<TSegment> segment = NewSegment();
  std::lock_guard lk(mutex_);
  segment->start = segment->end = segment->synced = appended_;
  segments_.push_back(std::move(segment));
}

uint64_t TRefServLog::Append(std::string_view payload) {
  std::shared_ptr<TSegment> segment;
  uint64_t at;
  bool fresh;
  {
    std::lock_guard lk(mutex_);
    if (segments_.empty()) throw EWriteError("The commit log in " + folder_ + " is not open");
    segment = segments_.back();
    at = appended_;
    fresh = segment->torn || segment->failed;
  }
  if (fresh) {
    // Records behind the torn bytes could not be read back: a new segment.
    std::shared_ptr<TSegment> fresh = NewSegment();
    fresh->start = fresh->end = fresh->synced = at;
    std::lock_guard lk(mutex_);
    segments_.push_back(fresh);
    segment = std::move(fresh);
  }
  std::string record(kRecordHeader, '\0');
  PutLogU32(record.data(), static_cast<uint32_t>(payload.size()));
  PutLogU32(record.data() + 4, RecordCrc(payload.data(), payload.size()));
  record.append(payload);
  const off_t offset = static_cast<off_t>(at - segment->start);
  for (std::size_t done = 0; done < record.size();) {
    const ssize_t n = ::pwrite(segment->fd, record.data() + done, record.size() - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n == 0 ? ENOSPC : errno;
      if (::ftruncate(segment->fd, offset) != 0) segment->torn = true;
      errno = error;
      RaiseLogWrite("Cannot write the commit log", segment->path);
    }
    done += static_cast<std::size_t>(n);
  }
  std::lock_guard lk(mutex_);
  appended_ = at + record.size();
  segment->end = appended_;
  return appended_;
}

void TRefServLog::WaitDurable(uint64_t point) {
  TBatonRelease release;
  std::unique_lock lk(mutex_);
  while (durablePoint_ < point) {
    if (syncing_) {
      synced_.wait(lk);
      continue;
    }
    syncing_ = true;
    const uint64_t target = appended_;
    // The segments with records not yet synced, and where they end now.
    std::vector<std::pair<std::shared_ptr<TSegment>, uint64_t>> dirty;
    for (const auto& s : segments_)
      if (s->synced < s->end && !s->failed) dirty.emplace_back(s, s->end);
    lk.unlock();
    std::vector<std::string> failures(dirty.size());
    for (std::size_t i = 0; i < dirty.size(); ++i)
      if (sync_(dirty[i].first->fd) != 0)
        failures[i] = "Cannot sync the commit log " + dirty[i].first->path + ": " + std::strerror(errno);
    // The events first: a commit's answer never overtakes its events.
    durable_(target);
    lk.lock();
    for (std::size_t i = 0; i < dirty.size(); ++i) {
      TSegment& s = *dirty[i].first;
      if (failures[i].empty()) {
        s.synced = std::max(s.synced, dirty[i].second);
      } else {
        s.failed = true;
        s.failure = std::move(failures[i]);
      }
    }
    syncing_ = false;
    durablePoint_ = std::max(durablePoint_, target);
    synced_.notify_all();
  }
  // Every waiter whose record lies in a segment whose sync failed hears of
  // it, not only the one that synced.
  for (const auto& s : segments_)
    if (s->failed && s->start < point && point <= s->end) throw EWriteError(s->failure);
}

uint64_t TRefServLog::AppendedPoint() const {
  std::lock_guard lk(mutex_);
  return appended_;
}

bool TRefServLog::HasRecords() const {
  std::lock_guard lk(mutex_);
  return appended_ > droppedPoint_;
}

uint64_t TRefServLog::Rotate() {
  std::shared_ptr<TSegment> segment;
  {
    // The file and its name are made without the baton; the switch below
    // holds it again, so that the caller's next steps see the log as it is
    // at the point answered.
    TBatonRelease release;
    segment = NewSegment();
  }
  std::lock_guard lk(mutex_);
  segment->start = segment->end = segment->synced = appended_;
  segments_.push_back(std::move(segment));
  return appended_;
}

void TRefServLog::Drop(uint64_t point) {
  std::vector<std::shared_ptr<TSegment>> dropped;
  {
    std::lock_guard lk(mutex_);
    while (segments_.size() > 1 && segments_.front()->end <= point) {
      dropped.push_back(segments_.front());
      segments_.pop_front();
    }
    droppedPoint_ = std::max(droppedPoint_, point);
  }
  // Should a deletion not reach the disk, reading those records again
  // changes nothing the checkpoint does not hold already.
  for (const auto& s : dropped) ::unlink(s->path.c_str());
  MarkDurable(point);
}

void TRefServLog::MarkDurable(uint64_t point) {
  durable_(point);
  std::lock_guard lk(mutex_);
  if (point <= durablePoint_) return;
  durablePoint_ = point;
  synced_.notify_all();
}

}  // namespace vq
