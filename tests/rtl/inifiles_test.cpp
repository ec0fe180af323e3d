#include "rtl/inifiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/inifilestats.h"
#include "rtl/stringlist.h"
#include "rtl/workfiles.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = folder_.File("vq7man.ini"); }

  void Write(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::TTempFolder folder_{"vq_ini"};
  std::string file_;
};

const char kHandWritten[] =
    "; manager settings\r\n"
    "\r\n"
    "[REFEDIT]\r\n"
    "ServerName = RefServ\r\n"
    "LockOnEdit=1\r\n"
    "; time-outs in ms\r\n"
    "ShortTimeout=5000\r\n"
    "\r\n"
    "[Config]\r\n"
    "BasePath=.\\manDB\\\r\n"
    "Quoted=\"kept as written\"\r\n"
    "\r\n"
    "[DBSync]\r\n"
    "UseDBSync=0";

TEST_F(IniFileTest, ChangingOneKeyKeepsEveryOtherByte) {
  Write(kHandWritten);
  {
    TMemIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("refedit", "SERVERNAME", ""), "RefServ");
    EXPECT_EQ(ini.ReadInteger("REFEDIT", "shorttimeout", 0), 5000);
    EXPECT_EQ(ini.ReadString("config", "quoted", ""), "\"kept as written\"");
    ini.WriteString("refedit", "servername", "Other");
    ini.WriteInteger("Config", "basepath", 7);
    ini.UpdateFile();
  }
  std::string expected = kHandWritten;
  expected.replace(expected.find("RefServ"), 7, "Other");
  expected.replace(expected.find(".\\manDB\\"), 8, "7");
  EXPECT_EQ(Read(), expected);

  // Rewriting the same values leaves the file exactly as it is.
  TMemIniFile again(file_);
  again.WriteString("REFEDIT", "ServerName", "Other");
  again.UpdateFile();
  EXPECT_EQ(Read(), expected);
}

TEST_F(IniFileTest, NewKeysAndSectionsGoWhereWindowsPutsThem) {
  Write("[A]\nx=1\n; tail comment\n\n[B]\ny=2");
  TMemIniFile ini(file_);
  ini.WriteString("a", "z", "3");
  ini.WriteString("B", "w", "4");
  ini.WriteBool("New", "Flag", true);
  ini.UpdateFile();
  EXPECT_EQ(Read(), "[A]\nx=1\nz=3\n; tail comment\n\n[B]\ny=2\nw=4\n\n[New]\nFlag=1\n");
}

TEST_F(IniFileTest, SectionsKeysAndDeletion) {
  Write(kHandWritten);
  TMemIniFile ini(file_);
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.CommaText(), "REFEDIT,Config,DBSync");
  ini.ReadSection("refedit", list);
  EXPECT_EQ(list.CommaText(), "ServerName,LockOnEdit,ShortTimeout");
  ini.ReadSectionValues("REFEDIT", list);
  EXPECT_EQ(list.Values("lockonedit"), "1");
  EXPECT_TRUE(ini.ValueExists("dbsync", "USEDBSYNC"));
  EXPECT_FALSE(ini.ValueExists("dbsync", "missing"));

  ini.DeleteKey("REFEDIT", "lockonedit");
  ini.EraseSection("config");
  EXPECT_FALSE(ini.SectionExists("Config"));
  ini.UpdateFile();
  EXPECT_EQ(Read(),
            "; manager settings\r\n\r\n[REFEDIT]\r\nServerName = RefServ\r\n; time-outs in ms\r\n"
            "ShortTimeout=5000\r\n\r\n[DBSync]\r\nUseDBSync=0");
}

// Lookups answer from an index of sections and keys: every change of the
// lines must show in the next read, also for repeated sections and keys.
TEST_F(IniFileTest, ReadsFollowEveryChangeOfTheLines) {
  Write("[A]\nk=1\nK=dup\n[b]\nx=2\n[a]\nk=second\nlate=3\n");
  TMemIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("a", "K", ""), "1");            // first key of the first section
  EXPECT_EQ(ini.ReadString("A", "late", "none"), "none");  // only the first [A] is searched
  ini.WriteString("A", "k", "changed");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "changed");
  ini.WriteString("B", "y", "new");
  EXPECT_EQ(ini.ReadString("b", "Y", ""), "new");
  EXPECT_EQ(ini.ReadString("b", "x", ""), "2");
  ini.DeleteKey("A", "k");  // both spellings go
  EXPECT_FALSE(ini.ValueExists("A", "k"));
  ini.EraseSection("a");  // both [A] and [a]
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_EQ(ini.ReadString("B", "y", ""), "new");
  ini.WriteString("C", "z", "9");
  EXPECT_EQ(ini.ReadInteger("c", "Z", 0), 9);
  ini.UpdateFile();
  EXPECT_EQ(Read(), "[b]\nx=2\ny=new\n\n[C]\nz=9\n");
}

