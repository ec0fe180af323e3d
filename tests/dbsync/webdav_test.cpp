// The WebDAV client against lighttpd serving a publish folder: listings and
// journal ranges, journals into memory, backups in resumable ranges (seen in
// the server's access log), the filter file, authentication and the URLs it
// builds; listings in the forms lighttpd never sends from a canned server.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dbsync_fixture.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/format.h"
#include "support/tempfolder.h"
#include "webdav_peer.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogin = "station1:s3cret pass";

std::string Bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

std::string JournalPath(const std::string& alias, std::int64_t v) {
  return alias + Format("/Journal/%.16d/%.19d.dat", {v / 1000, v});
}

// One server over a publish folder shared by the cases of the suite.
class WebDAVClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TTempFolder("vq-webdav");
    publish_ = root_->File("publish");
    fs::create_directories(publish_);
    peer_ = new TWebDAVPeer(publish_, root_->File("work"), kLogin);
  }
  static void TearDownTestSuite() {
    delete peer_;
    delete root_;
    peer_ = nullptr;
    root_ = nullptr;
  }
  void SetUp() override {
    // Each case gets its own alias, so cases never see each other's files.
    alias_ = "a" + std::to_string(++counter_);
    local_ = root_->File("local" + std::to_string(counter_));
    fs::create_directories(local_);
  }

  void Publish(const std::string& relative, std::string_view bytes) {
    const fs::path path = fs::path(publish_) / relative;
    fs::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
  }
  IDBSyncRemoteFilesClientPtr Client(const std::string& login = kLogin) {
    return CreateWebDAVClient(peer_->SourceURL() + alias_ + "/", local_ + "/" + alias_ + "/", login);
  }

  static TTempFolder* root_;
  static std::string publish_;
  static TWebDAVPeer* peer_;
  static int counter_;
  std::string alias_, local_;
};
TTempFolder* WebDAVClientTest::root_ = nullptr;
std::string WebDAVClientTest::publish_;
TWebDAVPeer* WebDAVClientTest::peer_ = nullptr;
int WebDAVClientTest::counter_ = 0;

TEST_F(WebDAVClientTest, JournalRangesFollowTheListedRunAndReportGaps) {
  for (std::int64_t v = 1; v <= 1200; ++v) Publish(JournalPath(alias_, v), std::string(10, 'j'));
  Publish(JournalPath(alias_, 1202), "after a gap");
  Publish(alias_ + "/Journal/0000000000000001/notajournal.dat", "x");
  Publish(alias_ + "/Journal/0000000000000000/000000000000000001.dat", "22 characters");
  auto client = Client();
  struct Case {
    std::int64_t from, to;
    std::int64_t first, last;
    std::int32_t count;
    bool broken;
  };
  const Case cases[] = {
      {0, -1, 1, 1200, 1200, true},      // 1201 is missing, 1202 follows
      {0, 1500, 1, 1200, 1200, true},    // the bound lies beyond what is there
      {0, 1200, 1, 1200, 1200, false},   // exactly the run
      {999, -1, 1000, 1200, 201, true},  // starts in group 0 with 1000
      {1000, 1100, 1001, 1100, 100, false},
      {1200, 1200, 1201, 1200, 0, false},
      {-1, 10, 0, -1, 0, true},  // version 0 is never published
  };
  for (const Case& c : cases) {
    const TDBSyncJournalRange r = client->GetJournalRange(c.from, c.to);
    const std::string name = std::to_string(c.from) + ".." + std::to_string(c.to);
    EXPECT_EQ(r.FirstVersion, c.first) << name;
    EXPECT_EQ(r.LastVersion, c.last) << name;
    EXPECT_EQ(r.Count, c.count) << name;
    EXPECT_EQ(r.TotalSize, 10 * c.count) << name;
    EXPECT_EQ(r.IsBrokenSequence, c.broken) << name;
  }
}

