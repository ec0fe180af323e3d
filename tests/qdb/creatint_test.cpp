#include "localdb/qdb/creatint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "localdb/qdb/qdbnotify.h"
#include "qdbtest.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

struct Messages {
  std::vector<std::pair<int, std::string>> seen;
  std::string answer;
  TQdbMessageCallback Callback() {
    return [this](int kind, const std::string& text) {
      seen.emplace_back(kind, text);
      if (kind == 6) throw Exception(text);
      return kind == 3 ? answer : std::string();
    };
  }
};

TEST(QdbDescription, LineKinds) {
  using K = TDescriptionLine;
  struct Case {
    const char* line;
    K::Kind kind;
    std::vector<std::string> parts;
    int type;
  } cases[] = {
      {"; comment", K::Skip, {}, -1},
      {"   ", K::Skip, {}, -1},
      {"refs.qdb, my pass, with commas  ", K::File, {"refs.qdb", "my pass, with commas"}, -1},
      {"c:\\data\\refs.qdb", K::File, {"c:\\data\\refs.qdb"}, -1},
      {"MENUITEMS, 1, 4096", K::Table, {"MENUITEMS", "1", "4096"}, -1},
      {"MENU ITEMS, 1, 4096", K::Table, {"MENUITEMS", "1", "4096"}, -1},
      {"1, SIFR, L, 4", K::Field, {"1", "SIFR", "L", "4"}, qftLongint},
      {"1, SIFR, l, 4", K::Field, {"1", "SIFR", "l", "4"}, qftLongint},
      {"2, NAME, FTSTRING, 40", K::Field, {"2", "NAME", "FTSTRING", "40"}, qftString},
      {"3, WHEN, ftDate, 4 ; trailing", K::Field, {"3", "WHEN", "ftDate", "4"}, qftDate},
      {"4, PIC\tF\t8", K::Field, {"4", "PIC", "F", "8"}, qftBlob},
      {"1, SIFR, L", K::Unrecognized, {"1", "SIFR", "L"}, -1},
      {"1, SIFR, X, 4", K::Unrecognized, {"1", "SIFR", "X", "4"}, -1},
      {"TABLE, x, 4096", K::Unrecognized, {"TABLE", "x", "4096"}, -1},
  };
  for (auto& c : cases) {
    const auto got = ParseDescriptionLine(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    if (c.kind != K::Skip) {
      EXPECT_EQ(got.parts, c.parts) << c.line;
    }
    if (c.kind == K::Field) {
      EXPECT_EQ(got.fieldType, c.type) << c.line;
    }
  }
}

TEST(QdbDescription, TargetReplacesTheFileLine) {
  std::vector<std::string> d = {"; head", "refs.qdb, old", "T, 1, 512"};
  SetDescriptionTarget(d, "/tmp/x/new.dat", "pw, two");
  EXPECT_EQ(d, (std::vector<std::string>{"; head", "/tmp/x/new.qdb, pw, two", "T, 1, 512"}));
  std::vector<std::string> noFile = {"T, 1, 512"};
  SetDescriptionTarget(noFile, "", "secret");
  EXPECT_EQ(noFile.front(), ".qdb, secret");
  std::vector<std::string> kept = {"refs.qdb, p"};
  SetDescriptionTarget(kept, "", "");
  EXPECT_EQ(kept.front(), "refs.qdb, p");
  std::vector<std::string> passwordOnly = {"refs.qdb, p"};
  SetDescriptionTarget(passwordOnly, "", "q");
  EXPECT_EQ(passwordOnly.front(), "refs.qdb, q");
}

TEST(QdbDescription, CreatesTheDescribedTables) {
  TTempFolder dir("qdb");
  const std::string file = dir.File("refs.qdb");
  std::vector<std::string> d = {"; the menu",          "ignored.qdb, other", "3, ORPHAN, L, 4",
                                "MENU ITEMS, 1, 4096", "1, SIFR, L, 4",      "2, NAME, FTSTRING, 40",
                                "PRICES, 2, 0",        "1, A, I, 2",         "2, B, w, 8"};
  Messages m;
  CreateDatabaseFromDescription(d, 0, file, m.Callback(), "", "secret");
  ASSERT_FALSE(m.seen.empty());
  EXPECT_EQ(m.seen[0], std::make_pair(2, std::string("Database creation result: 0.")));
  EXPECT_EQ(m.seen[1], std::make_pair(3, std::string("Press ENTER...")));
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file, "secret"), qdbOk);
  ASSERT_EQ(db.TableCount(), 2);
  std::string name;
  int keys, page;
  db.TableInfo(0, name, keys, page);
  EXPECT_EQ(name, "MENUITEMS");
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(page, 4096);
  int n;
  db.FieldCount(0, n);
  EXPECT_EQ(n, 2) << "a field line before any table is ignored";
  TQdbFieldInfo f;
  db.FieldInfo(0, 1, f);
  EXPECT_EQ(f.Name, "NAME");
  EXPECT_EQ(f.Type, qftString);
  EXPECT_EQ(f.Size, 41);
  db.FieldInfo(1, 1, f);
  EXPECT_EQ(f.Type, qftComp);
}

