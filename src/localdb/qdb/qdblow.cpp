#include "localdb/qdb/qdblow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "localdb/base/sharemode.h"
#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow_p.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

using namespace qdbformat;

bool SameIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int OfdLock(int fd, short type, off_t start, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    return errno;
  }
}

}  // namespace

std::string QdbErrorText(int code) {
  switch (code) {
    case 1:
      return "Can not open file";
    case 2:
      return "This file is not QDB";
    case 3:
      return "Unknown decoder version";
    case 4:
      return "Wrong password";
    case 5:
      return "Older database version";
    case 6:
      return "Can not perform this operation on an open database";
    case 7:
      return "Can not perform this operation on an closed database";
    case 8:
      return "Wrong open mode";
    case 9:
      return "Incorrect field type";
    case 10:
      return "Too many tables or fields";
    case 11:
      return "Too large record size";
    case 12:
      return "Too small page size";
    case 13:
      return "Table not found";
    case 14:
      return "Field not found";
    case 15:
      return "Record not found";
    case 16:
      return "File write error";
    case 17:
      return "File read error";
    case 18:
      return "Table head is corrupted";
    case 19:
      return "Break operation";
    case 20:
      return "Page is corrupted";
    case 21:
      return "Back page is corrupted";
    case 22:
      return "Not in edit mode";
    case 23:
      return "Value is not valid";
    case 24:
      return "Sort error has been detected";
    case 25:
      return "Edit mode has not been posted";
    case 26:
      return "Can not perform this operation on an open table";
    case 27:
      return "Can not perform this operation on an closed table";
    case 28:
      return "Can not edit key field in packet mode";
    case 50:
      return "File lock error";
    default:
      return "Error " + std::to_string(code);
  }
}

// ---------------------------------------------------------------- the file

TODatabase::TODatabase() : scrambler_(CreateQdbScrambler()) {}

TODatabase::~TODatabase() { Close(); }

int TODatabase::SetFileName(const std::string& name) {
  if (open_) return qdbDatabaseOpen;
  fileName_ = name.substr(0, 255);
  return qdbOk;
}

int TODatabase::SetPassword(const std::string& password) {
  if (open_) return qdbDatabaseOpen;
  password_ = password.substr(0, 128);
  scrambler_->SetKey(password_);
  return qdbOk;
}

int TODatabase::SetScrambler(std::unique_ptr<TBaseScrambler> scrambler) {
  if (open_) return qdbDatabaseOpen;
  scrambler_ = std::move(scrambler);
  return qdbOk;
}

int TODatabase::SetMode(std::uint16_t mode) {
  if (open_) return qdbDatabaseOpen;
  if (mode != qomShare && mode != qomReadOnly && mode != qomDenyWrite && mode != qomExclusive) return qdbWrongOpenMode;
  mode_ = mode;
  return qdbOk;
}

int TODatabase::AddTable(const std::string& name, int keyFieldCount, int pageSize) {
  const std::string n = name.substr(0, 24);
  for (auto& t : tables_) {
    if (SameIgnoreCase(t->name_, n)) throw std::logic_error("TODatabase.AddTable: table " + n + " already exists");
  }
  if (open_) return qdbDatabaseOpen;
  if (tables_.size() >= 255) return qdbTooManyTablesOrFields;
  int ps = pageSize / 512 * 512;
  if (ps <= 0) ps = 4096;
  if (ps > kMaxPageSize) ps = kMaxPageSize;
  tables_.push_back(std::make_unique<TOTable>(*this, static_cast<int>(tables_.size()), n,
                                              std::clamp(keyFieldCount, 0, 255), ps, false));
  return qdbOk;
}

int TODatabase::AddField(int table, const std::string& name, int type, int size) {
  if (open_) return qdbDatabaseOpen;
  if (table < 0 || table >= TableCount()) return qdbTableNotFound;
  return tables_[table]->AddField(name, type, size);
}

int TODatabase::FindTable(const std::string& name) const {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (SameIgnoreCase(tables_[i]->name_, name)) return static_cast<int>(i);
  }
  return -1;
}