TEST_F(WebDAVClientTest, JournalsComeWholeAndMissingOnesAreResults) {
  const std::string journal = Bytes(70000, 1);
  Publish(JournalPath(alias_, 1001), journal);
  tFiles incoming(local_ + "/in", ".dat", false, true);
  auto client = Client();
  ASSERT_TRUE(client->GetJournalFile(incoming, 1001));
  EXPECT_EQ(ReadFile(incoming.GetFilePath(1001)), journal);
  EXPECT_FALSE(client->GetJournalFile(incoming, 1002));
  EXPECT_FALSE(incoming.FileExists(1002));
  EXPECT_EQ(peer_->Ranges(alias_ + Format("/Journal/0000000000000001/%.19d.dat", {1001})),
            std::vector<std::string>{"bytes=0-"});

  Publish(JournalPath(alias_, 1003), "");
  try {
    client->GetJournalFile(incoming, 1003);
    ADD_FAILURE() << "an empty journal was taken";
  } catch (const EWebDAVClientException& e) {
    EXPECT_NE(e.Message().find("Empty journal file"), std::string::npos) << e.Message();
  }
}

TEST_F(WebDAVClientTest, AMissingJournalBeforeAnyListingRaisesWhenTheURLIsWrong) {
  tFiles incoming(local_ + "/in", ".dat", false, true);
  // Nothing is published for this alias: the 404 could be a wrong URL.
  auto client = Client();
  EXPECT_THROW(client->GetJournalFile(incoming, 5), EWebDAVClientException);
  // Once a listing succeeded, a missing journal is an answer.
  Publish(JournalPath(alias_, 1), "j");
  auto listed = Client();
  listed->GetJournalRange(0, -1);
  EXPECT_FALSE(listed->GetJournalFile(incoming, 5));
}

TEST_F(WebDAVClientTest, BackupsComeInBlocksAndResumeFromWhereTheyBroke) {
  const std::int64_t size = 3 * kWebDAVBlockSize + 1000;
  const std::string backup = Bytes(static_cast<std::size_t>(size), 2);
  Publish(alias_ + "/Backups/0000000000000000042.dat", backup);
  Publish(alias_ + "/Backups/0000000000000000007.dat", "older");
  Publish(alias_ + "/Backups/junk.dat", "not a backup");
  auto client = Client();
  std::int64_t version = 0, remoteSize = 0;
  client->GetLastRemoteBackup(version, remoteSize);
  EXPECT_EQ(version, 42);
  EXPECT_EQ(remoteSize, size);

  tFiles backups(local_ + "/backups", ".dat", false, false);
  client->GetBackupFile(backups, 42);
  EXPECT_EQ(ReadFile(backups.GetFilePath(42)), backup);
  EXPECT_EQ(peer_->Ranges(alias_ + "/Backups/0000000000000000042.dat", 5),
            (std::vector<std::string>{"-", "bytes=0-524287", "bytes=524288-1048575", "bytes=1048576-1572863",
                                      "bytes=1572864-"}));
  try {
    client->GetBackupFile(backups, 42);
    ADD_FAILURE() << "a held backup was fetched again";
  } catch (const EWebDAVClientException& e) {
    EXPECT_NE(e.Message().find("already exists"), std::string::npos) << e.Message();
  }

  // A transfer that broke after 600,000 bytes resumes 4,096 bytes before its end.
  fs::remove(backups.GetFilePath(42));
  const std::string partial = local_ + "/" + alias_ + "/Temp/0000000000000000042.dat";
  WriteFile(partial, backup.substr(0, 600000));
  auto resumed = Client();
  resumed->GetBackupFile(backups, 42);
  EXPECT_EQ(ReadFile(backups.GetFilePath(42)), backup);
  const auto ranges = peer_->Ranges(alias_ + "/Backups/0000000000000000042.dat", 8);
  ASSERT_EQ(ranges.size(), 8u);
  EXPECT_EQ(ranges[5], "-");
  EXPECT_EQ(ranges[6], "bytes=595904-1120191");
  EXPECT_EQ(ranges.back(), "bytes=1120192-");
}

