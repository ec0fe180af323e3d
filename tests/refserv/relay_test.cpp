// The server's HTTP relay on its station port: requests for the DB-sync
// publication reach lighttpd (started by the test) byte for byte, backup
// requests are answered by the server after the same password check, and
// the rest is refused; stopping ends the connections under way.
#include <gtest/gtest.h>

#include <crypt.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbsync/webdav_peer.h"
#include "kernel/netkernel.h"
#include "refserv/refservrelay.h"
#include "rtl/scopeguard.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

// curl's output, then its exit status after a last line.
std::string Curl(const std::string& arguments) {
  std::string output;
  FILE* pipe = popen(("curl -s --max-time 20 " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "";
  char chunk[4096];
  std::size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  pclose(pipe);
  return output;
}

struct TBackupCall {
  std::string Alias;
  std::int64_t Transaction;
};

class RefServRelayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TTempFolder("vq-relay");
    fs::create_directories(root_->File("publish/vq7/Backups"));
    std::ofstream(root_->File("publish/vq7/Backups/0000000000000000005.dat"), std::ios::binary)
        << "0123456789abcdefghij";
    peer_ = new TWebDAVPeer(root_->File("publish"), root_->File("webdav"), "STATION:right pass");
  }
  static void TearDownTestSuite() {
    delete peer_;
    delete root_;
    peer_ = nullptr;
    root_ = nullptr;
  }

  void SetUp() override {
    TNetSettings settings;
    settings.StationName = "RELAYSRV";
    settings.Credential = "installation-secret";
    Secure(settings);
    kernel_ = std::make_unique<TNetKernel>(settings);
    relay_ = std::make_unique<TRefServRelay>(
        Folder(),
        [this](const std::string& alias, std::int64_t transaction) {
          std::lock_guard g(callsMu_);
          calls_.push_back({alias, transaction});
          if (alias != "vq7") return TRelayBackupAnswer{404, -1, "No published database " + alias};
          if (transaction > 9) return TRelayBackupAnswer{500, -1, "not reached"};
          return TRelayBackupAnswer{200, 9, ""};
        },
        [this] { return kernel_->UsesTls(); });
    kernel_->SetExtConnectCallback(
        [relay = relay_.get()](std::unique_ptr<TNetExtConnection> c) { relay->Serve(std::move(c)); });
    kernel_->Start();
  }
  void TearDown() override {
    kernel_->Stop();
    relay_->Stop();
  }

  virtual std::string Folder() const { return root_->File("webdav"); }
  virtual void Secure(TNetSettings&) {}
  // curl's options for reaching the station, and the start of its URLs.
  virtual std::string Options() const { return ""; }
  virtual std::string Base() const { return "http://127.0.0.1:"; }
  std::string Url(const std::string& path) const {
    return Options() + " '" + Base() + std::to_string(kernel_->Port()) + path + "'";
  }
  std::vector<TBackupCall> Calls() {
    std::lock_guard g(callsMu_);
    return calls_;
  }

  static inline TTempFolder* root_ = nullptr;
  static inline TWebDAVPeer* peer_ = nullptr;
  std::unique_ptr<TNetKernel> kernel_;
  std::unique_ptr<TRefServRelay> relay_;
  std::mutex callsMu_;
  std::vector<TBackupCall> calls_;
};

TEST_F(RefServRelayTest, PublicationRequestsReachTheWebDAVServerUnchanged) {
  const std::string backup = "/vq7api/v1/dbsync/vq7/Backups/0000000000000000005.dat";
  struct Case {
    const char* name;
    std::string arguments;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"a whole file", "-u 'STATION:right pass' " + Url(backup), "0123456789abcdefghij"},
      {"a closed range", "-u 'STATION:right pass' -H 'Range: bytes=4-9' " + Url(backup), "456789"},
      {"an open range", "-u 'STATION:right pass' -H 'Range: bytes=15-' " + Url(backup), "fghij"},
      {"a wrong password: lighttpd's refusal", "-o /dev/null -w '%{http_code}' -u 'STATION:wrong' " + Url(backup),
       "401"},
      {"a listing",
       "-o /dev/null -w '%{http_code}' -u 'STATION:right pass' -X PROPFIND -H 'Depth: 1' " +
           Url("/vq7api/v1/dbsync/vq7/Backups/"),
       "207"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Curl(c.arguments), c.answer);
  }
  // lighttpd saw the requests themselves, Range headers included.
  const auto ranges = peer_->Ranges("0000000000000000005.dat", 4);
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=4-9"), ranges.end());
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=15-"), ranges.end());
  // A kept-alive connection carries several requests.
  EXPECT_EQ(Curl("-u 'STATION:right pass' " + Url(backup) + " " + Url(backup)),
            "0123456789abcdefghij0123456789abcdefghij");
}