// A grid layout is written key by key into a file that already holds other
// layouts: the index follows each new key and section instead of being built
// again, and what was written reads back, also a key inserted in front of
// keys of the same section and in a section that is not the last one.
TEST_F(IniFileTest, WritingManyKeysKeepsTheIndex) {
  Write("[Other: TView]\nFocused=1\n[Other/Name: TColumn]\nIndex=0\n; end\n");
  TMemIniFile ini(file_);
  ASSERT_EQ(ini.ReadInteger("other: tview", "focused", 0), 1);
  const size_t builds = IniIndexBuilds();
  for (int column = 0; column < 120; ++column) {
    const std::string section = "Dish/Column" + std::to_string(column) + ": TColumn";
    for (const char* key : {"Index", "Visible", "SortOrder", "SortIndex", "GroupIndex", "Width", "ColIndex"})
      ini.WriteInteger(section, key, column);
  }
  ini.WriteString("Other: TView", "Added", "x");  // into the first section, in front of the others
  ini.WriteString("Other/Name: TColumn", "Width", "7");
  EXPECT_EQ(IniIndexBuilds(), builds);
  EXPECT_EQ(ini.ReadInteger("Dish/Column77: TColumn", "Width", -1), 77);
  EXPECT_EQ(ini.ReadInteger("dish/column0: tcolumn", "colindex", -1), 0);
  EXPECT_EQ(ini.ReadString("Other: TView", "Added", ""), "x");
  EXPECT_EQ(ini.ReadInteger("Other: TView", "Focused", 0), 1);
  EXPECT_EQ(ini.ReadInteger("Other/Name: TColumn", "Index", -1), 0);
  EXPECT_EQ(ini.ReadInteger("Other/Name: TColumn", "Width", -1), 7);
  ini.UpdateFile();
  TMemIniFile again(file_);
  EXPECT_EQ(again.ReadInteger("Dish/Column119: TColumn", "ColIndex", -1), 119);
  EXPECT_EQ(again.ReadString("Other: TView", "Added", ""), "x");
  EXPECT_EQ(Read().rfind("[Other: TView]\nFocused=1\nAdded=x\n[Other/Name: TColumn]\nIndex=0\nWidth=7\n; end\n", 0),
            0u);
}

// A write killed between creating its work file and the rename leaves the
// file behind; the next write of the same file removes it, while work files
// of running processes stay.
TEST_F(IniFileTest, NextWriteRemovesWorkFilesOfKilledWrites) {
  std::string own;
  ::close(CreateWorkFile(file_, own));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string name;
    const int fd = CreateWorkFile(file_, name);
    (void)!::write(fd, "half", 4);
    ::_exit(0);  // as if killed before the rename
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  auto workFiles = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_.Path()))
      n += e.path().filename().string().find(".vqwork.") != std::string::npos;
    return n;
  };
  ASSERT_EQ(workFiles(), 2);
  TIniFile ini(file_);
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(workFiles(), 1);
  EXPECT_TRUE(std::filesystem::exists(own));
  std::filesystem::remove(own);
  EXPECT_EQ(Read(), "[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, TypedReadsFallBackOnBadText) {
  Write("[S]\nhex=0x1F\ndollar=$10\nbad=12abc\nyes=true\nfloat=2.5\nempty=\n");
  TMemIniFile ini(file_);
  EXPECT_EQ(ini.ReadInteger("S", "hex", -1), 31);
  EXPECT_EQ(ini.ReadInteger("S", "dollar", -1), 16);
  EXPECT_EQ(ini.ReadInteger("S", "bad", -1), -1);
  EXPECT_EQ(ini.ReadInteger("S", "absent", 9), 9);
  EXPECT_TRUE(ini.ReadBool("S", "yes", false));
  EXPECT_TRUE(ini.ReadBool("S", "bad", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "float", 0), 2.5);
  EXPECT_EQ(ini.ReadString("S", "empty", "dflt"), "");
  ini.WriteFloat("S", "float", 0.125);
  EXPECT_EQ(ini.ReadString("S", "float", ""), "0.125");
}

TEST_F(IniFileTest, IniFileWritesAtOnceAndMissingFileIsEmpty) {
  TIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("Config", "Client", "none"), "none");
  EXPECT_FALSE(std::filesystem::exists(file_));
  ini.WriteString("Config", "Client", "station1");
  EXPECT_EQ(Read(), "[Config]\r\nClient=station1\r\n");
}

TEST_F(IniFileTest, RefusesTextThatWouldInjectLines) {
  TMemIniFile ini(file_);
  EXPECT_THROW(ini.WriteString("S", "k", "v\r\n[Evil]"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S]x", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
  EXPECT_FALSE(ini.SectionExists("S"));
}

TEST_F(IniFileTest, ByteOrderMarkIsKeptAndIgnoredForLookup) {
  Write("\xEF\xBB\xBF[S]\nk=v\n");
  TMemIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  ini.WriteString("S", "k", "w");
  ini.UpdateFile();
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[S]\nk=w\n");
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(ProgramIniFile, FirstArgumentWinsOnlyWhenItIsAnExistingFile) {
  TTempFolder temp("vq_program_ini");
  const std::string folder = temp.Path() + "/";
  const std::string existing = temp.File("vq_program_ini_test.ini");
  std::ofstream(existing) << "[REFEDIT]\r\n";
  struct Case {
    std::vector<const char*> argv;
    std::string expected;
  } cases[] = {
      {{"vq7man"}, "vq7man.ini"},
      {{"vq7man", existing.c_str()}, existing},
      {{"vq7man", "/no/such/folder/x.ini"}, "vq7man.ini"},
      {{"vq7man", "-debug"}, "vq7man.ini"},
      {{"vq7man", folder.c_str()}, "vq7man.ini"},  // a folder is not an ini file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectProgramIniFile(static_cast<int>(c.argv.size()), c.argv.data(), "vq7man.ini"), c.expected);
    EXPECT_EQ(ProgramIniFileName(), c.expected);
  }
  SetProgramIniFileName("vq7refserv.ini");
  EXPECT_EQ(ProgramIniFileName(), "vq7refserv.ini");
}

}  // namespace
}  // namespace vq::test
