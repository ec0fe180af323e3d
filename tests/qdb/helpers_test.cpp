#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text/localize.h"
#include "localdb/base/dataset.h"
#include "localdb/base/dbintf.h"
#include "localdb/base/startup.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdbcopylog.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "qdbtest.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

struct Report {
  int kind;
  std::string text, argument;
  int value1, value2;
};

class QdbCopyReports : public ::testing::Test {
 protected:
  void SetUp() override { ResetCopyReports(); }
  void TearDown() override {
    ResetCopyReports();
    SetCopyLogHandler({});
  }
  TCopyCallback Recorder() {
    return [this](void* user, int kind, const std::string& text, const std::string& argument, int v1, int v2) {
      EXPECT_EQ(user, this);
      reports_.push_back({kind, text, argument, v1, v2});
    };
  }
  std::vector<Report> reports_;
};

TEST(QdbToolOptions, KnownNamesAreOptionsAndTheRestStays) {
  ScopeExit reset([] { SetCopyToolOptions({}); });
  const std::vector<std::string> rest =
      SetCopyToolOptions({"create", "mnd:main.eng", "log", "PSW:secret", "desc.txt", "MO", "CNX", "ALD:"});
  EXPECT_EQ(rest, (std::vector<std::string>{"create", "desc.txt", "CNX"}));
  struct Case {
    const char* name;
    bool given;
    const char* value;
  };
  for (const Case& c : {Case{"MND:", true, "main.eng"}, Case{"LOG", true, ""}, Case{"PSW:", true, "secret"},
                        Case{"MO", true, ""}, Case{"ALD:", true, ""}, Case{"CN", false, ""}, Case{"M", false, ""}}) {
    std::string value = "?";
    EXPECT_EQ(CopyToolOption(c.name, &value), c.given) << c.name;
    if (c.given) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
  SetCopyToolOptions({});
  EXPECT_FALSE(CopyToolOption("LOG"));
}

TEST(QdbToolOptions, TranslatedPropertiesKeepTheirLanguage) {
  const std::pair<const char*, int> cases[] = {{"Name", 0},           {"description", 0}, {"AltName", 1},
                                               {"ALTDESCRIPTION", 1}, {"AltComment", -1}, {"Code", -1}};
  for (const auto& [name, language] : cases) EXPECT_EQ(PropertyLanguage(name), language) << name;
}

// Texts of the translated properties come back in their language; those the
// dictionaries lack are written into them at the end of the run, unless a
// dictionary's file is read-only, which is said instead.
TEST(QdbToolOptions, NewTranslationsAreSavedAtTheEndOfTheRun) {
  test::TTempFolder folder{"qdbdicts"};
  const std::string main = folder.File("main.eng"), alt = folder.File("alt.fra");
  {
    TDictionary known;
    known.Ext = ".eng";
    known.AddTranslate("Soup", "Zuppa", false);
    known.SaveToFile(main);
  }
  std::vector<std::pair<int, std::string>> logged;
  SetCopyLogHandler([&](int level, const std::string& format, const TArrayOfConst& args, std::string&) {
    logged.emplace_back(level, Format(format, std::span<const TVarRec>(args)));
  });
  ScopeExit reset([] {
    SetCopyToolOptions({});
    SetCopyLogHandler({});
    ResetCopyReports();
  });
  const auto keys = [](const std::string& file) {
    TDictionary d;
    d.LoadFromFile(file);
    std::vector<std::string> all;
    for (int i = 0; i < d.Count(); ++i) all.push_back(d.Key(i) + "=" + d.GetTranslation(i));
    return all;
  };

  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    std::filesystem::remove(alt);
    SetCopyToolOptions({"MND:" + main, "ALD:" + alt});
    if (readOnly) std::filesystem::permissions(main, std::filesystem::perms::owner_read);
    EXPECT_EQ(TranslateCopyText("Name", "Soup"), "Zuppa");
    const std::string added = readOnly ? "Salt" : "Bread";
    EXPECT_EQ(TranslateCopyText("Description", added), added);
    EXPECT_EQ(TranslateCopyText("AltName", "Pane"), "Pane");
    EXPECT_EQ(TranslateCopyText("Code", "Water"), "Water");
    logged.clear();
    FinishCopyLog();
    EXPECT_EQ(keys(alt), (std::vector<std::string>{"Pane="}));
    if (readOnly) {
      EXPECT_EQ(keys(main), (std::vector<std::string>{"Bread=", "Soup=Zuppa"})) << "nothing saved";
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_EQ(logged[0],
                std::make_pair(6, "Can not save new main translations: dictionary file " + main + " is read only."));
    } else {
      EXPECT_EQ(keys(main), (std::vector<std::string>{"Bread=", "Soup=Zuppa"}));
      EXPECT_TRUE(logged.empty());
    }
  }
  std::filesystem::permissions(main, std::filesystem::perms::owner_all);
}