TEST_F(RefServRelayTest, BackupRequestsAreAnsweredHereAfterThePasswordCheck) {
  struct Case {
    const char* name;
    std::string login, path;
    std::string status;
    bool asked;
  };
  const std::vector<Case> cases = {
      {"reached", "STATION:right pass", "/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=7", "200", true},
      {"not reached yet", "STATION:right pass", "/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=12", "500", true},
      {"an alias not published", "STATION:right pass", "/vq7api/v1/dbsapi/other/makebackup.xml?tranid=1", "404", true},
      {"a wrong password", "STATION:wrong", "/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=7", "401", false},
      {"an unknown station", "NOBODY:right pass", "/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=7", "401", false},
      {"no number", "STATION:right pass", "/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=7x", "400", false},
      {"another document", "STATION:right pass", "/vq7api/v1/dbsapi/vq7/other.xml?tranid=7", "400", false},
      {"outside both folders", "STATION:right pass", "/vq7api/v1/other/vq7/x", "404", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Calls().size();
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -u '" + c.login + "' " + Url(c.path)), c.status);
    EXPECT_EQ(Calls().size(), before + (c.asked ? 1 : 0));
  }
  const std::string answer = Curl("-u 'STATION:right pass' " + Url("/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=7"));
  EXPECT_NE(answer.find("<makebackup alias=\"vq7\" tranid=\"7\" backup=\"9\"/>"), std::string::npos) << answer;
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back().Alias, "vq7");
  EXPECT_EQ(Calls().back().Transaction, 7);
  // Backup requests never reach lighttpd.
  EXPECT_EQ(peer_->AccessLog().find("makebackup"), std::string::npos);
}

TEST_F(RefServRelayTest, StoppingEndsAConnectionThatWaits) {
  // A client that sends half a request head and waits.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kernel_->Port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string partial = "GET /vq7api/v1/dbsync/vq7/ HTTP/1.1\r\n";
  ASSERT_EQ(::send(s, partial.data(), partial.size(), MSG_NOSIGNAL), static_cast<ssize_t>(partial.size()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (relay_->Active() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(relay_->Active(), 1);
  const auto start = std::chrono::steady_clock::now();
  relay_->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(relay_->Active(), 0);
  char c;
  EXPECT_EQ(::recv(s, &c, 1, 0), 0) << "the connection was closed";
  ::close(s);
  // Stopped, it takes nothing more.
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + Url("/vq7api/v1/dbsync/vq7/")), "503");
}

// Slow request heads (no credential seen yet) hold every place of the
// relay; a station's request still gets through within two seconds, and
// the oldest slow head is the one that gave way.
TEST_F(RefServRelayTest, SlowRequestHeadsHoldingEveryPlaceLockNoStationOut) {
  constexpr int kPlaces = 64;
  std::vector<int> slow;
  ScopeExit closeSlow([&] {
    for (int s : slow) ::close(s);
  });
  const std::string partial = "GET /vq7api/v1/dbsync/vq7/ HTTP/1.1\r\n";
  for (int i = 0; i < kPlaces; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    slow.push_back(s);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kernel_->Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::send(s, partial.data(), partial.size(), MSG_NOSIGNAL), static_cast<ssize_t>(partial.size()));
    // One at a time, so that the first is the oldest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (relay_->Active() < i + 1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(relay_->Active(), i + 1) << "slow head " << i << " was not taken over";
  }
  EXPECT_EQ(Curl("--max-time 2 -u 'STATION:right pass' " + Url("/vq7api/v1/dbsync/vq7/Backups/0000000000000000005.dat")),
            "0123456789abcdefghij");
  EXPECT_LE(relay_->Active(), kPlaces);
  timeval wait{5, 0};
  ::setsockopt(slow.front(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char c;
  EXPECT_EQ(::recv(slow.front(), &c, 1, 0), 0) << "the oldest slow head was closed";
}

// Without a running WebDAV server the relay says so.
class RefServRelayWithoutWebDAVTest : public RefServRelayTest {
 protected:
  std::string Folder() const override { return root_->File("no-webdav"); }
};

TEST_F(RefServRelayWithoutWebDAVTest, ThePublicationAnswersBadGateway) {
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -u 'STATION:right pass' " + Url("/vq7api/v1/dbsync/vq7/")), "502");
  // Nor can backup requests pass a password file that is not there.
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -u 'STATION:right pass' " +
                 Url("/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=1")),
            "401");
  EXPECT_TRUE(Calls().empty());
}