TEST_F(WebDAVClientTest, APartialBackupOfAFileThatChangedStartsAgainFromZero) {
  const std::string old = Bytes(900000, 3);
  Publish(alias_ + "/Backups/0000000000000000009.dat", old);
  auto client = Client();
  tFiles backups(local_ + "/backups", ".dat", false, false);
  client->GetBackupFile(backups, 9);
  // Keep the first 700,000 bytes of that transfer, as if it had broken off,
  // beside the validator it was fetched under.
  const std::string temp = local_ + "/" + alias_ + "/Temp/0000000000000000009.dat";
  WriteFile(temp, old.substr(0, 700000));
  WriteFile(temp + ".validator", "\"validator-of-the-old-file\"\n");
  fs::remove(backups.GetFilePath(9));
  // The server's file has changed meanwhile: its validator no longer matches.
  const std::string changed = Bytes(800000, 4);
  Publish(alias_ + "/Backups/0000000000000000009.dat", changed);
  client->GetBackupFile(backups, 9);
  EXPECT_EQ(ReadFile(backups.GetFilePath(9)), changed);
  EXPECT_EQ(peer_->Ranges(alias_ + "/Backups/0000000000000000009.dat", 5).back(), "bytes=695904-");
  EXPECT_NE(peer_->AccessLog().find("0000000000000000009.dat HTTP/1.1\" 200 800000 \"bytes=695904-\""),
            std::string::npos)
      << peer_->AccessLog();
}

TEST_F(WebDAVClientTest, TheFilterFileIsReplacedOnlyByAGoodDownload) {
  const std::string folder = local_ + "/" + alias_ + "/";
  fs::create_directories(folder);
  WriteFile(folder + "filter.dat", "old filter");
  auto client = Client();
  client->GetFilterFile();  // none on the server: the old one stays
  EXPECT_EQ(ReadFile(folder + "filter.dat"), "old filter");
  EXPECT_FALSE(fs::exists(folder + "filter.tmp"));
  Publish(alias_ + "/filter.dat", "new filter");
  client->GetFilterFile();
  EXPECT_EQ(ReadFile(folder + "filter.dat"), "new filter");
}

TEST_F(WebDAVClientTest, CredentialsAreCheckedAndErrorsNameTheURL) {
  Publish(JournalPath(alias_, 1), "j");
  auto wrong = Client("station1:wrong");
  try {
    wrong->GetJournalRange(0, -1);
    ADD_FAILURE() << "a wrong password listed";
  } catch (const EWebDAVClientException& e) {
    EXPECT_NE(e.Message().find("TDBSyncWebDAVClient.GetDirectoryXML: EWebDAVHTTPError(HTTP/1.1 401"), std::string::npos)
        << e.Message();
    EXPECT_NE(e.Message().find(" - on URL " + peer_->SourceURL() + alias_ + "/Journal/"), std::string::npos);
    EXPECT_EQ(e.Message().find("wrong"), std::string::npos) << "the password showed";
  }
  EXPECT_EQ(Client()->GetJournalRange(0, -1).LastVersion, 1);
}

// The publication is served read-only: with the right password no request
// changes it.
TEST_F(WebDAVClientTest, ThePublicationCannotBeChangedOverWebDAV) {
  const std::string journal = JournalPath(alias_, 1);
  Publish(journal, "journal one");
  const std::string base = peer_->SourceURL() + alias_ + "/";
  const std::string curl = std::string("curl -s --max-time 20 -o /dev/null -w '%{http_code}' -u '") + kLogin + "' ";
  const std::string requests[] = {
      "-X PUT --data-binary changed '" + base + journal + "'",
      "-X PUT --data-binary new '" + base + "Backups/0000000000000000009.dat'",
      "-X DELETE '" + base + journal + "'",
      "-X MKCOL '" + base + "Extra/'",
      "-X MOVE -H 'Destination: " + base + "moved.dat' '" + base + journal + "'",
      "-X COPY -H 'Destination: " + base + "copied.dat' '" + base + journal + "'",
      "-X PROPPATCH -H 'Content-Type: application/xml' --data-binary '<?xml version=\"1.0\"?><D:propertyupdate "
      "xmlns:D=\"DAV:\"><D:set><D:prop><x xmlns=\"urn:t\">1</x></D:prop></D:set></D:propertyupdate>' '" +
          base + journal + "'",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    std::string status;
    FILE* pipe = ::popen((curl + request).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe)) status += buffer;
    ::pclose(pipe);
    ASSERT_EQ(status.size(), 3u);
    EXPECT_GE(status, "400");
  }
  EXPECT_EQ(ReadFile((fs::path(publish_) / journal).string()), "journal one");
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(publish_) / alias_))
    entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1u);
  EXPECT_FALSE(fs::exists(fs::path(publish_) / alias_ / "Extra"));
  EXPECT_EQ(Client()->GetJournalRange(0, -1).LastVersion, 1);
}

