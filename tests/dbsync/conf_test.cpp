#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "dbsync_fixture.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "rtl/inifiles.h"
#include "support/errorcode.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

class DBSyncConfTest : public ::testing::Test {
 protected:
  // Reads an ini holding text with the input side requested.
  IDBSyncConfPtr Read(const std::string& text, std::uint8_t sides = dbsInput, const std::string& client = "st1") {
    test::WriteFile(dir.File("man.ini"), text);
    TMemIniFile ini(dir.File("man.ini"));
    return ReadDBSyncConf(Base(), ini, sides, client, "server1");
  }
  std::string Base() const { return dir.Path() + "/db/"; }
  std::string DefaultIncoming() const { return Base() + "DBSync/incoming/"; }

  test::TTempFolder dir{"dbsync-conf"};
};

TEST_F(DBSyncConfTest, AnIniWithoutTheSectionTakesEveryDefault) {
  auto conf = Read("[Other]\nx=1\n");
  ASSERT_TRUE(conf);
  const IDBSyncInputConf* input = conf->GetInputConf();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetInputPath(), DefaultIncoming());
  EXPECT_TRUE(input->GetRemoveProcessed());
  EXPECT_EQ(input->GetStopSyncAction(), TDBSyncStopAction::Nothing);
  EXPECT_EQ(input->GetNoJournalMinutesStopSync(), 60);
  EXPECT_EQ(input->GetMaxJournalUnpackSize(), kDefaultMaxJournalUnpackSize);
  IDBSyncDownloadConf* download = conf->GetDownloadConf();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->GetReqSourceURL(), "<AUTOUPLINK>");
  EXPECT_EQ(download->GetResolvedURL(), "<AUTOUPLINK>");
  EXPECT_EQ(download->GetReqInterval(), 2);
  EXPECT_EQ(download->GetReqStartLoadBackupMultiplier(), 100);
  EXPECT_FALSE(download->GetReqToDownloadBackups());
  EXPECT_EQ(download->GetServerName(), "server1");
  EXPECT_EQ(download->GetLoginInfo(), "st1:7B3E5A1C9F0D2B8E6C4A7F1D3B9E5C0A");
  EXPECT_FALSE(conf->GetJournalInDB());
  EXPECT_EQ(conf->GetOutputConf(), nullptr);
  // Without a configured interval the server's one counts.
  download->SetServerInterval(7);
  EXPECT_EQ(download->GetReqInterval(), 7);
}

TEST_F(DBSyncConfTest, KeysParseAsTheirRulesSay) {
  struct Case {
    const char* lines;
    std::function<void(IDBSyncConf&)> check;
  };
  const Case cases[] = {
      {"ReqInterval=5",
       [](IDBSyncConf& c) {
         c.GetDownloadConf()->SetServerInterval(9);
         EXPECT_EQ(c.GetDownloadConf()->GetReqInterval(), 5);
       }},
      {"ReqInterval=abc",
       [](IDBSyncConf& c) {
         c.GetDownloadConf()->SetServerInterval(9);
         EXPECT_EQ(c.GetDownloadConf()->GetReqInterval(), 2);
       }},
      {"StopSyncAction=reloadreferences",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetInputConf()->GetStopSyncAction(), TDBSyncStopAction::ReloadReferences); }},
      {"StopSyncAction=RESTARTAPP",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetInputConf()->GetStopSyncAction(), TDBSyncStopAction::RestartApp); }},
      {"StopSyncAction=Shutdown",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetInputConf()->GetStopSyncAction(), TDBSyncStopAction::Nothing); }},
      {"ReqToDownloadBackups=2", [](IDBSyncConf& c) { EXPECT_FALSE(c.GetDownloadConf()->GetReqToDownloadBackups()); }},
      {"ReqToDownloadBackups=1", [](IDBSyncConf& c) { EXPECT_TRUE(c.GetDownloadConf()->GetReqToDownloadBackups()); }},
      {"ReqSourceLoginInfo=secret",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetDownloadConf()->GetLoginInfo(), "st1:secret"); }},
      {"ReqSourceLoginInfo=:secret",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetDownloadConf()->GetLoginInfo(), "st1:secret"); }},
      {"ReqSourceLoginInfo=bob:secret",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetDownloadConf()->GetLoginInfo(), "bob:secret"); }},
      {"ReqSourceURL=", [](IDBSyncConf& c) { EXPECT_EQ(c.GetDownloadConf(), nullptr); }},
      {"JournalInDB=1", [](IDBSyncConf& c) { EXPECT_TRUE(c.GetJournalInDB()); }},
      {"NoJournalMinutesStopSync=15",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetInputConf()->GetNoJournalMinutesStopSync(), 15); }},
      {"RemoveProcessed=0", [](IDBSyncConf& c) { EXPECT_FALSE(c.GetInputConf()->GetRemoveProcessed()); }},
      {"MaxJournalUnpackMB=16",
       [](IDBSyncConf& c) { EXPECT_EQ(c.GetInputConf()->GetMaxJournalUnpackSize(), std::int64_t{16} << 20); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    auto conf = Read(std::string("[DBSync]\n") + c.lines + "\n");
    ASSERT_TRUE(conf);
    c.check(*conf);
  }
}

