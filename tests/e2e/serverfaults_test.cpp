// The reference server under hostile calls and faults, as separate processes
// on loopback: vq7refserv over a copy of the demo data folder, and stations of
// the test station program driven line by line over pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "editmanagers.h"
#include "refs/sync/logindigest.h"
#include "rtl/inifiles.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

extern char** environ;

namespace vq::test {
namespace {

using TProcess = TChildProcess;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A small memory file system mounted for one test (root only), detached at the end.
class TSmallDisk {
 public:
  TSmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = ::mount("none", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Writes a filler file until the disk refuses more.
  void Fill() {
    std::FILE* f = std::fopen((folder_ + "/filler").c_str(), "wb");
    if (f == nullptr) return;
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  void Free() { std::filesystem::remove(folder_ + "/filler"); }

 private:
  std::string folder_;
  bool mounted_ = false;
};

class ServerFaults : public DemoDataSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CopyDemo(folder_));
    StartServer();
  }

  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  void StartServer(const std::string& extra = "", const std::string& dataFolder = "data") {
    StartDemoServer(folder_, "e2e-secret", extra, server_, port_, dataFolder);
  }

  void RestartServer(const std::string& extra = "") {
    server_->Signal(SIGTERM);
    ASSERT_EQ(server_->Wait(), 0);
    StartServer(extra);
  }

  std::unique_ptr<TProcess> StartStation(const std::string& name) {
    WriteFile(name + ".ini", DemoStationIni(name, "e2e-secret", port_));
    auto child = std::make_unique<TProcess>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    return child;
  }

  std::string AdminLogin() { return "login Admin " + password_; }

  // Asks the station until its answer begins with expected; false after 15 s.
  static bool AnswersSoon(TProcess& station, const std::string& command, const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!StartsWith(station.Ask(command), expected))
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }
  // Another station's lock request for the item waits on the server.
  static bool LockWaitUnderWay(TProcess& station, const std::string& item, const std::string& asker) {
    return AnswersSoon(station, "call RefLockWaiters " + item + " " + asker, "OK 1");
  }

  // The waiter Anna (ident 100) with password in the old unsalted form, as
  // a data folder from before the salted digests keeps it.
  void AnnasOldDigest(const std::string& password) {
    TMemIniFile users(folder_.File("data/users.ini"));
    users.WriteString("User100", "Name", "Anna");
    users.WriteString("User100", "Digest", StoredPasswordDigest(100, password));
    users.UpdateFile();
  }

  TTempFolder folder_;
  std::string port_;
  std::unique_ptr<TProcess> server_;
};

// A NUL byte in a comma list is an ordinary character: the list answers at
// once and the server's memory stays where it was.
TEST_F(ServerFaults, ANulInACommaListAnswersAtOnce) {
  auto a = StartStation("A");
  ASSERT_EQ(a->Ask("connect"), "OK");
  const long before = server_->RssKiB();
  ASSERT_GT(before, 0);
  for (const char* list : {"hex:410042", "hex:00", "hex:222200", "hex:4100"}) {
    const std::string answer = a->Ask(std::string("call refGetCollectionsVersionList ") + list, 5000);
    EXPECT_TRUE(StartsWith(answer, "OK ")) << list << ": " << answer;
  }
  EXPECT_LT(server_->RssKiB(), before + 64 * 1024);
  // New stations still join.
  auto b = StartStation("B");
  EXPECT_EQ(b->Ask("connect"), "OK");
}

// The hop count of an up-link question must not choose how deep the server
// nests its calls.
TEST_F(ServerFaults, ManyUpLinkHopsAnswerAnErrorAndTheServerLives) {
  auto a = StartStation("A");
  const std::string answer = a->Ask("call RPCUpLinkIPAddr 10000");
  EXPECT_TRUE(StartsWith(answer, "ERR ")) << answer;
  EXPECT_NE(answer.find("hops"), std::string::npos) << answer;
  EXPECT_TRUE(server_->Alive());
  EXPECT_EQ(a->Ask("call RPCUpLinkIPAddr -1"), "OK Negative values: unable to load info");
  auto b = StartStation("B");
  EXPECT_EQ(b->Ask("connect"), "OK");
}

