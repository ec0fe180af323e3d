#include "refserv/backuparchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr std::size_t kBlock = 512;
using TBlock = std::array<char, kBlock>;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

void PutOctal(char* field, std::size_t width, std::uint64_t value) {
  // width - 1 digits and a terminating NUL, as ustar readers expect.
  field[width - 1] = '\0';
  for (std::size_t i = width - 1; i-- > 0;) {
    field[i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
}

std::uint64_t HeaderSum(const TBlock& header) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  return sum;
}

// An octal field: digits, then spaces or NULs only; nullopt-like false otherwise.
bool ReadOctal(const char* field, std::size_t width, std::uint64_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  bool digits = false;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 60) return false;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    digits = true;
  }
  for (; i < width; ++i)
    if (field[i] != ' ' && field[i] != '\0') return false;
  return digits;
}

std::string GzError(gzFile gz) {
  int code = 0;
  const char* text = gzerror(gz, &code);
  return text != nullptr && *text != '\0' ? text : "unexpected end of file";
}

}  // namespace

bool IsArchiveMemberName(const std::string& name) {
  if (name.empty() || name.size() > 99) return false;
  int slashes = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '/') {
      if (++slashes > 1 || i == 0 || i + 1 == name.size()) return false;
      continue;
    }
    if (!IsNameChar(name[i])) return false;
  }
  // No "." or ".." part.
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

struct TBackupArchiveWriter::TState {
  std::string File;
  int Fd = -1;
  gzFile Gz = nullptr;
};

TBackupArchiveWriter::TBackupArchiveWriter(const std::string& file, int level) : state_(std::make_unique<TState>()) {
  state_->File = file;
  state_->Fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (state_->Fd < 0) throw EFOpenError("Cannot create " + file + ": " + std::strerror(errno));
  // zlib owns a duplicate, so the descriptor stays ours to sync.
  const int dup = ::dup(state_->Fd);
  const std::string mode = "wb" + std::to_string(level < 0 || level > 9 ? 6 : level);
  state_->Gz = dup < 0 ? nullptr : gzdopen(dup, mode.c_str());
  if (state_->Gz == nullptr) {
    if (dup >= 0) ::close(dup);
    ::close(state_->Fd);
    throw EFOpenError("Cannot compress into " + file);
  }
  gzbuffer(state_->Gz, 256 * 1024);
}

TBackupArchiveWriter::~TBackupArchiveWriter() {
  if (state_->Gz != nullptr) gzclose(state_->Gz);
  if (state_->Fd >= 0) ::close(state_->Fd);
}

void TBackupArchiveWriter::AddFile(const std::string& name, const std::string& source) {
  if (!IsArchiveMemberName(name)) throw EWriteError("\"" + name + "\" can not be an archive member name");
  std::ifstream in(source, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open " + source);
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  TBlock header{};
  std::memcpy(header.data(), name.data(), name.size());
  PutOctal(&header[100], 8, 0600);
  PutOctal(&header[108], 8, 0);
  PutOctal(&header[116], 8, 0);
  PutOctal(&header[124], 12, size);
  PutOctal(&header[136], 12, static_cast<std::uint64_t>(::time(nullptr)));
  header[156] = '0';
  std::memcpy(&header[257], "ustar", 6);
  std::memcpy(&header[263], "00", 2);
  PutOctal(&header[148], 7, HeaderSum(header));
  header[155] = ' ';
  auto write = [&](const char* data, std::size_t n) {
    if (n != 0 && gzwrite(state_->Gz, data, static_cast<unsigned>(n)) != static_cast<int>(n))
      throw EWriteError("Cannot write " + state_->File + ": " + GzError(state_->Gz));
  };
  write(header.data(), kBlock);
  std::vector<char> buffer(1 << 20);
  std::uint64_t left = size;
  while (left > 0) {
    in.read(buffer.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size())));
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n == 0) throw EReadError("Cannot read " + source + ": it became shorter");
    write(buffer.data(), n);
    left -= n;
  }
  const std::size_t pad = (kBlock - size % kBlock) % kBlock;
  const TBlock zeros{};
  write(zeros.data(), pad);
}