TEST_F(DBSyncConfTest, RemoveProcessedDefaultsByTheExpandedInputPath) {
  const std::pair<std::string, bool> cases[] = {
      {dir.Path() + "/elsewhere", false},
      {dir.Path() + "/db/DBSync/other/../incoming", true},
      {dir.Path() + "\\db\\DBSync\\incoming", true},
      {dir.Path() + "/db/DBSync/Incoming", false},  // file names keep their case
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    auto conf = Read("[DBSync]\nInputPath=" + path + "\n");
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->GetInputConf()->GetRemoveProcessed(), expected);
    EXPECT_EQ(conf->GetInputConf()->GetInputPath().back(), '/');
    EXPECT_EQ(conf->GetInputConf()->GetInputPath().find('\\'), std::string::npos);
  }
}

TEST_F(DBSyncConfTest, UseDBSyncOffGivesNoConfiguration) {
  EXPECT_EQ(
      Read("[DBSync]\nUseDBSync=0\nReqSourceURL=http://x/\nJournalInDB=1\nInputPath=/tmp/x\n", dbsInput | dbsOutput),
      nullptr);
}

TEST_F(DBSyncConfTest, OutputSideDefaultsAndOwnerFile) {
  auto conf = Read("[DBSync]\nNginxDebug=2\n", dbsInput | dbsOutput);
  ASSERT_TRUE(conf);
  const IDBSyncOutputConf* out = conf->GetOutputConf();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetOutputPath(), Base() + "DBSync/outgoing/");
  EXPECT_EQ(out->GetBackupCountLimit(), 2);
  EXPECT_EQ(out->GetBackupMaxTotalSizeMultiplier(), 300);
  EXPECT_EQ(out->GetMinSaveJournalHours(), 8);
  EXPECT_EQ(conf->GetBackupConf()->GetBackupOnVersionsDelta(), 1000);
  EXPECT_EQ(conf->GetBackupConf()->GetBackupOnJournalSizeMultiplier(), 30);
  EXPECT_FALSE(conf->GetServerConf()->GetNginxDebug());
  EXPECT_EQ(conf->GetServerConf()->GetNginxPrefix(), Base() + "nginx_vq");
  EXPECT_EQ(conf->GetServerConf()->GetServerLoginInfo(), ":7B3E5A1C9F0D2B8E6C4A7F1D3B9E5C0A");
  EXPECT_TRUE(std::filesystem::exists(Base() + "DBSync/outgoing/owner_st1.id"));
  // The same station claims its folder again; another one is refused.
  EXPECT_TRUE(Read("[DBSync]\n", dbsInput | dbsOutput));
  EXPECT_EQ(test::CodeOf([&] { Read("[DBSync]\n", dbsInput | dbsOutput, "st2"); }), 727);
}

