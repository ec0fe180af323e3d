// libFuzzer target: the bytes as a QDB file, opened with the pass-through
// scrambler (so the fuzzer reaches the structures behind the checksums) or,
// when the head says so, a keyed one; then every table read, a record
// written and deleted, and the check walk. Result codes are expected; a
// crash, a hang, a sanitizer report or a read longer than asked is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/scrambler.h"
#include "workfile.h"

namespace {

const std::string& WorkFile() {
  static const vq::fuzz::TWorkFile file("vq-qdbfuzz");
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
  TODatabase db;
  db.SetFileName(WorkFile());
  if (size > 4 && data[4] == 1) {
    db.SetPassword("fuzz");
  } else {
    db.SetScrambler(std::make_unique<TNullScrambler>());
  }
  db.SetMode(qomDenyWrite);
  if (db.Open() != qdbOk) return 0;
  for (int ti = 0; ti < db.TableCount(); ++ti) {
    TOTable* t = nullptr;
    if (db.GetTable(ti, t) != qdbOk) continue;
    int n = 0;
    if (t->RecordCount(n) != qdbOk) continue;
    const int fields = static_cast<int>(t->Fields().size());
    for (int r = 0; r < n && r < 500; ++r) {
      for (int f = 0; f < fields && f < 8; ++f) {
        std::string text;
        std::int32_t v;
        t->FieldText(f, r, 255, text);
        t->FieldInteger(f, r, v);
        std::uint32_t got = 0;
        std::vector<std::uint8_t> buf(4096);
        if (t->ReadBlob(f, r, 0, buf.data(), 4096, got) == qdbOk && got > 4096) std::abort();
      }
    }
    if (t->BeginInsert(false) == qdbOk) {
      for (int f = 0; f < fields; ++f) t->SetFieldInteger(f, 7);
      int pos;
      t->Post(pos);
    }
    t->Delete(0, 1);
  }
  std::vector<std::string> problems;
  db.Check(problems);
  return 0;
}
