// Fuzz target of the DB-sync readers of outside files: a journal, plain or as
// a 7z archive (seeds are packed with the key "fuzz"). Refusals are expected;
// a crash, a sanitizer report or a large allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/sevenzip.h"
#include "rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vq;
  std::string input(reinterpret_cast<const char*>(data), size);
  try {
    // The archive reader on its own, with bounds small enough for the run.
    TStringStream archive(input), item;
    T7zReadLimits limits;
    limits.MaxCyclesPower = 19;
    limits.MaxHeaderSize = 1 << 20;
    limits.MaxDecoderMemory = 64 << 20;
    Extract7zFirstItem(archive, "fuzz", item, limits);
    input = item.DataString();
  } catch (const std::exception&) {
    // Not an archive (or a refused one): the bytes go to the journal reader.
  }
  try {
    TStringStream plain(input);
    TDBSyncJournal journal("", "", "fuzz");
    journal.LoadFromStream(plain, false);
  } catch (const std::exception&) {
  }
  return 0;
}
