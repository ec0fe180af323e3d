#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "localdb/qdb/qdbtext.h"
#include "rtl/scopeguard.h"
#include "qdbtest.h"

namespace vq::test {
namespace {

using namespace qdbformat;

// n tables of byte fields named "Fnnnn"; the head needs 11 + 29n + 36 per
// field in the fixed-width descriptors.
void CreateWide(const std::string& file, int tables, int fields) {
  TODatabase db;
  db.SetFileName(file);
  db.SetPassword("pw");
  for (int t = 0; t < tables; ++t) {
    ASSERT_EQ(db.AddTable("T" + std::to_string(t), 1, 4096), qdbOk);
    const int per = fields / tables + (t < fields % tables ? 1 : 0);
    for (int f = 0; f < per; ++f) ASSERT_EQ(db.AddField(t, "F" + std::to_string(f), qftByte, 1), qdbOk);
  }
  ASSERT_EQ(db.Create(), qdbOk);
}

TEST(QdbFormat, HeadSwitchesToVariableDescriptorsWhenFixedOnesDoNotFit) {
  TTempFolder dir("qdb");
  struct Case {
    int fields;
    int version;
  } cases[] = {{866, 2}, {867, 3}};  // 11 + 29 * 18 + 36 * fields = 31,709 and 31,745
  for (auto c : cases) {
    const std::string file = dir.File("wide" + std::to_string(c.fields) + ".qdb");
    CreateWide(file, 18, c.fields);
    TODatabase db;
    ASSERT_EQ(OpenDb(db, file), qdbOk);
    EXPECT_EQ(db.FormatVersion(), c.version) << c.fields;
    ASSERT_EQ(db.TableCount(), 18);
    int total = 0;
    for (int t = 0; t < 18; ++t) {
      int n = 0;
      db.FieldCount(t, n);
      total += n;
      TQdbFieldInfo info;
      ASSERT_EQ(db.FieldInfo(t, n - 1, info), qdbOk);
      EXPECT_EQ(info.Name, "F" + std::to_string(n - 1));
      EXPECT_EQ(info.Type, qftByte);
      EXPECT_EQ(info.Size, 1);
    }
    EXPECT_EQ(total, c.fields);
  }
}

TEST(QdbFormat, HeadThatFitsNeitherWayIsRefused) {
  TTempFolder dir("qdb");
  TODatabase db;
  db.SetFileName(dir.File("x.qdb"));
  for (int t = 0; t < 200; ++t) {
    db.AddTable("TABLE_WITH_LONG_NAME" + std::to_string(t), 0, 4096);
    for (int f = 0; f < 5; ++f) db.AddField(t, std::string(30, 'N') + std::to_string(f), qftByte, 1);
  }
  EXPECT_THROW(db.Create(), std::logic_error);
}

TEST(QdbFormat, HeadBytesAsWritten) {
  TTempFolder dir("qdb");
  const std::string file = dir.File("a.qdb");
  CreateItems(file);
  const auto bytes = ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 32768u + 512 + 512 + 512);
  EXPECT_EQ(bytes.size() % 512, 0u);
  EXPECT_EQ(Get32(bytes.data()), kMagic);
  EXPECT_EQ(Get16(bytes.data() + 4), 1) << "scrambler version stored plain";
  // Table head page, journal page and back copy: 32,768 + 512, then
  // 512 + 512 of reserved area for a 512-byte page.
  EXPECT_EQ(bytes.size(), 32768u + 512 + 512 + 512);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 32768, bytes.begin() + 33280),
            std::vector<std::uint8_t>(bytes.begin() + 33792, bytes.end()))
      << "the back copy of the table head equals the main copy";
}

// The records of a file read with the pass-through scrambler of the
// process's switch, as "KEY:VAL:NAME;..."; empty when it does not open or
// its check finds a problem (the damage was noticed).
std::string PassThroughRecords(const std::string& file) {
  TODatabase db;
  db.SetFileName(file);
  db.SetMode(qomReadOnly);
  if (db.Open() != qdbOk) return {};
  std::vector<std::string> problems;
  db.Check(problems);
  TOTable* t = nullptr;
  int n = 0;
  if (!problems.empty() || db.GetTable(0, t) != qdbOk || t->RecordCount(n) != qdbOk) return {};
  std::string text;
  for (int r = 0; r < n; ++r) {
    std::int32_t key = 0, val = 0;
    std::string name;
    if (t->FieldInteger(0, r, key) != qdbOk || t->FieldInteger(1, r, val) != qdbOk ||
        t->FieldText(2, r, 20, name) != qdbOk)
      return {};
    text += std::to_string(key) + ":" + std::to_string(val) + ":" + name + ";";
  }
  return text;
}

