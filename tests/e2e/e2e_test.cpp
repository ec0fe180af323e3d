// Two client stations and the reference server as separate processes on
// loopback: the server S (vq7refserv) on an ephemeral port with a temporary
// data folder, stations A and B of the test station program, driven line by
// line over pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <optional>

#include "domain/nameditems.h"
#include "refs/logindigest.h"
#include "refs/netwriter.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"

extern char** environ;

namespace vq::test {
namespace {

constexpr int kLineTimeoutMs = 20000;

// A child process with its standard input and output on pipes.
class TChild {
 public:
  TChild(const std::string& program, const std::string& argument) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start " + program);
  }
  ~TChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(toChild_);
    close(fromChild_);
  }

  // The next line the child writes; nullopt when none comes in time.
  std::optional<std::string> ReadLine(int timeoutMs = kLineTimeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fromChild_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t n = read(fromChild_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Sends a command and answers the reply line ("" when none came).
  std::string Ask(const std::string& command) {
    std::string line = command + "\n";
    if (write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return ReadLine().value_or("");
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit status after the child ended (waits for it), -1 when killed.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string buffer_;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedCollection();
    SeedUsers();
    StartServer();
    a_ = StartStation("A");
    b_ = StartStation("B");
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(folder_.File(name)) << text;
  }

  // The test collection in the server's data file: version 5, two items.
  void SeedCollection() {
    StartBaseReferenceManager(false, "E2E");
    auto* c = new TReferentCollection(TNamedItem::StaticClass(), 16, 16);
    c->SetName("TESTS");
    for (int32_t ident : {1, 2}) {
      auto* item = static_cast<TNamedItem*>(c->CreateItem(ident));
      item->FName = dynstr040(ident == 1 ? "Soup" : "Bread");
    }
    TBytesStream stream;
    const uint8_t version[4] = {5, 0, 0, 0};
    stream.WriteBuffer(version, 4);
    WriteObjectToNetStream(c, nullptr, stream, "*");
    StopBaseReferenceManager();
    std::filesystem::create_directories(folder_.File("data"));
    std::ofstream(folder_.File("data/TESTS.vqn"), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Bytes().data()), stream.Size());
  }

  // An administrator and a clerk whose role grants nothing.
  void SeedUsers() {
    WriteFile("data/users.ini", "[User1]\nIdent=1\nName=Admin\nAdmin=1\nDigest=" +
                                    StoredPasswordDigest(1, "adm-pass") + "\n[User7]\nIdent=7\nName=Clerk\nDigest=" +
                                    StoredPasswordDigest(7, "clerk-pass") + "\n");
  }

  void StartServer() {
    WriteFile("s.ini", "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
                       "[RefServer]\nDataFolder=" + folder_.File("data") + "\nLogFile=" + folder_.File("s.log") +
                           "\n[Collections]\nTESTS=TNamedItem\n");
    server_ = std::make_unique<TChild>(VQ7REFSERV_PATH, folder_.File("s.ini"));
    std::optional<std::string> line = server_->ReadLine();
    ASSERT_TRUE(line && line->rfind("PORT ", 0) == 0) << line.value_or("(nothing)");
    port_ = line->substr(5);
  }

  std::unique_ptr<TChild> StartStation(const std::string& name) {
    WriteFile(name + ".ini", "[Network]\nStationName=" + name + "\nCredential=e2e-secret\nListen=0\n"
                             "[NetServers]\nS=127.0.0.1:" + port_ + "\n");
    auto child = std::make_unique<TChild>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    return child;
  }

  // Asks until the answer starts with expected.
  bool AnswersEventuallyWith(TChild& station, const std::string& command, const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      if (station.Ask(command).rfind(expected, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Asks until the answer is expected (connection events travel on their own).
  bool AnswersEventually(TChild& station, const std::string& command, const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      if (station.Ask(command) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TTempFolder folder_;
  std::string port_;
  std::unique_ptr<TChild> server_, a_, b_;
};

TEST_F(EndToEnd, StationsLoadLockAndLoseTheirLocksWithTheirConnection) {
  EXPECT_EQ(a_->Ask("load TESTS"), "OK 5 2");
  EXPECT_EQ(b_->Ask("load TESTS"), "OK 5 2");
  EXPECT_EQ(b_->Ask("print TESTS 2"), "OK Bread");
  EXPECT_EQ(a_->Ask("lock TESTS 1"), "OK 1");
  EXPECT_EQ(b_->Ask("lock TESTS 1"), "OK 0");
  // An unknown collection is the server's error 405.
  EXPECT_EQ(b_->Ask("load NOSUCH").rfind("ERR 405 ", 0), 0u);
  // B naming A as the calling station is refused.
  std::string forged = b_->Ask("lockas TESTS 2 A");
  EXPECT_EQ(forged.rfind("ERR 221 ", 0), 0u) << forged;
  // B cannot write the item A holds; A can, and B then reads A's value.
  std::string refused = b_->Ask("edit TESTS 1 Broth");
  EXPECT_NE(refused.find("locked by station A"), std::string::npos) << refused;
  EXPECT_EQ(a_->Ask("edit TESTS 1 Broth"), "OK");
  EXPECT_EQ(b_->Ask("print TESTS 1"), "OK Broth");
  // A dies: its lock goes with its connection.
  a_->Signal(SIGKILL);
  a_->Wait();
  EXPECT_TRUE(AnswersEventually(*b_, "lock TESTS 1", "OK 1"));
}

TEST_F(EndToEnd, AnotherStationsCommitReachesTheLoadedCopyAsAnEvent) {
  EXPECT_EQ(a_->Ask("load TESTS"), "OK 5 2");
  EXPECT_EQ(b_->Ask("load TESTS"), "OK 5 2");
  EXPECT_EQ(b_->Ask("show TESTS 1"), "OK Soup 5");
  EXPECT_EQ(a_->Ask("edit TESTS 1 Broth"), "OK");
  // B asks nothing of the server: only the event can bring the new value
  // and the server's new data version into B's own copy.
  EXPECT_TRUE(AnswersEventuallyWith(*b_, "show TESTS 1", "OK Broth "));
  const std::string onB = b_->Ask("show TESTS 1");
  EXPECT_NE(onB, "OK Broth 5") << "the version must move with the event";
  EXPECT_EQ(b_->Ask("show TESTS 2"), "OK Bread" + onB.substr(8));
  // And back the other way.
  EXPECT_EQ(b_->Ask("edit TESTS 2 Rolls"), "OK");
  EXPECT_TRUE(AnswersEventuallyWith(*a_, "show TESTS 2", "OK Rolls "));
}

TEST_F(EndToEnd, ASecondStationUnderALiveNameIsRefusedUntilTheFirstIsGone) {
  EXPECT_EQ(a_->Ask("connect"), "OK");
  auto twin = StartStation("A");
  std::string refused = twin->Ask("connect");
  EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  EXPECT_NE(refused.find("station name in use"), std::string::npos) << refused;
  EXPECT_EQ(a_->Ask("load TESTS"), "OK 5 2");
  a_->Signal(SIGKILL);
  a_->Wait();
  EXPECT_TRUE(AnswersEventually(*twin, "connect", "OK"));
  EXPECT_EQ(twin->Ask("load TESTS"), "OK 5 2");
}

TEST_F(EndToEnd, ServerStoppedWithSigtermKeepsTheCommittedEdit) {
  EXPECT_EQ(a_->Ask("load TESTS"), "OK 5 2");
  EXPECT_EQ(a_->Ask("edit TESTS 2 Rolls"), "OK");
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(), 0);
  StartServer();
  auto c = StartStation("C");
  std::string loaded = c->Ask("load TESTS");
  EXPECT_EQ(loaded.rfind("OK ", 0), 0u) << loaded;
  EXPECT_NE(loaded, "OK 5 2");  // the version moved with the commit
  EXPECT_EQ(c->Ask("print TESTS 2"), "OK Rolls");
}

TEST_F(EndToEnd, LoginRefusesAWrongPasswordAnUnknownUserAndAnOldClient) {
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"login Admin wrong-pass", "ERR 5102 "},
      {"login Nobody adm-pass", "ERR 5102 "},
      {"login Admin adm-pass 7.6.2.99", "ERR 5110 "},
      {"login admin adm-pass 7.6.3.0", "OK 1 7.6.5.459"},
  };
  for (const Case& c : cases) {
    const std::string answer = a_->Ask(c.command);
    EXPECT_EQ(answer.substr(0, std::strlen(c.answer)), c.answer) << c.command << ": " << answer;
  }
}

TEST_F(EndToEnd, ServerFunctionsServeLoggedInUsersWithinTheirPrivileges) {
  // Nothing is answered before a login.
  EXPECT_EQ(a_->Ask("call RefCanLoadCollectionStrName TESTS").rfind("ERR 221 ", 0), 0u);
  EXPECT_EQ(a_->Ask("call RPCGetManVersions").rfind("ERR 221 ", 0), 0u);
  ASSERT_EQ(a_->Ask("login Admin adm-pass"), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask("login Clerk clerk-pass"), "OK 7 7.6.5.459");
  struct Case {
    TChild* station;
    const char* command;
    const char* answer;
  } cases[] = {
      {a_.get(), "call RefCanLoadCollectionStrName TESTS", "OK 1"},
      {a_.get(), "call RefCanLoadCollectionStrName NOSUCH", "ERR 405 "},
      {a_.get(), "call RefCanLoadCollection 250", "ERR 405 "},
      {a_.get(), "call GetLangFiles", "OK |||"},
      {a_.get(), "call RPCGetManVersions", "OK 7.6.5.459|"},
      {a_.get(), "call RPCGetPriceCalcQueueSize", "OK 0|0|0"},
      // Commands whose subsystem the server lacks refuse once the privilege passes.
      {a_.get(), "call RefBackupRestore 0 25 x", "ERR 5112 "},
      {a_.get(), "call RefRecalcCubes", "ERR 5112 "},
      {b_.get(), "call RefBackupRestore 0 25 x", "ERR 610 "},
      {b_.get(), "call RefExportQDB2SQL 1 u p VQ7 1", "ERR 610 "},
      {b_.get(), "call RefRecalcCubes", "ERR 610 "},
      {b_.get(), "call RefCanLoadCollectionStrName TESTS", "OK 1"},
      // A user's own settings only.
      {b_.get(), "call RefLoadManagerIniFile 1", "ERR 221 "},
      {b_.get(), "call RefLoadManagerIniFile 7", "OK "},
  };
  for (const Case& c : cases) {
    const std::string answer = c.station->Ask(c.command);
    EXPECT_EQ(answer.substr(0, std::strlen(c.answer)), c.answer) << c.command << ": " << answer;
  }
}

TEST_F(EndToEnd, APollingClientGetsTheEventsSinceItsVersionOrAReload) {
  ASSERT_EQ(a_->Ask("load TESTS"), "OK 5 2");
  ASSERT_EQ(a_->Ask("edit TESTS 2 Rolls"), "OK");
  ASSERT_EQ(b_->Ask("login Clerk clerk-pass"), "OK 7 7.6.5.459");
  EXPECT_EQ(b_->Ask("events TESTS 5"), "OK 1 0 ");
  EXPECT_EQ(b_->Ask("events TESTS 6"), "OK 0 0 ");
  EXPECT_EQ(b_->Ask("events TESTS 4"), "OK 0 0 TESTS");
  EXPECT_EQ(b_->Ask("events NOSUCH 1"), "OK 0 0 NOSUCH");
}

TEST_F(EndToEnd, OwnPasswordChangeNeedsTheCurrentPassword) {
  ASSERT_EQ(a_->Ask("login Clerk clerk-pass"), "OK 7 7.6.5.459");
  EXPECT_EQ(a_->Ask("call RefSetEmpPassword wrong-pass new-pass").rfind("ERR 5102 ", 0), 0u);
  EXPECT_EQ(a_->Ask("call RefSetEmpPassword clerk-pass new-pass"), "OK ");
  EXPECT_EQ(b_->Ask("login Clerk clerk-pass").rfind("ERR 5102 ", 0), 0u);
  EXPECT_EQ(b_->Ask("login Clerk new-pass"), "OK 7 7.6.5.459");
  // Neither password reaches the server's log.
  std::ifstream log(folder_.File("s.log"));
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("new-pass"), std::string::npos);
  EXPECT_EQ(text.find("clerk-pass"), std::string::npos);
}

}  // namespace
}  // namespace vq::test
