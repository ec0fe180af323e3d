// Damaged and hostile files: whatever their bytes, opening, reading and
// checking give result codes, never a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <random>

#include "qdbtest.h"

namespace vq::test {
namespace {

using namespace qdbformat;

// Reads everything a reader can reach: every field of every record and
// every blob, then the check walk.
void ReadAll(const std::string& file, bool raw) {
  TODatabase db;
  db.SetFileName(file);
  if (raw) {
    db.SetScrambler(std::make_unique<TNullScrambler>());
  } else {
    db.SetPassword("pw");
  }
  db.SetMode(qomDenyWrite);
  if (db.Open() != qdbOk) return;
  for (int ti = 0; ti < db.TableCount(); ++ti) {
    TOTable* t;
    if (db.GetTable(ti, t) != qdbOk) continue;
    int n = 0;
    if (t->RecordCount(n) != qdbOk) continue;
    for (int r = 0; r < std::min(n, 5000); ++r) {
      for (std::size_t f = 0; f < t->Fields().size(); ++f) {
        std::string text;
        std::int32_t v;
        t->FieldText(static_cast<int>(f), r, 255, text);
        t->FieldInteger(static_cast<int>(f), r, v);
        std::uint32_t size = 0, got = 0;
        if (t->BlobSize(static_cast<int>(f), r, size) == qdbOk && t->Fields()[f].Type == qftBlob) {
          std::string b(std::min<std::uint32_t>(size, 1 << 20), 0);
          t->ReadBlob(static_cast<int>(f), r, 0, b.data(), static_cast<std::uint32_t>(b.size()), got);
          EXPECT_LE(got, b.size());
        }
      }
    }
    // A reader that writes after the damage still gets codes only.
    InsertItem(*t, 5, 5);
    t->Delete(0, 1);
  }
  std::vector<std::string> problems;
  db.Check(problems);
}

void MakeSample(const std::string& file, bool raw) {
  TODatabase db;
  db.SetFileName(file);
  if (raw) {
    db.SetScrambler(std::make_unique<TNullScrambler>());
  } else {
    db.SetPassword("pw");
  }
  DefineItems(db, 512, "A");
  DefineItems(db, 1024, "B");
  ASSERT_EQ(db.Create(), qdbOk);
  ASSERT_EQ(db.Open(), qdbOk);
  for (int ti = 0; ti < 2; ++ti) {
    TOTable* t;
    ASSERT_EQ(db.GetTable(ti, t), qdbOk);
    for (int k = 0; k < 150; ++k) {
      ASSERT_EQ(t->BeginInsert(false), qdbOk);
      t->SetFieldInteger(0, k);
      if (k % 5 == 0) {
        t->SetBlobSize(4, 100 + k * 7);
        std::string b(100 + k * 7, 'b');
        t->WriteBlob(4, 0, b.data(), static_cast<std::uint32_t>(b.size()));
      }
      int pos;
      ASSERT_EQ(t->Post(pos), qdbOk);
    }
  }
}

TEST(QdbHostile, RandomDamageGivesCodesOnly) {
  TTempFolder dir("qdb");
  for (bool raw : {true, false}) {
    const std::string sample = dir.File(raw ? "raw.qdb" : "keyed.qdb");
    MakeSample(sample, raw);
    const auto original = ReadFileBytes(sample);
    std::mt19937 rng(raw ? 1 : 2);
    const std::string victim = dir.File("victim.qdb");
    for (int round = 0; round < 150; ++round) {
      auto bytes = original;
      const int kind = static_cast<int>(rng() % 3);
      if (kind == 0) {
        // Scattered bytes, often in the heads where the counts live.
        for (int i = 0; i < 1 + static_cast<int>(rng() % 8); ++i) {
          const std::size_t at = rng() % 2 ? rng() % bytes.size() : 32768 + rng() % 4096;
          bytes[std::min(at, bytes.size() - 1)] = static_cast<std::uint8_t>(rng());
        }
      } else if (kind == 1) {
        bytes.resize(rng() % bytes.size());
      } else {
        // A 32-bit field of a table head set to an extreme value.
        const std::size_t head = 32768 + 512 * (rng() % 2);
        const std::size_t at = head + 2 + 4 * (rng() % 15);
        const std::uint32_t values[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 32768, 512, 0x10000};
        Put32(bytes.data() + at, values[rng() % 7]);
        if (raw) bytes[head + 46] = static_cast<std::uint8_t>(rng() % 8);
      }
      WriteFileBytes(victim, bytes);
      ReadAll(victim, raw);
    }
  }
}

TEST(QdbHostile, ForgedHeadDescriptors) {
  TTempFolder dir("qdb");
  const std::string sample = dir.File("raw.qdb");
  MakeSample(sample, true);
  const auto original = ReadFileBytes(sample);
  struct Case {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    int code;
  } cases[] = {
      {"table count beyond the head", 10, {255}, qdbWrongPassword},
      {"field size 0 for a string", 11 + 2 * 29 + 36 * 2 + 34, {0, 0}, qdbWrongPassword},
      {"field type 9", 11 + 2 * 29 + 33, {9}, qdbWrongPassword},
      {"32-bit field of size 2", 11 + 2 * 29 + 34, {2, 0}, qdbWrongPassword},
      {"page size above 65,024", 11 + 26, {0x00, 0xFF}, qdbWrongPassword},
      {"record larger than a page", 11 + 26, {0x00, 0x02}, qdbOk},  // 512 holds it; shrink below
      {"format version 1", 8, {1, 0}, qdbWrongPassword},
  };
  for (auto& c : cases) {
    auto bytes = original;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
    const std::string f = dir.File("forged.qdb");
    WriteFileBytes(f, bytes);
    TODatabase db;
    db.SetFileName(f);
    db.SetScrambler(std::make_unique<TNullScrambler>());
    EXPECT_EQ(db.Open(), c.code) << c.what;
    ReadAll(f, true);
  }
}

}  // namespace
}  // namespace vq::test