TEST_F(QdbCopyReports, ProgressOnlyForTheOutermostOperation) {
  SetCopyOperationName("[a.qdb -> b.db]");
  const auto cb = Recorder();
  ReportCopyProgress(2, 1, 2, cb, this);
  ReportCopyProgress(2, 0, 0, cb, this);
  ReportCopyProgress(3, 0, 0, cb, this);
  ReportCopyProgress(9, 0, 0, cb, this);  // other kinds are ignored
  ReportCopyProgress(3, 5, 6, cb, this);
  ReportCopyProgress(3, 0, 0, cb, this);  // never below 0
  ReportCopyProgress(2, 0, 0, cb, this);
  ReportCopyProgress(4, 7, 8, cb, this);
  ASSERT_EQ(reports_.size(), 4u);
  EXPECT_EQ(reports_[0].kind, 2);
  EXPECT_EQ(reports_[0].text, "Started [a.qdb -> b.db]");
  EXPECT_EQ(reports_[0].value1, 1);
  EXPECT_EQ(reports_[1].kind, 3);
  EXPECT_EQ(reports_[1].text, "Finished [a.qdb -> b.db]");
  EXPECT_EQ(reports_[1].value2, 6);
  EXPECT_EQ(reports_[2].text, "Started [a.qdb -> b.db]");
  EXPECT_EQ(reports_[3].kind, 4);
  EXPECT_EQ(reports_[3].text, "Failed [a.qdb -> b.db]");
  // Without a callback the depth still counts.
  ReportCopyProgress(2, 0, 0, {}, nullptr);
  ReportCopyProgress(2, 0, 0, cb, this);
  EXPECT_EQ(reports_.size(), 4u) << "a nested start is not reported";
}

TEST_F(QdbCopyReports, OneErrorPerObjectName) {
  const auto cb = Recorder();
  for (const char* name : {"MENUITEMS", "MENUITEMS", "PRICES"}) {
    try {
      throw Exception("disk full");
    } catch (const std::exception& e) {
      ReportCopyException(name, e.what(), cb, this);
    }
  }
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].kind, 1);
  EXPECT_EQ(reports_[0].text, "MENUITEMS");
  EXPECT_EQ(reports_[0].argument, "disk full");
  EXPECT_EQ(reports_[1].text, "PRICES");
  // Something that is not an exception object is raised again.
  EXPECT_THROW(
      {
        try {
          throw 42;
        } catch (...) {
          ReportCopyException("OTHER", "x", cb, this);
        }
      },
      int);
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(QdbCopyReports, LogHandlerAndRepeatedMessages) {
  std::vector<std::string> seen;
  SetCopyLogHandler([&](int level, const std::string& format, const TArrayOfConst& args, std::string& answer) {
    seen.push_back(std::to_string(level) + ":" + Format(format, std::span<const TVarRec>(args)));
    answer = "ignored";
  });
  std::string answer = "stale";
  CopyLog(6, "Table %s not found", {TVarRec("T1")}, answer, "copy");
  EXPECT_EQ(answer, "ignored");
  CopyLog(6, "Table %s not found", {TVarRec("T1")}, answer, "copy");  // shown already
  CopyLog(6, "Table %s not found", {TVarRec("T1")}, answer, "verify");
  CopyLog(1, "line %d", {TVarRec(1)}, answer);
  CopyLog(1, "line %d", {TVarRec(1)}, answer);  // other levels repeat
  EXPECT_EQ(seen, (std::vector<std::string>{"6:Table T1 not found", "6:Table T1 not found", "1:line 1", "1:line 1"}));
  // Without a handler the console gets the text.
  const TCopyLogHandler previous = SetCopyLogHandler({});
  EXPECT_TRUE(static_cast<bool>(previous));
  ::testing::internal::CaptureStdout();
  CopyLog(4, "working", {}, answer);
  CopyLog(6, "done %d%%", {TVarRec(100)}, answer);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "working\ndone 100%\n") << "a line end first after level 4";
  EXPECT_EQ(answer, "");
}

