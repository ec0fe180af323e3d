// libFuzzer target: the bytes as a ".bls" blob file: opened (with its
// repairs), every block tried as a blob and read, one blob written and one
// deleted. Exceptions are expected; a crash, a hang, a sanitizer report or a
// read longer than asked is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "localdb/qdb/blobfile.h"
#include "workfile.h"

namespace {

const std::string& WorkFile() {
  static const vq::fuzz::TWorkFile file("vq-blsfuzz");
  return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vq;
  const int fd = ::open(WorkFile().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (!written) return 0;
  TBlobFile f;
  try {
    f.Open(WorkFile());
  } catch (const EBlobException&) {
    return 0;
  }
  std::vector<std::uint8_t> buf(8192);
  for (std::uint32_t n = 1; n <= f.BlockCount() && n <= 200; ++n) {
    try {
      f.BlobOpen(n);
      if (f.BlobRead(n, buf.data(), 8192) > 8192) std::abort();
      f.BlobClose(n);
    } catch (const EBlobException&) {
    }
  }
  try {
    const std::uint32_t b = f.BlobCreate(true);
    f.BlobWrite(b, data, static_cast<std::uint32_t>(size < 3000 ? size : 3000));
    f.BlobClose(b);
    f.BlobDelete(b);
  } catch (const EBlobException&) {
  }
  return 0;
}