TEST(QdbDescription, TableListAndRefusals) {
  TTempFolder dir("qdb");
  const std::string list = dir.File("tables.txt");
  std::ofstream(list) << "keep\n";
  std::vector<std::string> d = {"x.qdb", "SKIP, 0, 512", "1, A, L, 4", "KEEP, 0, 512", "1, B, L, 4"};
  Messages m;
  CreateDatabaseFromDescription(d, 0, dir.File("t.qdb"), m.Callback(), list, "**RAWPAGES**");
  TODatabase db;
  db.SetFileName(dir.File("t.qdb"));
  db.SetScrambler(std::make_unique<TNullScrambler>());
  ASSERT_EQ(db.Open(), qdbOk) << "**RAWPAGES** writes a pass-through file";
  ASSERT_EQ(db.TableCount(), 1);
  TQdbFieldInfo f;
  db.FieldInfo(0, 0, f);
  EXPECT_EQ(f.Name, "B");

  Messages bad;
  std::vector<std::string> wrong = {"x.qdb", "T, 0, 512", "1, A, L", "1, B, L, 4"};
  EXPECT_THROW(CreateDatabaseFromDescription(wrong, 0, dir.File("u.qdb"), bad.Callback(), "", "p"), Exception);
  EXPECT_EQ(bad.seen.back().second, "Unrecognized string at line 3");
  EXPECT_FALSE(std::ifstream(dir.File("u.qdb")).good()) << "nothing is written before the error";
  std::vector<std::string> range = {"x.qdb", "T, 256, 512"};
  EXPECT_THROW(CreateDatabaseFromDescription(range, 0, dir.File("v.qdb"), bad.Callback(), "", "p"), ERangeError);
  std::vector<std::string> size = {"x.qdb", "T, 1, 512", "1, A, S, 65536"};
  EXPECT_THROW(CreateDatabaseFromDescription(size, 0, dir.File("v.qdb"), bad.Callback(), "", "p"), ERangeError);
}

TEST(QdbDescription, AsksBeforeRetryingAFileThatCannotBeCreated) {
  Messages m;
  m.answer = " n ";
  std::vector<std::string> d = {"x.qdb", "T, 0, 512", "1, A, L, 4"};
  CreateDatabaseFromDescription(d, 0, "/nonexistent-folder/x.qdb", m.Callback(), "", "p");
  ASSERT_EQ(m.seen.size(), 3u);
  EXPECT_EQ(m.seen[0].first, 3);
  EXPECT_EQ(m.seen[0].second, "Error creating file /nonexistent-folder/x.qdb. Create file x.qdb? (Y/N)");
  EXPECT_EQ(m.seen[1].second, "Database creation result: 1.");
}

TEST(QdbNotify, LocalKeyIsASettingWithABuiltInDefault) {
  const std::string builtIn = GetLocalDBKey();
  EXPECT_EQ(builtIn.size(), 12u);
  SetLocalDBKey("configured");
  EXPECT_EQ(GetLocalDBKey(), "configured");
  SetLocalDBKey("");
  EXPECT_EQ(GetLocalDBKey(), builtIn);
}

TEST(QdbNotify, CheckValue) {
  EXPECT_EQ(QdbCheckValue("", 0), 0);
  // One byte: h = rotl3(0x41) = 0x208, l = rotr5(0x41) = 0x0802.
  EXPECT_EQ(QdbCheckValue("A", 1), (0x0208 << 16) | 0x0802);
  EXPECT_NE(QdbCheckValue("AB", 2), QdbCheckValue("BA", 2));
}

}  // namespace
}  // namespace vq::test