int TODatabase::TableInfo(int table, std::string& name, int& keyFieldCount, int& pageSize) const {
  if (table < 0 || table >= TableCount()) return qdbTableNotFound;
  name = tables_[table]->name_;
  keyFieldCount = tables_[table]->keyCount_;
  pageSize = tables_[table]->pageSize_;
  return qdbOk;
}

int TODatabase::FieldCount(int table, int& count) const {
  if (table < 0 || table >= TableCount()) return qdbTableNotFound;
  count = static_cast<int>(tables_[table]->fields_.size());
  return qdbOk;
}

int TODatabase::FieldInfo(int table, int field, TQdbFieldInfo& info) const {
  if (table < 0 || table >= TableCount()) return qdbTableNotFound;
  auto& f = tables_[table]->fields_;
  if (field < 0 || field >= static_cast<int>(f.size())) return qdbFieldNotFound;
  info = f[field];
  return qdbOk;
}

int TODatabase::GetTable(int table, TOTable*& out) {
  out = nullptr;
  if (!open_) return qdbDatabaseClosed;
  if (table < 0 || table >= TableCount()) return qdbTableNotFound;
  out = tables_[table].get();
  if (!out->headRead_) {
    // Make sure the head was read once.
    int rc = out->Lock();
    if (rc != qdbOk) return rc;
    out->Unlock();
  }
  return qdbOk;
}

std::uint64_t TODatabase::RefreshLength() {
  struct stat st {};
  length_ = file_ && fstat(file_->fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return length_;
}

void TODatabase::ComputeDataStart() {
  std::uint64_t end = kHeadSize + 512ull * tables_.size();
  for (auto& t : tables_) end += t->pageSize_ + 512ull;
  dataStart_ = end;
}

int TODatabase::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!file_ || file_->readOnly || mode_ == qomReadOnly) return qdbFileWriteError;
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = pwrite(file_->fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return qdbFileWriteError;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  length_ = std::max(length_, offset);
  written_ = true;
  return qdbOk;
}