// Over the station's TLS the same requests pass through the relay, the
// client verifying the station's certificate.
class RefServRelayTlsTest : public RefServRelayTest {
 protected:
  void Secure(TNetSettings& settings) override {
    const std::string cert = root_->File("relaysrv.crt"), key = root_->File("relaysrv.key");
    if (!fs::exists(cert)) {
      ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=RELAYSRV -addext "
                             "subjectAltName=DNS:RELAYSRV -keyout '" +
                             key + "' -out '" + cert + "' >/dev/null 2>&1")
                                .c_str()),
                0);
    }
    settings.CertFile = cert;
    settings.KeyFile = key;
  }
  std::string Options() const override {
    return "--cacert '" + root_->File("relaysrv.crt") + "' --resolve RELAYSRV:" + std::to_string(kernel_->Port()) +
           ":127.0.0.1";
  }
  std::string Base() const override { return "https://RELAYSRV:"; }
};

TEST_F(RefServRelayTlsTest, RequestsPassOverTheStationsTls) {
  const std::string backup = "/vq7api/v1/dbsync/vq7/Backups/0000000000000000005.dat";
  EXPECT_EQ(Curl("-u 'STATION:right pass' -H 'Range: bytes=4-9' " + Url(backup)), "456789");
  EXPECT_EQ(Curl("-u 'STATION:right pass' " + Url(backup) + " " + Url(backup)),
            "0123456789abcdefghij0123456789abcdefghij");
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -u 'STATION:right pass' " +
                 Url("/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=7")),
            "200");
  // Plain HTTP on the TLS port would carry the password in the clear: refused
  // before anything is relayed or asked.
  const std::size_t calls = Calls().size();
  for (const std::string& path : {backup + "?plain", std::string("/vq7api/v1/dbsapi/vq7/makebackup.xml?tranid=8")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -u 'STATION:right pass' 'http://127.0.0.1:" +
                   std::to_string(kernel_->Port()) + path + "'"),
              "403");
  }
  EXPECT_EQ(Calls().size(), calls);
  EXPECT_EQ(peer_->AccessLog().find("?plain"), std::string::npos);
}

TEST(RefServRelayPasswords, HashesOfTheFileDecide) {
  TTempFolder folder("vq-relay-pw");
  const std::string file = folder.File("htpasswd");
  // SHA-256 crypt hashes, as scripts/dbsync-webdav writes them.
  std::ofstream(file) << "A:" << ::crypt("pw", "$5$abc$") << "\nLOCKED:*\nEMPTY:" << ::crypt("", "$5$xyz$") << "\r\n";
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  };
  for (const Case& c : {Case{"A", "pw", true}, Case{"A", "pW", false}, Case{"A", "", false}, Case{"a", "pw", false},
                        Case{"LOCKED", "", false}, Case{"LOCKED", "*", false}, Case{"EMPTY", "", true},
                        Case{"EMPTY", "x", false}, Case{"", "pw", false}, Case{"B", "pw", false}}) {
    SCOPED_TRACE(std::string(c.user) + ":" + c.password);
    EXPECT_EQ(PasswordFileAccepts(file, c.user, c.password), c.accepted);
  }
  EXPECT_FALSE(PasswordFileAccepts(folder.File("missing"), "A", "pw"));
}

}  // namespace
}  // namespace vq::test