class QdbLocalFiles : public ::testing::Test {
 protected:
  void SetUp() override { InitLocalDatabases(); }
  void TearDown() override { SetLocalDBKey(""); }
  TTempFolder dir_{"qdb"};
};

TEST_F(QdbLocalFiles, VersionAndCheckOfAFileOpenedWithTheLocalKey) {
  EXPECT_EQ(GetLocalDBVersion(dir_.File("missing.db"), "refs"), -1);
  EXPECT_EQ(CheckLocalDB(dir_.File("missing.db")), 0);

  const std::string path = dir_.File("local.db");
  const auto& drv = TvqdbSQLiteCMN::Class();
  drv.createVQDataBase(path, GetLocalDBKey());
  drv.OpenDBAlias(path, GetLocalDBKey(), "making");
  drv.executeCommand("making", "CREATE TABLE Version (QDBName TEXT, DataVersion INTEGER)", {});
  drv.executeCommand("making", "INSERT INTO Version VALUES ('refs', 42)", {});
  drv.CloseDBAlias("making");

  EXPECT_EQ(GetLocalDBVersion(path, "refs"), 42);
  EXPECT_EQ(GetLocalDBVersion(path, "refs"), 42) << "the alias was closed after the first call";
  EXPECT_EQ(CheckLocalDB(path), 0);
  // A missing table: the driver's error passes on and the alias is still closed.
  drv.OpenDBAlias(path, GetLocalDBKey(), "making");
  drv.executeCommand("making", "DROP TABLE Version", {});
  drv.CloseDBAlias("making");
  EXPECT_ANY_THROW(GetLocalDBVersion(path, "refs"));
  drv.OpenDBAlias(path, GetLocalDBKey(), "making");
  drv.executeCommand("making", "CREATE TABLE Version (QDBName TEXT, DataVersion INTEGER)", {});
  drv.executeCommand("making", "INSERT INTO Version VALUES ('refs', 43)", {});
  drv.CloseDBAlias("making");
  EXPECT_EQ(GetLocalDBVersion(path, "refs"), 43) << "the failed call left no alias open on the old state";
}

TEST_F(QdbLocalFiles, TheKeyIsOneSettingAndNeverInAnError) {
  const std::string builtIn = GetLocalDBKey();
  ASSERT_EQ(builtIn.size(), 12u);
  { std::ofstream(dir_.File("key.txt")) << "a-configured-key\r\nsecond line\n"; }
  const std::string builtInVq7 = GetVq7DatabaseKey();
  const struct {
    const char* ini;
    std::string key, vq7Key;
  } cases[] = {{"[LocalDB]\nKeyFile=key.txt\n", "a-configured-key", builtInVq7},
               {"[LocalDB]\nVq7KeyFile=key.txt\n", builtIn, "a-configured-key"},
               {"[Other]\nX=1\n", builtIn, builtInVq7}};
  for (const auto& c : cases) {
    { std::ofstream(dir_.File("p.ini")) << c.ini; }
    TMemIniFile ini(dir_.File("p.ini"));
    ReadLocalDBKeySetting(ini, dir_.Path());
    EXPECT_EQ(GetLocalDBKey(), c.key) << c.ini;
    EXPECT_EQ(GetVq7DatabaseKey(), c.vq7Key) << c.ini;
  }
  { std::ofstream(dir_.File("p.ini")) << "[LocalDB]\nKeyFile=absent.txt\n"; }
  TMemIniFile bad(dir_.File("p.ini"));
  EXPECT_THROW(ReadLocalDBKeySetting(bad, dir_.Path()), Exception);

  // A file made with another password: the error names the file, not the key.
  const std::string qdb = dir_.File("other.qdb");
  CreateItems(qdb, "another password");
  SetLocalDBKey("a-configured-key");
  TQdbFile file;
  file.SetAlias("keyed");
  file.SetFileName(qdb);
  file.SetPassword(GetLocalDBKey());
  try {
    file.SetActive(true);
    FAIL() << "opened with the wrong key";
  } catch (const EQdbError& e) {
    EXPECT_EQ(e.Code, 4);
    EXPECT_EQ(std::string(e.what()).find("a-configured-key"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vq::test