int TODatabase::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  auto* p = static_cast<std::uint8_t*>(data);
  while (got < size) {
    ssize_t n = pread(file_->fd, p + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return qdbFileReadError;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == size ? qdbOk : qdbFileReadError;
}

int TODatabase::Flush() {
  if (!open_) return qdbDatabaseClosed;
  if (written_ && fdatasync(file_->fd) != 0) return qdbFileWriteError;
  written_ = false;
  return qdbOk;
}

int TODatabase::LockFile() {
  if (mode_ == qomExclusive) return qdbOk;
  if (lockCount_++ > 0) return qdbOk;
  const auto t0 = std::chrono::steady_clock::now();
  int err = OfdLock(file_->fd, file_->readOnly ? F_RDLCK : F_WRLCK, kDatabaseLockByte, true);
  if (err != 0) {
    lockCount_ = 0;
    return qdbFileLockError;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  if (ms >= 1000) ReportLongQdbLockWait("database lock of " + fileName_, ms);
  return qdbOk;
}

int TODatabase::UnlockFile() {
  if (mode_ == qomExclusive || lockCount_ == 0) return qdbOk;
  if (--lockCount_ > 0) return qdbOk;
  return OfdLock(file_->fd, F_UNLCK, kDatabaseLockByte, false) == 0 ? qdbOk : qdbFileReadError;
}

// ---------------------------------------------------------------- create

int TODatabase::Create() {
  if (open_) return qdbDatabaseOpen;
  // Head size in version 2, else 3.
  std::size_t size2 = 11 + 29 * tables_.size(), size3 = size2;
  for (auto& t : tables_) {
    for (auto& f : t->fields_) {
      size2 += 36;
      size3 += f.Name.size() + 4;
    }
  }
  int version = 2;
  if (size2 > kHeadReadSize) {
    version = 3;
    if (size3 > kHeadReadSize) throw std::logic_error("TODatabase.Create: can`t fit head (too many tables/fields)");
  }
  int fd = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return qdbCanNotOpenFile;
  file_ = std::make_unique<File>();
  file_->fd = fd;
  ScopeExit closer([&] { file_.reset(); });

  std::vector<std::uint8_t> head(kHeadSize, 0);
  scrambler_->Encode(head.data(), static_cast<std::uint16_t>(kHeadSize), 0);
  Put32(head.data(), kMagic);
  Put16(head.data() + 4, scrambler_->Version());
  Put16(head.data() + 8, static_cast<std::uint16_t>(version));
  head[10] = static_cast<std::uint8_t>(tables_.size());
  std::size_t pos = 11;
  for (auto& t : tables_) {
    t->keyCount_ = std::min<int>(t->keyCount_, static_cast<int>(t->fields_.size()));
    PutShortString(head.data() + pos, t->name_, 24);
    head[pos + 25] = static_cast<std::uint8_t>(t->keyCount_);
    Put16(head.data() + pos + 26, static_cast<std::uint16_t>(t->pageSize_));
    head[pos + 28] = static_cast<std::uint8_t>(t->fields_.size());
    pos += 29;
  }
  for (auto& t : tables_) {
    for (auto& f : t->fields_) {
      if (version == 2) {
        std::memset(head.data() + pos, 0, 36);
        PutShortString(head.data() + pos, f.Name, 32);
        head[pos + 33] = f.Type;
        Put16(head.data() + pos + 34, f.Size);
        pos += 36;
      } else {
        PutShortString(head.data() + pos, f.Name, f.Name.size());
        pos += 1 + f.Name.size();
        head[pos] = f.Type;
        Put16(head.data() + pos + 1, f.Size);
        pos += 3;
      }
    }
  }
  Put16(head.data() + 6, scrambler_->Checksum(head.data(), kHeadReadSize, 8));
  scrambler_->Encode(head.data(), kHeadReadSize, 6);
  if (WriteAt(0, head.data(), head.size()) != qdbOk) return qdbFileWriteError;

  formatVersion_ = version;
  ComputeDataStart();
  std::uint64_t base = kHeadSize + 512ull * tables_.size();
  for (auto& t : tables_) {
    t->EnsureBuffers();
    t->base_ = base;
    base += t->pageSize_ + 512ull;
  }
  for (auto& t : tables_) {
    std::memset(t->head_, 0, 512);
    std::memcpy(t->work_, t->head_, 512);
    Put16(t->work_, scrambler_->Checksum(t->work_, 512, 2));
    scrambler_->Encode(t->work_, 512, 0);
    if (WriteAt(kHeadSize + 512ull * t->index_, t->work_, 512) != qdbOk) return qdbFileWriteError;
  }
  for (auto& t : tables_) {
    std::vector<std::uint8_t> journal(t->pageSize_, 0xFF);
    Put16(journal.data(), scrambler_->Checksum(journal.data(), static_cast<std::uint16_t>(t->pageSize_), 2));
    scrambler_->Encode(journal.data(), static_cast<std::uint16_t>(t->pageSize_), 0);
    if (WriteAt(t->base_, journal.data(), journal.size()) != qdbOk) return qdbFileWriteError;
    if (WriteAt(t->base_ + t->pageSize_, t->work_, 512) != qdbOk) return qdbFileWriteError;
  }
  return qdbOk;
}

// ---------------------------------------------------------------- open

int TODatabase::Open() {
  if (open_) return qdbOk;
  const bool wantWrite = mode_ != qomReadOnly;
  int fd = ::open(fileName_.c_str(), O_RDWR | O_CLOEXEC);
  bool readOnly = false;
  if (fd < 0 && !wantWrite) {
    fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    readOnly = true;
  }
  if (fd < 0) return qdbCanNotOpenFile;
  auto file = std::make_unique<File>();
  file->fd = fd;
  file->readOnly = readOnly;

  // Share modes: this opener's access and what it denies against the others'.
  const TShareDeny deny = mode_ == qomExclusive   ? TShareDeny::All
                          : mode_ == qomDenyWrite ? TShareDeny::Write
                                                  : TShareDeny::None;
  if (const int err = RegisterShareMode(fd, !readOnly, wantWrite, deny); err != 0)
    return err == EBUSY ? qdbCanNotOpenFile : qdbFileLockError;
  file_ = std::move(file);

  std::vector<std::uint8_t> head(kHeadReadSize, 0);
  std::size_t got = 0;
  ReadAt(0, head.data(), head.size(), got);
  auto fail = [&](int code) {
    file_.reset();
    return code;
  };
  if (got < 6 || Get32(head.data()) != kMagic) return fail(qdbNotQdb);
  if (const std::uint16_t stored = Get16(head.data() + 4); stored != scrambler_->Version()) {
    // A pass-through file opens with the pass-through scrambler of its own
    // version: files from before the checksum still read (and keep their kind).
    if (!IsPassThroughScramblerVersion(stored) || !IsPassThroughScramblerVersion(scrambler_->Version()))
      return fail(qdbUnknownDecoder);
    scrambler_ = PassThroughScrambler(stored);
  }
  if (got < kHeadReadSize) return fail(qdbFileReadError);
  scrambler_->Decode(head.data(), kHeadReadSize, 6);
  if (scrambler_->Checksum(head.data(), kHeadReadSize, 8) != Get16(head.data() + 6)) return fail(qdbWrongPassword);
  const int n = head[10];
  if (11 + 29 * n > static_cast<int>(kHeadReadSize)) return fail(qdbWrongPassword);
  struct Desc {
    std::string name;
    int keys, pageSize, fields;
  };
  std::vector<Desc> descs;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* d = head.data() + 11 + 29 * i;
    Desc desc{std::string(), d[25], Get16(d + 26), d[28]};
    if (d[0] > 24 || desc.pageSize % 512 != 0 || desc.fields < desc.keys || desc.pageSize > kMaxPageSize)
      return fail(qdbWrongPassword);
    desc.name.assign(reinterpret_cast<const char*>(d + 1), d[0]);
    if (desc.pageSize == 0) desc.pageSize = 4096;
    descs.push_back(desc);
  }
  const int version = Get16(head.data() + 8);
  if (version > 3) return fail(qdbOlderVersion);
  if (version < 2) return fail(qdbWrongPassword);

  std::vector<std::unique_ptr<TOTable>> tables;
  std::size_t pos = 11 + 29 * static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    auto t = std::make_unique<TOTable>(*this, i, descs[i].name, descs[i].keys, descs[i].pageSize, true);
    int offset = 0;
    for (int f = 0; f < descs[i].fields; ++f) {
      TQdbFieldInfo info;
      if (version == 2) {
        if (pos + 36 > kHeadReadSize || head[pos] > 32) return fail(qdbWrongPassword);
        info.Name.assign(reinterpret_cast<const char*>(head.data() + pos + 1), head[pos]);
        info.Type = head[pos + 33];
        info.Size = Get16(head.data() + pos + 34);
        pos += 36;
      } else {
        const std::size_t len = head[pos];
        if (len > 32 || pos + len + 4 > kHeadReadSize) return fail(qdbWrongPassword);
        info.Name.assign(reinterpret_cast<const char*>(head.data() + pos + 1), len);
        info.Type = head[pos + 1 + len];
        info.Size = Get16(head.data() + pos + 2 + len);
        pos += len + 4;
      }
      if (!FieldSizeValid(info.Type, info.Size)) return fail(qdbWrongPassword);
      info.Offset = static_cast<std::uint16_t>(std::min(offset, 65535));
      offset += info.Size;
      t->fields_.push_back(info);
    }
    t->recordSize_ = offset;
    if (offset == 0 || offset + 6 > t->pageSize_) return fail(qdbWrongPassword);
    t->recordsPerPage_ = (t->pageSize_ - 6) / offset;
    tables.push_back(std::move(t));
  }
  formatVersion_ = version;
  tables_ = std::move(tables);
  ComputeDataStart();
  RefreshLength();
  std::uint64_t base = kHeadSize + 512ull * n;
  for (auto& t : tables_) {
    t->base_ = base;
    base += t->pageSize_ + 512ull;
  }
  open_ = true;
  for (auto& t : tables_) t->Recover();
  if (TQDBNotify::DatabaseOpened) TQDBNotify::DatabaseOpened(*this);
  return qdbOk;
}

int TODatabase::Close() {
  if (!open_) return qdbOk;
  if (CloseHook) CloseHook(*this);
  for (auto& t : tables_) {
    while (t->lockCount_ > 0) t->Unlock();
  }
  tables_.clear();
  file_.reset();
  open_ = false;
  lockCount_ = 0;
  if (TQDBNotify::DatabaseClosed) TQDBNotify::DatabaseClosed(*this);
  return qdbOk;
}

}  // namespace vq