TEST_F(DBSyncConfTest, ClientNamesWithForbiddenCharactersAreRefused) {
  for (const char* name : {"a/b", "a b", "a:b", "a*b", "a\"b", "a<b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::CodeOf([&] { Read("[DBSync]\n", dbsOutput, name); }), 735);
  }
}

TEST_F(DBSyncConfTest, OwnerFileInTheInputFolder) {
  std::filesystem::create_directories(DefaultIncoming());
  test::WriteFile(DefaultIncoming() + "owner_node7.id", "");
  {
    test::TScopedDBSyncLog log;
    auto conf = Read("[DBSync]\n");
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->GetDownloadConf()->GetResolvedURL(), "");
    EXPECT_FALSE(conf->GetInputConf()->GetRemoveProcessed());
    EXPECT_GE(log->Count("Setting RemoveProcessed to false"), 1) << log->All();
  }
  EXPECT_EQ(test::CodeOf([&] { Read("[DBSync]\nReqSourceURL=https://10.0.0.1/x/\n"); }), 728);
  // Without downloading the folder is not checked.
  EXPECT_TRUE(Read("[DBSync]\nReqSourceURL=\n"));
}

TEST_F(DBSyncConfTest, NewConfTakesExplicitValues) {
  auto conf = NewDBSyncConf(dir.Path() + "/in", true, "", 3, 200, "http://h/", 9, 50, true, 10, 20, "u:p", true);
  ASSERT_TRUE(conf);
  EXPECT_EQ(conf->GetInputConf()->GetInputPath(), dir.Path() + "/in/");
  EXPECT_TRUE(conf->GetInputConf()->GetRemoveProcessed());
  EXPECT_EQ(conf->GetDownloadConf()->GetReqInterval(), 9);
  conf->GetDownloadConf()->SetServerInterval(1);
  EXPECT_EQ(conf->GetDownloadConf()->GetReqInterval(), 9);
  EXPECT_EQ(conf->GetDownloadConf()->GetResolvedURL(), "http://h/");
  EXPECT_EQ(conf->GetDownloadConf()->GetLoginInfo(), "u:p");
  EXPECT_EQ(conf->GetOutputConf()->GetBackupCountLimit(), 3);
  EXPECT_TRUE(conf->GetServerConf()->GetNginxDebug());
  EXPECT_EQ(conf->GetDownloadConf()->GetClientName(), "");
}

struct TURL : IDBSyncExtConf {
  std::string url;
  std::string GetURL() const override { return url; }
};

struct TCountingProcessor : IDBSyncConfigUpdateProcessor {
  IDBSyncDownloadConf* conf = nullptr;
  std::vector<std::string> seen;
  void ConfigUpdated() override { seen.push_back(conf->GetResolvedURL()); }
};

TEST_F(DBSyncConfTest, ResolvedURLReachesProcessorsAndIsReadWhole) {
  auto conf = Read("[DBSync]\n");
  IDBSyncDownloadConf* download = conf->GetDownloadConf();
  auto first = std::make_shared<TCountingProcessor>();
  auto second = std::make_shared<TCountingProcessor>();
  first->conf = second->conf = download;
  download->AddUpdateProcessor(first);
  download->AddUpdateProcessor(second);
  TURL url;
  url.url = "https://10.1.2.3:4000/vq7api/v1/dbsync";
  download->SetResolvedURL(url);
  EXPECT_EQ(first->seen, std::vector<std::string>{url.url});
  EXPECT_EQ(second->seen, std::vector<std::string>{url.url});
  download->ClearUpdateProcessors();
  download->SetResolvedURL(url);
  EXPECT_EQ(first->seen.size(), 1u);

  // A reader racing with a writer sees one of the two values, never a mix.
  const std::string a(200, 'a'), b(300, 'b');
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      std::string v = download->GetResolvedURL();
      if (v != a && v != b && v != url.url) ++torn;
    }
  });
  TURL ua, ub;
  ua.url = a;
  ub.url = b;
  for (int i = 0; i < 20000; ++i) download->SetResolvedURL(i % 2 ? ua : ub);
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace vq