TEST_F(WebDAVClientTest, UnresolvedURLAndBackupRequests) {
  fs::create_directories(fs::path(publish_) / alias_ / "Backups");
  auto client = CreateWebDAVClient("<AUTOUPLINK>", local_ + "/x/", kLogin);
  tFiles incoming(local_ + "/in", ".dat", false, true);
  std::int64_t v = 0, s = 0;
  EXPECT_THROW(client->GetLastRemoteBackup(v, s), EWebDAVDefaultURLException);
  EXPECT_THROW(client->GetJournalFile(incoming, 1), EWebDAVDefaultURLException);
  EXPECT_EQ(client->GetDescription(), "WebDAVClient <AUTOUPLINK>");
  client->SetURL(peer_->SourceURL() + alias_);
  EXPECT_EQ(client->GetDescription(), "WebDAVClient " + peer_->SourceURL() + alias_ + "/");
  client->GetLastRemoteBackup(v, s);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(client->Clone()->GetDescription(), client->GetDescription());

  // lighttpd has no such file: the request is answered 404 and raises; 500
  // would be a result.
  EXPECT_THROW(client->RequestNewBackup(17), EWebDAVClientException);
  EXPECT_EQ(peer_->Ranges("GET /vq7api/v1/dbsapi/" + alias_ + "/makebackup.xml?tranid=17").size(), 1u);
}

TEST(WebDAVMakeBackupURL, ReplacesTheFirstSyncFolderOnly) {
  EXPECT_EQ(WebDAVMakeBackupURL("http://h:1/vq7api/v1/dbsync/vq7/", 12),
            "http://h:1/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=12");
  EXPECT_EQ(WebDAVMakeBackupURL("http://h/dbsync/dbsync/", -1), "http://h/dbsapi/dbsync/makebackup.xml?tranid=-1");
  EXPECT_EQ(WebDAVMakeBackupURL("http://h/DBSYNC/", 3), "http://h/DBSYNC/makebackup.xml?tranid=3");
}

TEST(WebDAVLogin, ANameWithoutPasswordLogsInWithAnEmptyOne) {
  TTempFolder root("vq-webdav-login");
  fs::create_directories(root.File("publish/vq7/Backups"));
  WriteFile(root.File("publish/vq7/Backups/0000000000000000003.dat"), "b");
  TWebDAVPeer peer(root.File("publish"), root.File("work"), "abc:");
  for (const char* login : {"abc", "abc:"}) {
    auto client = CreateWebDAVClient(peer.SourceURL() + "vq7/", root.File("local/"), login);
    std::int64_t v = 0, s = 0;
    client->GetLastRemoteBackup(v, s);
    EXPECT_EQ(v, 3) << login;
  }
  auto other = CreateWebDAVClient(peer.SourceURL() + "vq7/", root.File("local/"), ":abc");
  std::int64_t v = 0, s = 0;
  EXPECT_THROW(other->GetLastRemoteBackup(v, s), EWebDAVClientException);
}