// In pass-through mode every page carries a real checksum: no single bit
// flipped anywhere in the file changes a record unnoticed. A file written
// before, with the constant checksum, still reads.
TEST(QdbFormat, PassThroughFilesNoticeEveryFlippedBit) {
  TTempFolder dir("qdb");
  SetUseNullScrambler(true);
  ScopeExit reset([] { SetUseNullScrambler(false); });
  const std::string file = dir.File("raw.qdb");
  {
    TODatabase db;
    db.SetFileName(file);
    DefineItems(db);
    ASSERT_EQ(db.Create(), qdbOk);
    ASSERT_EQ(db.Open(), qdbOk);
    TOTable* t = nullptr;
    ASSERT_EQ(db.GetTable(0, t), qdbOk);
    for (int k = 1; k <= 30; ++k) ASSERT_EQ(InsertItem(*t, k, k * 7, "item " + std::to_string(k)), qdbOk);
  }
  const auto bytes = ReadFileBytes(file);
  EXPECT_EQ(Get16(bytes.data() + 4), 2) << "the head names the summed pass-through scrambler";
  const std::string intact = PassThroughRecords(file);
  ASSERT_NE(intact, "");
  const std::string flipped = dir.File("flipped.qdb");
  int unnoticed = 0;
  constexpr int kFlips = 400;
  for (int i = 0; i < kFlips; ++i) {
    auto damaged = bytes;
    const std::size_t at = static_cast<std::size_t>(i) * damaged.size() / kFlips;
    damaged[at] ^= static_cast<std::uint8_t>(1u << (i % 8));
    WriteFileBytes(flipped, damaged);
    const std::string read = PassThroughRecords(flipped);
    if (!read.empty() && read != intact) {
      ++unnoticed;
      ADD_FAILURE() << "a flip at byte " << at << " changed the records unnoticed";
    }
  }
  EXPECT_EQ(unnoticed, 0);

  const std::string old = dir.File("old.qdb");
  {
    TODatabase db;
    db.SetFileName(old);
    db.SetScrambler(std::make_unique<TNullScrambler>());
    DefineItems(db);
    ASSERT_EQ(db.Create(), qdbOk);
    ASSERT_EQ(db.Open(), qdbOk);
    TOTable* t = nullptr;
    ASSERT_EQ(db.GetTable(0, t), qdbOk);
    ASSERT_EQ(InsertItem(*t, 5, 9, "old"), qdbOk);
  }
  EXPECT_EQ(Get16(ReadFileBytes(old).data() + 4), 0);
  EXPECT_EQ(PassThroughRecords(old), "5:9:old;");
}

TEST(QdbFormat, OpenRefusals) {
  TTempFolder dir("qdb");
  const std::string keyed = dir.File("keyed.qdb"), raw = dir.File("raw.qdb");
  CreateItems(keyed, "pw");
  {
    TODatabase db;
    db.SetFileName(raw);
    db.SetScrambler(std::make_unique<TNullScrambler>());
    DefineItems(db);
    ASSERT_EQ(db.Create(), qdbOk);
  }
  auto patched = [&](const std::string& name, std::size_t at, std::uint8_t value) {
    auto b = ReadFileBytes(raw);
    b[at] = value;
    const std::string f = dir.File(name);
    WriteFileBytes(f, b);
    return f;
  };
  auto open = [](const std::string& file, bool nullScrambler, const std::string& password = "pw") {
    TODatabase db;
    db.SetFileName(file);
    if (nullScrambler) {
      db.SetScrambler(std::make_unique<TNullScrambler>());
    } else {
      db.SetPassword(password);
    }
    return db.Open();
  };
  struct Case {
    const char* what;
    int code;
    int got;
  } cases[] = {
      {"right password", qdbOk, open(keyed, false)},
      {"wrong password", qdbWrongPassword, open(keyed, false, "PW")},
      {"keyed file, pass-through scrambler", qdbUnknownDecoder, open(keyed, true)},
      {"pass-through file, keyed scrambler", qdbUnknownDecoder, open(raw, false)},
      {"pass-through file", qdbOk, open(raw, true)},
      {"more key fields than fields", qdbWrongPassword, open(patched("k.qdb", 11 + 25, 6), true)},
      {"name longer than 24", qdbWrongPassword, open(patched("n.qdb", 11, 25), true)},
      {"page size not a multiple of 512", qdbWrongPassword, open(patched("p.qdb", 11 + 26, 1), true)},
      {"format version 4", qdbOlderVersion, open(patched("v.qdb", 8, 4), true)},
      {"wrong magic", qdbNotQdb, open(patched("m.qdb", 0, 0), true)},
      {"missing file", qdbCanNotOpenFile, open(dir.File("none.qdb"), true)},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.code) << c.what;
}

TEST(QdbFormat, TextForms) {
  std::uint8_t blob[8];
  Put32(blob, 20);
  Put32(blob + 4, 1536);
  EXPECT_EQ(QdbFieldText(qftBlob, 8, blob), "1536:20");
  std::uint8_t day[4] = {0, 0, 0, 0};
  EXPECT_EQ(QdbFieldText(qftDate, 4, day), "30.12.1899");
  struct Case {
    std::int32_t day;
    const char* text;
  } days[] = {{1, "31.12.1899"},  {2, "01.01.1900"},     {60, "28.02.1900"},
              {61, "01.03.1900"}, {36526, "01.01.2000"}, {401768, "31.12.2999"}};
  for (auto c : days) EXPECT_EQ(QdbDateText(c.day), c.text) << c.day;
  const std::uint8_t str[] = {3, 'a', 'b', 'c', 'x'};
  EXPECT_EQ(QdbFieldText(qftString, 5, str), "abc");
  const std::uint8_t bad[] = {200, 'a', 'b'};
  EXPECT_EQ(QdbFieldText(qftString, 3, bad), "ab") << "a length byte beyond the field is cut at the field";
  EXPECT_EQ(QdbFieldText(qftBinary, 3, str), "<Binary data>");
  double d = 1.5;
  std::uint8_t dbl[8];
  std::memcpy(dbl, &d, 8);
  EXPECT_EQ(QdbFieldText(qftDouble, 8, dbl), "1.5");
}

