// TODatabase::Check: a read-only walk over every table of an open file.
#include <cstring>
#include <string>
#include <vector>

#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/qdblow_p.h"
#include "localdb/qdb/scrambler.h"

namespace vq {

using namespace qdbformat;

void TODatabase::Check(std::vector<std::string>& problems) {
  if (!open_) {
    problems.push_back("database is not open");
    return;
  }
  for (auto& tp : tables_) {
    TOTable& t = *tp;
    t.EnsureBuffers();
    const std::string who = "table " + t.name_ + ": ";
    std::uint8_t copies[2][512];
    bool good[2];
    const std::uint64_t at[2] = {kHeadSize + 512ull * t.index_, t.base_ + t.pageSize_};
    for (int c = 0; c < 2; ++c) {
      good[c] = t.ReadPage(at[c], 512, copies[c]) == qdbOk && t.HeadSane(copies[c]);
      if (!good[c]) problems.push_back(who + (c == 0 ? "main" : "back") + " head copy is damaged");
    }
    if (!good[0] && !good[1]) continue;
    const std::uint8_t* h = good[0] ? copies[0] : copies[1];
    if (good[0] && good[1] && std::memcmp(copies[0] + 2, copies[1] + 2, 510) != 0)
      problems.push_back(who + "head copies differ");
    const int pending = h[hFlags] & (kPendingWrite | kPendingDelete | kPendingInsert | kPendingMerge);
    if (pending != 0) problems.push_back(who + "interrupted operation pending (flags " + std::to_string(pending) + ")");
    std::vector<std::uint64_t> walked[2];
    std::vector<std::uint8_t> page(t.pageSize_);
    for (int chain = 0; chain < 2; ++chain) {
      const std::uint32_t count = Get32(h + (chain == 0 ? hRecPages : hBlobPages));
      std::uint64_t off = Get32(h + (chain == 0 ? hRecFirst : hBlobFirst));
      const char* name = chain == 0 ? "record" : "blob";
      for (std::uint32_t k = 0; k < count; ++k) {
        if (!t.OffsetValid(off, t.pageSize_)) {
          problems.push_back(who + name + " page " + std::to_string(k) + " lies outside the data area");
          break;
        }
        if (t.ReadPage(off, t.pageSize_, page.data()) != qdbOk) {
          problems.push_back(who + name + " page " + std::to_string(k) + " is corrupted");
          break;
        }
        walked[chain].push_back(off);
        off = Get32(page.data() + 2);
      }
    }
    const std::uint32_t dir = Get32(h + hDirectory);
    if (dir != 0) {
      std::vector<std::uint8_t> d(kDirectorySize);
      if (dir % 512 != 0 || dir + kDirectorySize > FileLength() || t.ReadPage(dir, kDirectorySize, d.data()) != qdbOk) {
        problems.push_back(who + "page directory is unreadable");
      } else {
        const std::uint32_t m = Get32(d.data() + 4);
        bool ok = Get16(d.data() + 2) == t.index_ && m >= 1 && m <= kDirectoryMax && m <= Get32(h + hRecPages);
        for (std::uint32_t i = 0; ok && i < m && i < walked[0].size(); ++i)
          ok = Get32(d.data() + 8 + 4 * i) == walked[0][i];
        if (!ok) problems.push_back(who + "page directory does not match the record chain");
      }
    }
    // Keys in order over the readable records.
    const std::uint32_t records = Get32(h + hRecCount);
    const int r = t.recordsPerPage_;
    std::vector<std::uint8_t> prev, cur(t.recordSize_);
    for (std::uint32_t rec = 0; rec < records && t.keyCount_ > 0; ++rec) {
      const std::uint32_t k = rec / r;
      if (k >= walked[0].size()) break;
      if (rec % r == 0 && t.ReadPage(walked[0][k], t.pageSize_, page.data()) != qdbOk) break;
      std::memcpy(cur.data(), page.data() + kPageHeader + (rec % r) * t.recordSize_, t.recordSize_);
      if (!prev.empty() && t.Compare(prev.data(), cur.data(), t.keyCount_) > 0) {
        problems.push_back(who + "record " + std::to_string(rec) + " is out of key order");
        break;
      }
      prev = cur;
    }
  }
}

}  // namespace vq
