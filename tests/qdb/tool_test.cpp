// The vq7qdb tool, run as a program.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "core/text/localize.h"
#include "qdbtest.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7QDB_PATH[];

namespace vq::test {
namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun Tool(const std::string& args) {
  const std::string cmd = std::string(VQ7QDB_PATH) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, {}};
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(QdbTool, CreateDumpAndCheck) {
  TTempFolder dir("qdb");
  std::ofstream(dir.File("desc.txt")) << "; sample\nignored.qdb, x\nMENU ITEMS, 1, 512\n1, SIFR, L, 4\n"
                                         "2, NAME, FTSTRING, 20\n3, DAY, D, 4\n4, PIC, F, 8\n";
  std::ofstream(dir.File("pw")) << "s3cret, with comma\nsecond line ignored\n";
  const std::string file = dir.File("menu.qdb");
  const std::string pw = " --password-file " + dir.File("pw");
  ToolRun r = Tool(pw + " create " + dir.File("desc.txt") + " " + file);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Database creation result: 0."), std::string::npos);
  {
    TODatabase db;
    ASSERT_EQ(OpenDb(db, file, "s3cret, with comma"), qdbOk);
    TOTable* t;
    ASSERT_EQ(db.GetTable(0, t), qdbOk);
    ASSERT_EQ(t->BeginInsert(false), qdbOk);
    t->SetFieldInteger(0, 7);
    t->SetFieldString(1, "soup");
    t->SetBlobSize(3, 20);
    int pos;
    ASSERT_EQ(t->Post(pos), qdbOk);
  }
  r = Tool(pw + " dump " + file);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("table MENUITEMS keys 1 page 512 records 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  field NAME type 5 size 21"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("7\tsoup\t30.12.1899\t6:20"), std::string::npos) << r.out;
  r = Tool(pw + " dump " + file + " NOSUCH");
  EXPECT_NE(r.status, 0);
  r = Tool(" dump " + file);
  EXPECT_NE(r.status, 0) << "the local key is not this file's password";
  EXPECT_NE(r.out.find("Wrong password"), std::string::npos);
  r = Tool(pw + " check " + file);
  EXPECT_EQ(r.status, 0) << r.out;
  // Damage the record page: check lists it and fails.
  auto bytes = ReadFileBytes(file);
  bytes[bytes.size() - 100] ^= 0xFF;
  WriteFileBytes(file, bytes);
  r = Tool(pw + " check " + file);
  EXPECT_GE(r.status, 1);
  EXPECT_LE(r.status, 127);
  EXPECT_NE(r.out.find("table MENUITEMS: record page 0 is corrupted"), std::string::npos) << r.out;
}

// A dump shows the names in the main dictionary's language; the names it
// lacks are added to the dictionary's file when the tool ends. A password
// is never taken from the command line.
TEST(QdbTool, DumpTranslatesNamesAndKeepsTheNewOnes) {
  TTempFolder dir("qdb");
  std::ofstream(dir.File("desc.txt")) << "menu.qdb\nMENU ITEMS, 1, 512\n1, SIFR, L, 4\n2, NAME, FTSTRING, 20\n";
  const std::string file = dir.File("menu.qdb"), dict = dir.File("main.eng");
  ASSERT_EQ(Tool(" create " + dir.File("desc.txt") + " " + file).status, 0);
  {
    TODatabase db;
    ASSERT_EQ(OpenDb(db, file, GetLocalDBKey()), qdbOk);
    TOTable* t;
    ASSERT_EQ(db.GetTable(0, t), qdbOk);
    int pos;
    for (auto [sifr, name] : {std::pair{1, "soup"}, std::pair{2, "bread"}}) {
      ASSERT_EQ(t->BeginInsert(false), qdbOk);
      t->SetFieldInteger(0, sifr);
      t->SetFieldString(1, name);
      ASSERT_EQ(t->Post(pos), qdbOk);
    }
  }
  {
    TDictionary known;
    known.Ext = ".eng";
    known.AddTranslate("soup", "zuppa", false);
    known.SaveToFile(dict);
  }
  ToolRun r = Tool("MND:" + dict + " dump " + file);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1\tzuppa\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2\tbread\n"), std::string::npos) << r.out;
  TDictionary after;
  after.LoadFromFile(dict);
  ASSERT_EQ(after.Count(), 2);
  EXPECT_EQ(after.Key(0) + "=" + after.GetTranslation(0), "bread=");
  EXPECT_EQ(after.Key(1) + "=" + after.GetTranslation(1), "soup=zuppa");

  r = Tool("PSW:" + GetLocalDBKey() + " dump " + file);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("--password-file"), std::string::npos) << r.out;
}

TEST(QdbTool, LocalKeyAndPassThroughFiles) {
  TTempFolder dir("qdb");
  std::ofstream(dir.File("desc.txt")) << "T, 0, 512\n1, A, B, 1\n";
  std::ofstream(dir.File("raw")) << "**RAWPAGES**\n";
  ToolRun r = Tool("create " + dir.File("desc.txt") + " " + dir.File("local.qdb"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Tool("check " + dir.File("local.qdb")).status, 0) << "created and read with the local key";
  r = Tool("--password-file " + dir.File("raw") + " create " + dir.File("desc.txt") + " " + dir.File("raw.qdb"));
  ASSERT_EQ(r.status, 0) << r.out;
  auto bytes = ReadFileBytes(dir.File("raw.qdb"));
  EXPECT_EQ(qdbformat::Get16(bytes.data() + 4), 2) << "written by the pass-through scrambler, with its checksum";
  EXPECT_EQ(Tool("--password-file " + dir.File("raw") + " dump " + dir.File("raw.qdb")).status, 0);
  r = Tool("check " + dir.File("raw.qdb"));
  EXPECT_EQ(r.status, qdbUnknownDecoder) << r.out;
  EXPECT_EQ(Tool("bogus").status, 2);
  r = Tool("create " + dir.File("nofile.txt"));
  EXPECT_NE(r.status, 0);
}

}  // namespace
}  // namespace vq::test