TEST(QdbFormat, KeyValues) {
  struct Case {
    double value;
    std::int32_t key;
  } floats[] = {{2.4, 2}, {2.6, 3}, {-2.6, -3}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
  for (auto c : floats) EXPECT_EQ(QdbRoundToInt32(c.value), c.key) << c.value;
  struct Text {
    const char* text;
    std::int32_t key;
  } texts[] = {{"9", 9}, {"12", 12}, {"-7", -7}, {"abc", 0}, {"", 0}, {"12a", 0}, {"99999999999", 0}};
  for (auto c : texts) EXPECT_EQ(QdbStringKey(c.text), c.key) << c.text;
}

TEST(QdbFormat, FieldSizes) {
  TTempFolder dir("qdb");
  TODatabase db;
  db.SetFileName(dir.File("s.qdb"));
  db.SetPassword("pw");
  ASSERT_EQ(db.AddTable("T", 1, 0), qdbOk);
  struct Case {
    int type, declared, size;
  } cases[] = {{qftByte, 9, 1},     {qftSmallint, 0, 2},   {qftLongint, 0, 4},  {qftDouble, 0, 8}, {qftDate, 0, 4},
               {qftString, 40, 41}, {qftString, 300, 256}, {qftBinary, 12, 12}, {qftBlob, 0, 8},   {qftComp, 0, 8}};
  for (auto c : cases)
    ASSERT_EQ(db.AddField(0, "F" + std::to_string(c.type) + "_" + std::to_string(c.declared), c.type, c.declared),
              qdbOk);
  EXPECT_EQ(db.AddField(0, "BAD", 9, 4), qdbIncorrectFieldType);
  ASSERT_EQ(db.Create(), qdbOk);
  ASSERT_EQ(db.Open(), qdbOk);
  int offset = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TQdbFieldInfo info;
    ASSERT_EQ(db.FieldInfo(0, static_cast<int>(i), info), qdbOk);
    EXPECT_EQ(info.Size, cases[i].size) << info.Name;
    EXPECT_EQ(info.Offset, offset) << info.Name;
    offset += info.Size;
  }
  std::string name;
  int keys, pageSize;
  db.TableInfo(0, name, keys, pageSize);
  EXPECT_EQ(pageSize, 4096) << "page size 0 becomes 4096";
  // A string field of 300 holds at most 255 characters.
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  ASSERT_EQ(t->BeginInsert(false), qdbOk);
  ASSERT_EQ(t->SetFieldString(6, std::string(300, 'x')), qdbOk);
  int pos;
  ASSERT_EQ(t->Post(pos), qdbOk);
  std::string text;
  ASSERT_EQ(t->FieldText(6, 0, 1000, text), qdbOk);
  EXPECT_EQ(text.size(), 255u);
}

TEST(QdbFormat, ModeAndSetters) {
  TTempFolder dir("qdb");
  const std::string file = dir.File("m.qdb");
  CreateItems(file);
  TODatabase db;
  EXPECT_EQ(db.SetMode(65), qdbWrongOpenMode);
  for (std::uint16_t m : {qomShare, qomReadOnly, qomDenyWrite, qomExclusive}) EXPECT_EQ(db.SetMode(m), qdbOk);
  ASSERT_EQ(OpenDb(db, file), qdbOk);
  EXPECT_EQ(db.SetMode(66), qdbDatabaseOpen);
  EXPECT_EQ(db.SetFileName("x"), qdbDatabaseOpen);
  EXPECT_EQ(db.SetPassword("x"), qdbDatabaseOpen);
  EXPECT_EQ(db.SetScrambler(std::make_unique<TNullScrambler>()), qdbDatabaseOpen);
  EXPECT_EQ(db.AddField(0, "X", qftByte, 1), qdbDatabaseOpen);
  EXPECT_EQ(db.Create(), qdbDatabaseOpen);
  TOTable* t;
  EXPECT_EQ(db.GetTable(1, t), qdbTableNotFound);
  db.Close();
  EXPECT_EQ(db.GetTable(0, t), qdbDatabaseClosed);
}

TEST(QdbFormat, ErrorTexts) {
  EXPECT_EQ(QdbErrorText(4), "Wrong password");
  EXPECT_EQ(QdbErrorText(27), "Can not perform this operation on an closed table");
  EXPECT_EQ(QdbErrorText(50), "File lock error");
  EXPECT_EQ(QdbErrorText(99), "Error 99");
}

}  // namespace
}  // namespace vq::test