// A loopback HTTP server that answers every request with one canned
// multistatus listing, for the forms of listings lighttpd never sends.
class TCannedListingServer {
 public:
  explicit TCannedListingServer(std::string body) : body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no listening socket");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TCannedListingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/vq7api/v1/dbsync/vq7/"; }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string answer = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Entries are DAV: elements by namespace and local name, whatever the
// prefix; a name comes from displayname, else from the last segment of href.
TEST(WebDAVListing, EntriesAreReadByNamespaceAndNamedByDisplayNameOrHref) {
  // One response: href, then the inside of prop.
  const auto response = [](const std::string& p, const std::string& href, const std::string& props) {
    return "<" + p + "response><" + p + "href>" + href + "</" + p + "href><" + p + "propstat><" + p + "prop>" + props +
           "</" + p + "prop></" + p + "propstat></" + p + "response>";
  };
  const std::string folder = "/vq7api/v1/dbsync/vq7/Backups/";
  const std::string file = "<D:resourcetype/><D:getcontentlength>";
  struct Case {
    const char* name;
    std::string listing;
    std::int64_t version, size;
  };
  const std::vector<Case> cases = {
      {"the D prefix declared, names by href",
       "<D:multistatus xmlns:D=\"DAV:\">" + response("D:", folder, "<D:resourcetype><D:collection/></D:resourcetype>") +
           response("D:", folder + "0000000000000000004.dat", file + "40</D:getcontentlength>") +
           response("D:", folder + "0000000000000000009.dat", file + "90</D:getcontentlength>") + "</D:multistatus>",
       9, 90},
      {"a displayname wins over the href",
       "<D:multistatus xmlns:D=\"DAV:\">" +
           response("D:", folder + "latest",
                    file + "12</D:getcontentlength><D:displayname>0000000000000000012.dat</D:displayname>") +
           "</D:multistatus>",
       12, 12},
      {"another prefix bound to DAV:",
       "<lp1:multistatus xmlns:lp1=\"DAV:\">" +
           response("lp1:", folder + "0000000000000000005.dat",
                    "<lp1:resourcetype/><lp1:getcontentlength>5</lp1:getcontentlength>") +
           "</lp1:multistatus>",
       5, 5},
      {"DAV: as the default namespace",
       "<multistatus xmlns=\"DAV:\">" +
           response("", folder + "0000000000000000006.dat", "<resourcetype/><getcontentlength>6</getcontentlength>") +
           "</multistatus>",
       6, 6},
      {"the D prefix undeclared",
       "<D:multistatus>" + response("D:", folder + "0000000000000000008.dat", file + "8</D:getcontentlength>") +
           "</D:multistatus>",
       8, 8},
      {"a displayname of another namespace is not the name",
       "<D:multistatus xmlns:D=\"DAV:\" xmlns:x=\"urn:other\">" +
           response("D:", folder + "0000000000000000003.dat",
                    file + "3</D:getcontentlength><x:displayname>0000000000000000099.dat</x:displayname>") +
           "</D:multistatus>",
       3, 3},
      {"elements of another namespace are no entries",
       "<D:multistatus xmlns:D=\"DAV:\" xmlns:x=\"urn:other\">" +
           response("x:", folder + "0000000000000000007.dat",
                    "<x:resourcetype/><x:getcontentlength>7</x:getcontentlength>") +
           "</D:multistatus>",
       -1, 0},
      {"a collection named like a backup is no backup",
       "<D:multistatus xmlns:D=\"DAV:\">" +
           response("D:", folder + "0000000000000000011.dat/", "<D:resourcetype><D:collection/></D:resourcetype>") +
           response("D:", folder + "0000000000000000002.dat", file + "2</D:getcontentlength>") + "</D:multistatus>",
       2, 2},
  };
  TTempFolder local("vq-webdav-listing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCannedListingServer server(c.listing);
    auto client = CreateWebDAVClient(server.URL(), local.File("vq7/"), "station1:pass");
    std::int64_t version = -2, size = -2;
    client->GetLastRemoteBackup(version, size);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(size, c.size);
  }
}

}  // namespace
}  // namespace vq::test