// A station that holds the installation's credential but never logged in is
// refused by every function that reads or writes reference data.
TEST_F(ServerFaults, AStationWithoutALoginIsRefusedByEveryDataFunction) {
  auto a = StartStation("A");
  const char* const calls[] = {
      "RefGetCollection CURRENCIES 0 A",
      "RefReadRecord CURRENCIES 1 A 0 0",
      "RefGenerator CURRENCIES",
      "RefLockTable CURRENCIES A",
      "RefUnlockTable CURRENCIES A",
      "RefZapTable EMPLOYEES A",
      "RefLockRecord CURRENCIES 1 A 0 0",
      "RefUnLockRecord CURRENCIES 1 A 0",
      "RefUnLockAll CURRENCIES A",
      "RefWriteRecord CURRENCIES 1 A 0 0 x",
      "RefDeleteRecord CURRENCIES 1 A 0",
      "RefCommit A 0 x",
      "RefRunReplProc CURRENCIES A 1 1 x",
      "RefGetBlobs CURRENCIES Picture A 0 100 0",
      "RefGetBlobSize CURRENCIES 1 A Picture",
      "RefReadBlob CURRENCIES 1 A Picture",
      "RefWriteBlob CURRENCIES 1 A Picture x 0 1",
      "RefAssignBlobs CURRENCIES 1 A 2",
      "RefAddChild MODIGROUPS 1 A 6",
      "RefDeleteChild MODIGROUPS 1 A 6",
      "RefGetEventsFrom x",
      "RefCanLoadCollection 52",
      "RefGetManUserInfo",
      "RefLoadManagerIniFile 1",
      "RefTemplatesFileOperation 0",
      "RPCSetEmployeeRest 1 2",
      "AGetWorkModDescList",
      "AGetWorkModFile KBD64.DLL",
  };
  for (const char* call : calls) {
    const std::string answer = a->Ask(std::string("call ") + call);
    EXPECT_TRUE(StartsWith(answer, "ERR 221 ")) << call << ": " << answer;
    EXPECT_NE(answer.find("has not logged in"), std::string::npos) << call << ": " << answer;
  }
  // Nothing the calls tried took effect: after a login the data are whole.
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  const std::string loaded = a->Ask("load EMPLOYEES");
  ASSERT_TRUE(StartsWith(loaded, "OK ")) << loaded;
  EXPECT_NE(loaded.substr(loaded.rfind(' ')), " 0") << loaded;
  EXPECT_EQ(a->Ask("lock CURRENCIES 1"), "OK 1");
}

// The demo chain's collection rights at work: a waiter views, and neither
// edits nor zaps.
TEST_F(ServerFaults, AWaiterViewsButNeitherEditsNorZaps) {
  AnnasOldDigest("clerk-pass");
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  const std::string staff = a->Ask("load EMPLOYEES");
  ASSERT_TRUE(StartsWith(staff, "OK ")) << staff;
  auto w = StartStation("W");
  ASSERT_EQ(w->Ask("login Anna clerk-pass"), "OK 100 7.6.5.459");
  const std::string loaded = w->Ask("load CURRENCIES");
  ASSERT_TRUE(StartsWith(loaded, "OK ")) << loaded;
  for (const char* call : {"RefZapTable EMPLOYEES W", "RefLockRecord CURRENCIES 1 W 0 0", "RefGenerator CURRENCIES",
                           "RefDeleteRecord CURRENCIES 1 W 0"}) {
    const std::string answer = w->Ask(std::string("call ") + call);
    EXPECT_TRUE(StartsWith(answer, "ERR 221 ")) << call << ": " << answer;
    EXPECT_NE(answer.find("has no right"), std::string::npos) << call << ": " << answer;
  }
  auto c = StartStation("C");
  ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
  const std::string employees = c->Ask("load EMPLOYEES");
  EXPECT_EQ(employees.substr(employees.rfind(' ')), staff.substr(staff.rfind(' '))) << employees;
  EXPECT_NE(staff.substr(staff.rfind(' ')), " 0") << staff;
}