void TBackupArchiveWriter::Finish() {
  const TBlock zeros{};
  for (int i = 0; i < 2; ++i)
    if (gzwrite(state_->Gz, zeros.data(), kBlock) != static_cast<int>(kBlock))
      throw EWriteError("Cannot write " + state_->File + ": " + GzError(state_->Gz));
  const int rc = gzclose(state_->Gz);
  state_->Gz = nullptr;
  if (rc != Z_OK) throw EWriteError("Cannot finish " + state_->File);
  if (::fsync(state_->Fd) != 0) throw EWriteError("Cannot sync " + state_->File + ": " + std::strerror(errno));
  ::close(state_->Fd);
  state_->Fd = -1;
}

namespace {

// Reads the whole archive, checking it as it goes; with a folder each member
// is written there, without one its content is only read through.
std::vector<TArchiveMember> ReadBackupArchive(const std::string& file, const std::string* folder,
                                              std::uint64_t maxBytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open " + file + ": " + std::strerror(errno));
  gzFile gz = gzdopen(fd, "rb");
  if (gz == nullptr) {
    ::close(fd);
    throw EFOpenError("Cannot read " + file);
  }
  ScopeExit closeGz([gz] { gzclose(gz); });
  auto fail = [&](const std::string& why) -> void { throw EReadError("Backup file " + file + ": " + why); };
  // Exactly n bytes, or the stream's fault.
  auto read = [&](char* data, std::size_t n) {
    const int got = gzread(gz, data, static_cast<unsigned>(n));
    if (got != static_cast<int>(n)) fail(got < 0 ? GzError(gz) : "it is truncated");
  };
  std::vector<TArchiveMember> members;
  std::uint64_t total = 0;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    TBlock header;
    read(header.data(), kBlock);
    if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; })) {
      read(header.data(), kBlock);
      if (!std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; })) fail("a bad end block");
      break;
    }
    std::uint64_t sum = 0, size = 0;
    if (!ReadOctal(&header[148], 8, sum) || sum != HeaderSum(header)) fail("a header's checksum is wrong");
    if (!ReadOctal(&header[124], 12, size)) fail("a header's size is unreadable");
    const std::string name(header.data(), ::strnlen(header.data(), 100));
    if (!IsArchiveMemberName(name)) fail("the member name \"" + name + "\" is not allowed");
    if (header[156] != '0' && header[156] != '\0') fail("member " + name + " is not a regular file");
    if (size > maxBytes - std::min(total, maxBytes)) fail("it holds more than " + std::to_string(maxBytes) + " bytes");
    total += size;
    TArchiveMember member;
    member.Name = name;
    member.Size = size;
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    for (const TArchiveMember& m : members) {
      std::string seen = m.Name;
      std::replace(seen.begin(), seen.end(), '/', '_');
      if (seen == flat) fail("member " + name + " is there twice");
    }
    if (folder == nullptr) {
      for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        read(buffer.data(), n);
        left -= n;
      }
    } else {
      member.File = *folder + "/" + flat;
      const int out = ::open(member.File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out < 0) throw EFOpenError("Cannot create " + member.File + ": " + std::strerror(errno));
      ScopeExit closeOut([out] { ::close(out); });
      for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        read(buffer.data(), n);
        for (std::size_t done = 0; done < n;) {
          const ssize_t w = ::write(out, buffer.data() + done, n - done);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) throw EWriteError("Cannot write " + member.File + ": " + std::strerror(errno));
          done += static_cast<std::size_t>(w);
        }
        left -= n;
      }
    }
    const std::size_t pad = (kBlock - size % kBlock) % kBlock;
    read(buffer.data(), pad);
    members.push_back(std::move(member));
  }
  // Whatever follows the end blocks is zero padding; reading to the end also
  // checks the gzip trailer (CRC and length).
  for (;;) {
    const int got = gzread(gz, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) fail(GzError(gz));
    if (got == 0) break;
    if (!std::all_of(buffer.begin(), buffer.begin() + got, [](char c) { return c == '\0'; }))
      fail("data after the end blocks");
  }
  int code = 0;
  gzerror(gz, &code);
  if (code != Z_OK) fail(GzError(gz));
  return members;
}

}  // namespace

std::vector<TArchiveMember> ExtractBackupArchive(const std::string& file, const std::string& folder,
                                                 std::uint64_t maxBytes) {
  return ReadBackupArchive(file, &folder, maxBytes);
}

std::vector<TArchiveMember> ListBackupArchive(const std::string& file, std::uint64_t maxBytes) {
  return ReadBackupArchive(file, nullptr, maxBytes);
}

}  // namespace vq
