// The reference server's backup file: a gzip-compressed tar (ustar) of
// regular files, written and read here without outside tools. The reader
// trusts nothing in the file: names, sizes, header checksums and the gzip
// trailer are checked, and a short or damaged file raises before any member
// counts as read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vq {

struct TArchiveMember {
  std::string Name;  // "folder/file", as stored
  std::uint64_t Size = 0;
  std::string File;  // where the reader put it
};

class TBackupArchiveWriter {
 public:
  // Creates file (0600), replacing it; level is zlib's 0-9.
  TBackupArchiveWriter(const std::string& file, int level);
  ~TBackupArchiveWriter();
  TBackupArchiveWriter(const TBackupArchiveWriter&) = delete;
  TBackupArchiveWriter& operator=(const TBackupArchiveWriter&) = delete;
  // Appends source under name (at most 99 bytes of letters, digits, ".-_"
  // and one "/"); raises EWriteError or EFOpenError.
  void AddFile(const std::string& name, const std::string& source);
  // Writes the end blocks, flushes the file to the disk and closes it.
  void Finish();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Extracts every member of the archive into folder (which must exist) as
// folder/<name with "/" made "_">; raises EReadError naming what is wrong:
// a bad gzip stream, a truncated file, a bad header, a name outside the
// rules above, a member of another type than a regular file, or more than
// maxBytes of content.
std::vector<TArchiveMember> ExtractBackupArchive(const std::string& file, const std::string& folder,
                                                 std::uint64_t maxBytes);

// The members of the archive, checked as ExtractBackupArchive checks them,
// without writing any (their File stays empty).
std::vector<TArchiveMember> ListBackupArchive(const std::string& file, std::uint64_t maxBytes);

// Whether name may be a member name.
bool IsArchiveMemberName(const std::string& name);

}  // namespace vq