// A collection kept as a file takes the rights its ini line gives it; without
// one it is the administrators' alone: a waiter neither reads, edits nor zaps it.
TEST_F(ServerFaults, AKeptCollectionTakesTheRightsOfTheIniElseTheAdministratorsAlone) {
  const std::string kept = "[Collections]\nNOTES=TNamedItem\n";
  RestartServer(kept);
  AnnasOldDigest("clerk-pass");
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(a->Ask("load NOTES"), "OK "));
  ASSERT_EQ(a->Ask("new NOTES 5 TNamedItem Memo"), "OK");
  const auto refused = [](TProcess& station, const std::vector<std::string>& calls) {
    for (const std::string& call : calls) {
      const std::string answer = station.Ask("call " + call);
      EXPECT_TRUE(StartsWith(answer, "ERR 221 ")) << call << ": " << answer;
      EXPECT_NE(answer.find("has no right"), std::string::npos) << call << ": " << answer;
    }
  };
  {
    auto w = StartStation("W");
    ASSERT_EQ(w->Ask("login Anna clerk-pass"), "OK 100 7.6.5.459");
    EXPECT_TRUE(StartsWith(w->Ask("load NOTES"), "ERR ")) << "a waiter read the administrators' collection";
    refused(*w, {"RefGetCollection NOTES 0 W", "RefReadRecord NOTES 5 W 0 0", "RefLockRecord NOTES 5 W 0 0",
                 "RefWriteRecord NOTES 6 W 0 0 x", "RefDeleteRecord NOTES 5 W 0", "RefZapTable NOTES W"});
  }
  // The waiters' view privilege (240) reads it; changes take the manager's 5.
  RestartServer(kept + "[CollectionRights]\nNOTES=240, 5, 5, 5\n");
  auto w = StartStation("W");
  ASSERT_EQ(w->Ask("login Anna clerk-pass"), "OK 100 7.6.5.459");
  const std::string viewed = w->Ask("load NOTES");
  ASSERT_TRUE(StartsWith(viewed, "OK ")) << "the view right of the ini was not taken: " << viewed;
  EXPECT_EQ(w->Ask("print NOTES 5"), "OK Memo");
  EXPECT_FALSE(StartsWith(w->Ask("edit NOTES 5 Scribbled"), "OK"));
  EXPECT_FALSE(StartsWith(w->Ask("new NOTES 6 TNamedItem Scribble"), "OK"));
  refused(*w, {"RefLockRecord NOTES 5 W 0 0", "RefDeleteRecord NOTES 5 W 0", "RefZapTable NOTES W"});
  auto c = StartStation("C");
  ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
  const std::string loaded = c->Ask("load NOTES");
  EXPECT_EQ(loaded.substr(loaded.rfind(' ')), " 1") << loaded;
  EXPECT_EQ(c->Ask("print NOTES 5"), "OK Memo");
}

// A disk that is full at COMMIT: the refused commit is not served, and once
// space is back the next commit goes through.
TEST_F(ServerFaults, AFullDiskAtCommitIsUndoneAndTheNextCommitWorks) {
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(), 0);
  TSmallDisk disk(folder_.File("disk"), "6m");
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  std::filesystem::copy(folder_.File("data"), folder_.File("disk/data"), std::filesystem::copy_options::recursive);
  StartServer("", "disk/data");
  auto a = StartStation("A");
  auto b = StartStation("B");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(b->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(a->Ask("load CURRENCIES"), "OK "));
  disk.Fill();
  // The database may reuse space it holds already: edit until the disk refuses.
  std::string kept = "Euro", refused;
  for (int i = 0; i < 300 && refused.empty(); ++i) {
    const std::string name = "Full" + std::to_string(i);
    const std::string answer = a->Ask("edit CURRENCIES 1 " + name);
    if (answer == "OK")
      kept = name;
    else
      refused = answer;
  }
  ASSERT_FALSE(refused.empty()) << "the full disk never refused a commit";
  EXPECT_TRUE(StartsWith(refused, "ERR ")) << refused;
  EXPECT_EQ(b->Ask("print CURRENCIES 1"), "OK " + kept);
  disk.Free();
  EXPECT_EQ(a->Ask("edit CURRENCIES 1 Spaced"), "OK");
  EXPECT_EQ(b->Ask("print CURRENCIES 1"), "OK Spaced");
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(), 0);
}

// A zap empties the database as well as memory, under a new version.
TEST_F(ServerFaults, AZapSurvivesARestart) {
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  const std::string before = a->Ask("load CURRENCIES");
  ASSERT_TRUE(StartsWith(before, "OK ")) << before;
  const std::string zapped = a->Ask("call RefZapTable CURRENCIES A");
  ASSERT_TRUE(StartsWith(zapped, "OK 1|")) << zapped;
  const uint32_t zappedVersion = uint32_t(std::stoul(zapped.substr(5)));
  EXPECT_GT(zappedVersion, uint32_t(std::stoul(before.substr(3))));
  RestartServer();
  auto c = StartStation("C");
  ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
  EXPECT_EQ(c->Ask("load CURRENCIES"), "OK " + std::to_string(zappedVersion) + " 0");
}

// Silent sockets never lock a station out: with 80 of them held open, a
// station still joins within its time-out.
TEST_F(ServerFaults, AStationJoinsWhileEightySilentSocketsAreHeld) {
  std::vector<int> silent;
  for (int i = 0; i < 80; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(port_)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    silent.push_back(fd);
  }
  auto a = StartStation("A");
  EXPECT_EQ(a->Ask("connect"), "OK");
  EXPECT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  for (int fd : silent) ::close(fd);
}

// The server's files are its own, and the settings a station stores are
// bounded: its own user's only, of a sane size; the shared templates are an
// administrator's to change.
TEST_F(ServerFaults, SettingsFilesAreBoundedAndTheDataIsTheServersAlone) {
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(folder_.File("data")).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder_.File("data/vq7.sqlite")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  AnnasOldDigest("clerk-pass");
  auto w = StartStation("W");
  auto a = StartStation("A");
  ASSERT_EQ(w->Ask("login Anna clerk-pass"), "OK 100 7.6.5.459");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  const std::string big = "hex:" + std::string(2 * (5 << 20), '4');
  struct Case {
    TProcess* station;
    std::string call;
    const char* answer;
  } cases[] = {
      {w.get(), "RefSaveManagerIniFile 100 hex:5B615D", "OK"},
      {w.get(), "RefSaveManagerIniFile -1 hex:5B615D", "ERR 221 "},
      {a.get(), "RefSaveManagerIniFile 0 hex:5B615D", "ERR 221 "},
      {w.get(), "RefSaveManagerIniFile 100 " + big, "ERR 221 "},
      {w.get(), "RefTemplatesFileOperation 1 hex:5B625D", "ERR 221 "},
      {a.get(), "RefTemplatesFileOperation 1 hex:5B625D", "OK"},
      {w.get(), "RefTemplatesFileOperation 0", "OK [b]"},
  };
  for (const Case& c : cases) {
    const std::string answer = c.station->Ask("call " + c.call);
    EXPECT_TRUE(StartsWith(answer, c.answer)) << c.call.substr(0, 60) << ": " << answer;
  }
  EXPECT_FALSE(fs::exists(folder_.File("data/manini/user-1.ini")));
  EXPECT_EQ(fs::status(folder_.File("data/manini/user100.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A lock wait ends with its caller's connection: the item is not locked for
// a station that has left.
TEST_F(ServerFaults, ADepartedStationsLockWaitTakesNothing) {
  auto a = StartStation("A");
  auto b = StartStation("B");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(b->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(a->Ask("load CURRENCIES"), "OK "));
  ASSERT_EQ(a->Ask("lock CURRENCIES 1"), "OK 1");
  // B waits up to 15 s for the lock, and leaves while waiting.
  ASSERT_TRUE(b->Send("call RefLockRecord CURRENCIES 1 B 0 15000"));
  ASSERT_TRUE(LockWaitUnderWay(*a, "CURRENCIES 1", "A")) << "B's lock request never waited on the server";
  b->Signal(SIGKILL);
  b->Wait();
  ASSERT_EQ(a->Ask("unlock CURRENCIES 1"), "OK");
  auto c = StartStation("C");
  ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(c->Ask("load CURRENCIES"), "OK "));
  std::string answer;
  for (int i = 0; i < 60 && answer != "OK 1"; ++i) {
    if (i > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    answer = c->Ask("lock CURRENCIES 1");
  }
  EXPECT_EQ(answer, "OK 1") << "the departed station's wait took the lock";
}

// A blob part far beyond what the blob holds is refused before anything is
// allocated, whether it follows a first part or comes alone.
TEST_F(ServerFaults, ABlobPartAtOneGibibyteIsRefusedAndMemoryStaysFlat) {
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(a->Ask("loadall"), "OK "));
  const std::string group = a->Ask("newitem SELECTORGROUPS");
  ASSERT_TRUE(StartsWith(group, "OK ")) << group;
  const std::string page = a->Ask("newitem SELECTORS SelectorGroup " + group.substr(3));
  ASSERT_TRUE(StartsWith(page, "OK ")) << page;
  const std::string write = "call RefWriteBlob SELECTORS " + page.substr(3) + " A Form hex:41424344 ";
  const long before = server_->RssKiB();
  EXPECT_TRUE(StartsWith(a->Ask(write + "1073741824 1"), "ERR ")) << "a part alone";
  ASSERT_TRUE(StartsWith(a->Ask(write + "0 0"), "OK")) << "a first part";
  EXPECT_TRUE(StartsWith(a->Ask(write + "1073741824 0"), "ERR ")) << "a part after a gap";
  EXPECT_TRUE(StartsWith(a->Ask(write + "4 1"), "OK")) << "the next part in its place";
  EXPECT_LT(server_->RssKiB(), before + 64 * 1024);
  EXPECT_TRUE(server_->Alive());
}

// Blob functions take blob columns only: a text property of the items (the
// name) is no blob, for the collection's blob parts nor for one item's, so no
// blob call reads around the masks of the item answers.
TEST_F(ServerFaults, BlobFunctionsRefuseNamesThatAreNoBlobs) {
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  const char* const calls[] = {
      "RefGetBlobs CURRENCIES Name A 0 100 0",
      "RefGetBlobs CURRENCIES NoSuchBlob A 0 100 0",
      "RefGetBlobSize CURRENCIES 1 A Name",
      "RefGetBlobSize CURRENCIES 1 A NoSuchBlob",
      "RefReadBlob CURRENCIES 1 A Name",
      "RefReadBlob CURRENCIES 1 A Name 0 2 0 -1",
      "RefReadBlob CURRENCIES 1 A NoSuchBlob",
      "RefWriteBlob CURRENCIES 1 A Name hex:414243 0 1",
      "RefWriteBlob CURRENCIES 1 A NoSuchBlob hex:414243 0 1",
  };
  for (const char* call : calls) {
    const std::string answer = a->Ask(std::string("call ") + call);
    EXPECT_TRUE(StartsWith(answer, "ERR 394 ")) << call << ": " << answer;
    EXPECT_NE(answer.find("no Blob field with name"), std::string::npos) << call << ": " << answer;
  }
}

// Lock waits hold no thread each: twenty stations waiting for one item add
// few threads to the server, and the first to come gets the lock once it is free.
TEST_F(ServerFaults, WaitingLockRequestsHoldNoThreadEach) {
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(a->Ask("load CURRENCIES"), "OK "));
  ASSERT_EQ(a->Ask("lock CURRENCIES 1"), "OK 1");
  constexpr int kWaiters = 20;
  std::vector<std::unique_ptr<TProcess>> waiters;
  // Started and logged in side by side: twenty start-ups one after the other
  // were most of the case's time.
  for (int i = 0; i < kWaiters; ++i) {
    const std::string name = "W" + std::to_string(i);
    WriteFile(name + ".ini", DemoStationIni(name, "e2e-secret", port_));
    waiters.push_back(std::make_unique<TProcess>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini")));
  }
  for (int i = 0; i < kWaiters; ++i) {
    ASSERT_EQ(waiters[i]->ReadLine().value_or(""), "READY") << i;
    ASSERT_TRUE(waiters[i]->Send(AdminLogin())) << i;
  }
  for (int i = 0; i < kWaiters; ++i)
    ASSERT_TRUE(StartsWith(waiters[i]->ReadLine(60000).value_or(""), "OK 1 ")) << "W" << i;
  const long before = server_->Threads();
  for (int i = 0; i < kWaiters; ++i)
    ASSERT_TRUE(waiters[i]->Send("call RefLockRecord CURRENCIES 1 W" + std::to_string(i) + " 0 " +
                                 std::to_string(i == 0 ? 15000 : 1500)));
  // A station that logs in meanwhile is served at once.
  auto b = StartStation("B");
  ASSERT_TRUE(StartsWith(b->Ask(AdminLogin()), "OK 1 "));
  EXPECT_LT(server_->Threads(), before + kWaiters / 2) << "before the waits: " << before;
  // The waits with the shorter time end refused; then the lock comes free
  // and the last one waiting takes it.
  for (int i = 1; i < kWaiters; ++i) {
    const std::string refused = waiters[i]->ReadLine(10000).value_or("");
    EXPECT_TRUE(StartsWith(refused, "OK 0|")) << i << ": " << refused;
  }
  ASSERT_EQ(a->Ask("unlock CURRENCIES 1"), "OK");
  const std::string taken = waiters[0]->ReadLine(10000).value_or("");
  EXPECT_TRUE(StartsWith(taken, "OK 1|")) << taken;
  EXPECT_EQ(b->Ask("lock CURRENCIES 1"), "OK 0") << "W0 holds it";
}

// A lock wait whose item goes meanwhile ends with 433 naming it, also when
// another item has taken the ident by then; the wait never locks the
// newcomer.
TEST_F(ServerFaults, ALockWaitWhoseItemIsDeletedMeanwhileEndsWith433) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "another item under the ident" : "deleted");
    auto a = StartStation(replaced ? "A2" : "A1");
    auto b = StartStation(replaced ? "B2" : "B1");
    const std::string bName = replaced ? "B2" : "B1";
    // Each case on a cash station of its own, made for it.
    const std::string ident = replaced ? "51" : "50";
    const std::string item = "CASHES " + ident;
    ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
    ASSERT_TRUE(StartsWith(b->Ask(AdminLogin()), "OK 1 "));
    for (const char* collection : {"load CASHGROUPS", "load CASHES"})
      ASSERT_TRUE(StartsWith(a->Ask(collection), "OK ")) << collection;
    ASSERT_EQ(a->Ask("new " + item + " TCashStation Leaving"), "OK");
    ASSERT_EQ(a->Ask("lock " + item), "OK 1");
    ASSERT_TRUE(b->Send("call RefLockRecord " + item + " " + bName + " 0 15000"));
    // B's wait is under way before the item goes.
    ASSERT_TRUE(LockWaitUnderWay(*a, item, replaced ? "A2" : "A1")) << "B's lock request never waited on the server";
    const std::string deleted =
        a->Ask("call RefDeleteRecord " + item + " " + std::string(replaced ? "A2" : "A1") + " 0");
    ASSERT_TRUE(StartsWith(deleted, "OK")) << deleted;
    if (replaced) {
      ASSERT_TRUE(StartsWith(a->Ask("load CASHES"), "OK "));
      // The reload leaves the item out at once, but the creation's own event
      // may still come and put it back until the deletion's follows: the
      // newcomer is made once A's copy has taken in both.
      ASSERT_TRUE(AnswersSoon(*a, "new " + item + " TCashStation Newcomer", "OK"))
          << "the deleted item stays in A's copy";
    }
    const std::string answer = b->ReadLine(10000).value_or("(no answer)");
    EXPECT_TRUE(StartsWith(answer, "ERR 433 ")) << answer;
    EXPECT_NE(answer.find("was deleted"), std::string::npos) << answer;
    if (replaced) {
      // The newcomer is free: the ended wait took no lock of it.
      auto c = StartStation("C2");
      ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
      for (const char* collection : {"load CASHGROUPS", "load CASHES"})
        ASSERT_TRUE(StartsWith(c->Ask(collection), "OK ")) << collection;
      EXPECT_EQ(c->Ask("lock " + item), "OK 1");
    }
  }
}

// Quick reconnects under one name: the clean-up of the old connection never
// ends the new connection's session or releases its locks.
TEST_F(ServerFaults, AQuickReconnectKeepsItsNewSessionAndLocks) {
  auto a = StartStation("A");
  auto b = StartStation("B");
  ASSERT_TRUE(StartsWith(b->Ask(AdminLogin()), "OK 1 "));
  ASSERT_TRUE(StartsWith(b->Ask("load CURRENCIES"), "OK "));
  for (int round = 0; round < 20; ++round) {
    std::string login;
    for (int i = 0; i < 100 && !StartsWith(login, "OK 1 "); ++i) {
      if (i > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      login = a->Ask(AdminLogin());
    }
    ASSERT_TRUE(StartsWith(login, "OK 1 ")) << "round " << round << ": " << login;
    if (round == 0) {
      ASSERT_TRUE(StartsWith(a->Ask("load CURRENCIES"), "OK "));
    }
    const std::string item = std::to_string(1 + round % 2);
    ASSERT_EQ(a->Ask("lock CURRENCIES " + item), "OK 1") << "round " << round;
    // The new session and its lock hold while the old connection is cleaned up.
    EXPECT_TRUE(StartsWith(a->Ask("call RPCGetManVersions"), "OK ")) << "round " << round;
    EXPECT_EQ(b->Ask("lock CURRENCIES " + item), "OK 0") << "round " << round;
    if (round > 0) {
      // The lock the old connection took went with it, however quickly the
      // station came back under its name.
      const std::string previous = std::to_string(1 + (round + 1) % 2);
      std::string answer;
      for (int i = 0; i < 100 && answer != "OK 1"; ++i) {
        if (i > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        answer = b->Ask("lock CURRENCIES " + previous);
      }
      EXPECT_EQ(answer, "OK 1") << "round " << round << ": the old connection's lock stayed";
      ASSERT_EQ(b->Ask("unlock CURRENCIES " + previous), "OK");
    }
    ASSERT_EQ(a->Ask("disconnect"), "OK");
  }
}

// A commit to a file-kept collection is on the disk when its answer comes.
TEST_F(ServerFaults, AFileKeptCommitSurvivesAKillRightAfterItsAnswer) {
  const std::string kept = "[Collections]\nNOTES=TNamedItem\n";
  RestartServer(kept);
  auto a = StartStation("A");
  ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
  ASSERT_EQ(a->Ask("load NOTES").substr(a->Ask("load NOTES").rfind(' ')), " 0");
  ASSERT_EQ(a->Ask("new NOTES 5 TNamedItem Memo"), "OK");
  server_->Signal(SIGKILL);
  server_->Wait();
  StartServer(kept);
  auto c = StartStation("C");
  ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
  const std::string loaded = c->Ask("load NOTES");
  EXPECT_EQ(loaded.substr(loaded.rfind(' ')), " 1") << loaded;
  EXPECT_EQ(c->Ask("print NOTES 5"), "OK Memo");
}

// Commits to a file-kept collection are kept in the commit log until a
// checkpoint writes the collection's file: a kill between the two loses none
// of them, nor does the torn record of a write the kill cut short, whether
// the log follows a checkpoint (the files the last stop wrote) or not.
TEST_F(ServerFaults, FileKeptCommitsBetweenTheLogAndTheCheckpointSurviveAKillAndATornTail) {
  const std::string kept = "[Collections]\nNOTES=TNamedItem\n";
  RestartServer(kept);
  const auto commit = [this](const std::vector<std::string>& commands) {
    auto a = StartStation("A");
    ASSERT_TRUE(StartsWith(a->Ask(AdminLogin()), "OK 1 "));
    ASSERT_TRUE(StartsWith(a->Ask("load NOTES"), "OK "));
    for (const std::string& command : commands) ASSERT_EQ(a->Ask(command), "OK") << command;
  };
  // Half a record behind the last whole one, as a write the kill interrupted leaves it.
  const auto tearTail = [this] {
    std::vector<std::filesystem::path> segments;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.File("data")))
      if (entry.path().filename().string().rfind("commits.", 0) == 0) segments.push_back(entry.path());
    ASSERT_FALSE(segments.empty()) << "no commit log in the data folder";
    std::sort(segments.begin(), segments.end());
    std::ofstream(segments.back(), std::ios::binary | std::ios::app) << std::string("\x30\0\0\0\x01\x02", 6);
  };
  const auto expect = [this](const std::vector<std::pair<int, std::string>>& names) {
    auto c = StartStation("C");
    ASSERT_TRUE(StartsWith(c->Ask(AdminLogin()), "OK 1 "));
    const std::string loaded = c->Ask("load NOTES");
    EXPECT_EQ(loaded.substr(loaded.rfind(' ')), " " + std::to_string(names.size())) << loaded;
    for (const auto& [ident, name] : names)
      EXPECT_EQ(c->Ask("print NOTES " + std::to_string(ident)), "OK " + name) << ident;
  };
  commit({"new NOTES 5 TNamedItem Memo", "new NOTES 6 TNamedItem Other", "edit NOTES 5 Changed"});
  server_->Signal(SIGKILL);
  server_->Wait();
  tearTail();
  StartServer(kept);
  expect({{5, "Changed"}, {6, "Other"}});
  // The start wrote what the log held into the file; a stop writes it too.
  RestartServer(kept);
  commit({"edit NOTES 6 Again", "new NOTES 7 TNamedItem Third"});
  server_->Signal(SIGKILL);
  server_->Wait();
  tearTail();
  StartServer(kept);
  expect({{5, "Changed"}, {6, "Again"}, {7, "Third"}});
}

}  // namespace
}  // namespace vq::test
