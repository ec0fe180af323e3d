// Backup and restore through the reference server while a station commits:
// vq7refserv over a copy of the demo folder, an administrator's station that
// runs the backup and the restore, a station that commits in a loop, and a
// second manager that must follow the restored state.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "editmanagers.h"
#include "localdb/base/dbintf.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/refdbconfig.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ7DB_PATH[];

namespace vq::test {
namespace {

using TChild = TChildProcess;

constexpr const char* kArchivePath = "%DB%\\backup.VQ7BAK";

// Runs a shell command line; answers its exit status and fills output.
int RunCommand(const std::string& command, std::string& output) {
  int status = 0;
  std::tie(status, output) = RunShell(command);
  return status;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class ServerBackup : public DemoDataSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CopyDemo(folder_));
    // A waiter, whose role grants no privilege.
    AddDemoWaiter(folder_.File("data"));
    StartServer();
  }

  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  void StartServer() { StartDemoServer(folder_, "backup-secret", "LogLevel=1\n", server_, port_); }

  std::unique_ptr<TChild> Station(const std::string& name, const std::string& login = "") {
    WriteFile(name + ".ini", DemoStationIni(name, "backup-secret", port_));
    auto child = std::make_unique<TChild>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    if (!login.empty()) {
      EXPECT_EQ(child->Ask(login).rfind("OK ", 0), 0u) << name;
    }
    return child;
  }

  std::string AdminLogin() const { return "login Admin " + password_; }
  std::string Archive() const { return folder_.File("data/backup/backup.VQ7BAK"); }

  // The lines of the file, as numbers.
  std::vector<int> Acknowledged(const std::string& file) {
    std::vector<int> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(std::stoi(line));
    return out;
  }

  // The name both items carry in the references database of an archive,
  // read by a station that loads every collection from it; "" when torn.
  std::string StampIn(const std::string& archive, const std::string& where) {
    std::filesystem::create_directories(where);
    std::string output;
    EXPECT_EQ(RunCommand("tar -xzf " + Quoted(archive) + " -C " + Quoted(where), output), 0) << output;
    const std::string database = where + "/refs/vq7.sqlite";
    EXPECT_EQ(RunCommand(std::string(VQ7DB_PATH) + " check " + Quoted(database), output), 0) << output;
    auto reader = Station("R" + std::to_string(++readers_));
    EXPECT_EQ(reader->Ask("loadlocal " + database).rfind("OK ", 0), 0u);
    const std::string first = reader->Ask("show CURRENCIES 1"), second = reader->Ask("show CURRENCIES 2");
    auto name = [](const std::string& shown) { return shown.substr(3, shown.find(' ', 3) - 3); };
    EXPECT_EQ(name(first), name(second)) << "a commit torn in the archive";
    return name(first) == name(second) ? name(first) : "";
  }

  // The references' DB-sync output files of that kind (Journal, Backups), by path, with their bytes.
  std::map<std::string, std::string> Published(const std::string& kind) {
    std::map<std::string, std::string> files;
    const std::string root = folder_.File("data/DBSync");
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::filesystem::path& path = entry.path();
      if (!entry.is_regular_file() || path.extension() != ".dat" ||
          path.string().find("/vq7/" + kind + "/") == std::string::npos)
        continue;
      std::ifstream in(path, std::ios::binary);
      files[path.string()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }
  static std::int64_t VersionOf(const std::string& file) {
    return std::stoll(std::filesystem::path(file).stem().string());
  }
  // The transaction version the server's references database has reached.
  std::int64_t DataVersion() {
    RegisterSQLiteKinds();
    const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
    driver.OpenDBAlias(folder_.File("data/vq7.sqlite"), "", "e2ebackup");
    const std::int64_t version = driver.getVersionManager("e2ebackup")->ReadDataVersion(kRefsBaseName);
    driver.CloseDBAlias("e2ebackup");
    return version;
  }

  TTempFolder folder_;
  std::string port_;
  std::unique_ptr<TChild> server_;
  int readers_ = 0;
};

TEST_F(ServerBackup, ABackupDuringCommitsHoldsEveryAcknowledgedOneAndRestoreServesItToEveryManager) {
  auto admin = Station("A", AdminLogin());
  auto second = Station("B", AdminLogin());
  auto writer = Station("C", AdminLogin());
  for (TChild* station : {admin.get(), second.get(), writer.get()})
    ASSERT_EQ(station->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  const std::string acks = folder_.File("acks.txt");
  constexpr int kCommits = 600;
  ASSERT_TRUE(writer->Send("stamp CURRENCIES 1 2 " + std::to_string(kCommits) + " " + acks));
  for (int i = 0; i < 400 && Acknowledged(acks).size() < 20; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::size_t before = Acknowledged(acks).size();
  ASSERT_GE(before, 20u);
  const std::string answer = admin->Ask("call RefBackupRestore 0 25 " + std::string(kArchivePath), 120000);
  // The location, then the archived files (each line break comes as two
  // spaces), then the items it had nothing of: none.
  EXPECT_EQ(answer, "OK " + std::filesystem::path(Archive()).lexically_normal().string() +
                        "  refs/vq7.sqlite  log/s.log  settings/s.ini  settings/users.ini|0");
  EXPECT_EQ(writer->ReadLine(120000).value_or(""), "OK " + std::to_string(kCommits));

  std::string listing;
  ASSERT_EQ(RunCommand("tar -tzf " + Quoted(Archive()), listing), 0) << listing;
  EXPECT_EQ(listing, "refs/vq7.sqlite\nlog/s.log\nsettings/s.ini\nsettings/users.ini\n");
  EXPECT_EQ(std::filesystem::status(folder_.File("data/backup")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  const std::string stamp = StampIn(Archive(), folder_.File("unpacked"));
  ASSERT_EQ(stamp.rfind("stamp", 0), 0u) << stamp;
  const int archived = std::stoi(stamp.substr(5));
  EXPECT_GE(archived, static_cast<int>(before)) << "an acknowledged commit is missing from the archive";
  ASSERT_LT(archived, kCommits) << "the backup ran after every commit; nothing shows the restore";

  EXPECT_EQ(admin->Ask("print CURRENCIES 1"), "OK stamp" + std::to_string(kCommits));
  EXPECT_TRUE([&] {
    for (int i = 0; i < 100; ++i) {
      if (second->Ask("show CURRENCIES 1").rfind("OK stamp" + std::to_string(kCommits) + " ", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }());

  // What the DB-sync output published so far stays as it is.
  // The DB-sync output is written after the commits are acknowledged: read it
  // once the newest journal is the database's last commit.
  const std::int64_t committed = DataVersion();
  std::map<std::string, std::string> journalsBefore = Published("Journal");
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       (journalsBefore.empty() || VersionOf(journalsBefore.rbegin()->first) < committed) &&
       std::chrono::steady_clock::now() < deadline;
       journalsBefore = Published("Journal"))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(journalsBefore.empty()) << "no journal was published";
  ASSERT_EQ(VersionOf(journalsBefore.rbegin()->first), committed) << "the last commit's journal was not published";
  const std::int64_t lastJournal = VersionOf(journalsBefore.rbegin()->first);

  // The manager's copy goes up under its own extension; the call still names the .VQ7BAK path.
  const std::string copy = folder_.File("saved.tgz");
  std::filesystem::copy_file(Archive(), copy);
  EXPECT_EQ(admin->Ask("upload " + copy + " %DB%\\backup.tgz"), "OK");
  // Asked first, the server names what the restore would replace, and replaces nothing.
  EXPECT_EQ(admin->Ask("call RefBackupRestore 2 0 " + std::string(kArchivePath), 120000),
            "OK " + std::filesystem::path(folder_.File("data")).lexically_normal().string() +
                "  refs/vq7.sqlite  settings/s.ini  settings/users.ini");
  EXPECT_EQ(admin->Ask("print CURRENCIES 1"), "OK stamp" + std::to_string(kCommits));
  const std::string restored = admin->Ask("call RefBackupRestore 1 0 " + std::string(kArchivePath), 120000);
  EXPECT_EQ(restored, "OK " + std::filesystem::path(folder_.File("data")).lexically_normal().string() +
                          "  refs/vq7.sqlite  settings/s.ini  settings/users.ini");
  const std::string expected = "stamp" + std::to_string(archived);
  EXPECT_EQ(admin->Ask("print CURRENCIES 1"), "OK " + expected);
  EXPECT_EQ(admin->Ask("print CURRENCIES 2"), "OK " + expected);
  // The second manager asks nothing: the server's reload reaches its copy.
  bool followed = false;
  for (int i = 0; i < 100 && !followed; ++i) {
    followed = second->Ask("show CURRENCIES 1").rfind("OK " + expected + " ", 0) == 0;
    if (!followed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(followed) << second->Ask("show CURRENCIES 1");
  // Work goes on over the restored database, and reaches the others.
  auto fresh = Station("D", AdminLogin());
  ASSERT_EQ(fresh->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  EXPECT_EQ(fresh->Ask("show CURRENCIES 2").rfind("OK " + expected + " ", 0), 0u);
  EXPECT_EQ(fresh->Ask("edit CURRENCIES 2 Restored"), "OK");
  EXPECT_EQ(admin->Ask("print CURRENCIES 2"), "OK Restored");
  // The followers start again from a backup newer than every journal, and
  // no journal number is used again.
  std::int64_t newestBackup = -1;
  for (const auto& [file, bytes] : Published("Backups")) newestBackup = std::max(newestBackup, VersionOf(file));
  EXPECT_GT(newestBackup, lastJournal);
  std::map<std::string, std::string> journalsAfter = Published("Journal");
  for (int i = 0; i < 100 && journalsAfter.size() <= journalsBefore.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    journalsAfter = Published("Journal");
  }
  for (const auto& [file, bytes] : journalsBefore) {
    ASSERT_TRUE(journalsAfter.count(file)) << file;
    EXPECT_EQ(journalsAfter.at(file), bytes) << file << " was written again";
  }
  EXPECT_GT(journalsAfter.size(), journalsBefore.size()) << "the edit after the restore is published";
  // The upload is used once.
  EXPECT_EQ(admin->Ask("call RefBackupRestore 1 0 " + std::string(kArchivePath)).rfind("ERR 5162 ", 0), 0u);
}

TEST_F(ServerBackup, ABadArchiveChangesNothing) {
  auto admin = Station("A", AdminLogin());
  ASSERT_EQ(admin->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(admin->Ask("call RefBackupRestore 0 8 " + std::string(kArchivePath)).rfind("OK ", 0), 0u);
  ASSERT_EQ(admin->Ask("edit CURRENCIES 1 AfterBackup"), "OK");
  std::string bytes;
  {
    std::ifstream in(Archive(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 1000u);
  // A sound archive whose database is damaged inside.
  const std::string unpacked = folder_.File("damaged");
  std::filesystem::create_directories(unpacked);
  std::string output;
  ASSERT_EQ(RunCommand("tar -xzf " + Quoted(Archive()) + " -C " + Quoted(unpacked), output), 0) << output;
  {
    std::fstream db(unpacked + "/refs/vq7.sqlite", std::ios::binary | std::ios::in | std::ios::out);
    // Every page header but the first page's: the b-trees no longer read.
    const std::string junk(16, '\x5a');
    const auto size = std::filesystem::file_size(unpacked + "/refs/vq7.sqlite");
    for (std::uintmax_t page = 1; page < size / 4096; ++page) {
      db.seekp(static_cast<std::streamoff>(page * 4096));
      db.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
  }
  ASSERT_EQ(
      RunCommand("tar -czf " + Quoted(folder_.File("damaged.VQ7BAK")) + " -C " + Quoted(unpacked) + " refs/vq7.sqlite",
                 output),
      0)
      << output;
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"truncated.VQ7BAK", bytes.substr(0, bytes.size() / 2)},
      {"tail-cut.VQ7BAK", bytes.substr(0, bytes.size() - 4)},
      {"not-gzip.VQ7BAK", std::string(4096, 'x')},
      {"empty.VQ7BAK", std::string()},
  };
  for (const auto& c : cases) {
    std::ofstream(folder_.File(c.name), std::ios::binary) << c.content;
  }
  std::vector<std::string> files;
  for (const auto& c : cases) files.push_back(c.name);
  files.push_back("damaged.VQ7BAK");
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    // A file without an extension goes up as "backup" alone.
    const std::string destination = name == "not-gzip.VQ7BAK" ? "%DB%\\backup" : "%DB%\\backup.VQ7BAK";
    ASSERT_EQ(admin->Ask("upload " + folder_.File(name) + " " + destination), "OK");
    // The question before a restore reads the archive through: a file that is no
    // sound archive is refused there already (a damaged database only by the restore).
    const std::string preview = admin->Ask("call RefBackupRestore 2 0 " + std::string(kArchivePath));
    EXPECT_EQ(preview.rfind(name == "damaged.VQ7BAK" ? "OK " : "ERR 5164 ", 0), 0u) << preview;
    EXPECT_EQ(admin->Ask("call RefBackupRestore 1 0 " + std::string(kArchivePath)).rfind("ERR 5164 ", 0), 0u);
    EXPECT_EQ(admin->Ask("print CURRENCIES 1"), "OK AfterBackup");
  }
  EXPECT_EQ(admin->Ask("edit CURRENCIES 1 StillWorking"), "OK");
  // Nothing of the attempts stays in the backup folder beside the archive.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.File("data/backup")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"backup.VQ7BAK"});
}

TEST_F(ServerBackup, NamesAndRightsAreCheckedBeforeAnythingIsWritten) {
  auto admin = Station("A", AdminLogin());
  auto waiter = Station("W", "login Anna clerk-pass");
  const std::string probe = folder_.File("probe.bin");
  std::ofstream(probe) << "abc";
  const struct {
    TChild* station;
    std::string command, expected;
  } cases[] = {
      {admin.get(), "call RefBackupRestore 0 8 %DB%\\..\\backup.VQ7BAK", "ERR 5161 "},
      {admin.get(), "call RefBackupRestore 0 8 /tmp/backup.VQ7BAK", "ERR 5161 "},
      {admin.get(), "call RefBackupRestore 0 8 %DB%\\users.ini", "ERR 5161 "},
      {admin.get(), "call RefBackupRestore 0 8 %DB%\\backup./x", "ERR 5161 "},
      {admin.get(), "call RefBackupRestore 7 8 " + std::string(kArchivePath), "ERR 5114 "},
      {admin.get(), "call RefBackupRestore 1 0 " + std::string(kArchivePath), "ERR 5162 "},
      {admin.get(), "call RefBackupRestore 2 0 " + std::string(kArchivePath), "ERR 5162 "},
      {admin.get(), "upload " + probe + " %DB%\\vq7.sqlite", "ERR 5161 "},
      {admin.get(), "upload " + probe + " ../data/vq7.sqlite", "ERR 5161 "},
      {admin.get(), "call RefFileOperation 2 hex:00", "ERR 5162 "},
      {waiter.get(), "call RefBackupRestore 0 8 " + std::string(kArchivePath), "ERR 610 "},
      {waiter.get(), "upload " + probe + " %DB%\\backup.VQ7BAK", "ERR 610 "},
      // The server keeps no log or checks database: the answer names both as had nothing of.
      {admin.get(), "call RefBackupRestore 0 6 " + std::string(kArchivePath),
       "OK " + std::filesystem::path(Archive()).lexically_normal().string() + "|6"},
      // With no item the archive is still made, empty.
      {admin.get(), "call RefBackupRestore 0 0 " + std::string(kArchivePath), "OK "},
      // Read back: a backup file of "%DB%" only, with the backup privilege.
      {admin.get(), "call RefFileOperation 4 %DB%\\users.ini 0 100", "ERR 5161 "},
      {admin.get(), "call RefFileOperation 4 %DB%\\..\\vq7refserv.ini 0 100", "ERR 5161 "},
      {admin.get(), "call RefFileOperation 4 %DB%\\backup.tgz 0 100", "ERR 5161 "},
      {admin.get(), "call RefFileOperation 4 " + std::string(kArchivePath) + " -1 100", "ERR 5114 "},
      {waiter.get(), "call RefFileOperation 4 " + std::string(kArchivePath) + " 0 100", "ERR 610 "},
      {admin.get(), "call RefFileOperation 4 " + std::string(kArchivePath) + " 0 100", "OK "},
  };
  for (const auto& c : cases) {
    const std::string answer = c.station->Ask(c.command);
    EXPECT_EQ(answer.rfind(c.expected, 0), 0u) << c.command << " -> " << answer;
  }
  std::string listing;
  EXPECT_EQ(RunCommand("tar -tzf " + Quoted(Archive()), listing), 0) << listing;
  EXPECT_EQ(listing, "");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.File("data/backup")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"backup.VQ7BAK"});
}

TEST_F(ServerBackup, AKillDuringABackupLeavesNoArchiveAndNoTemporaryFiles) {
  // Kills at growing delays: each either finds the archive whole or none at all.
  for (int delayMs : {0, 2, 5, 10, 20}) {
    SCOPED_TRACE(delayMs);
    std::filesystem::remove(Archive());
    auto admin = Station("A", AdminLogin());
    ASSERT_TRUE(admin->Send("call RefBackupRestore 0 63 " + std::string(kArchivePath)));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    server_->Signal(SIGKILL);
    server_->Wait();
    if (std::filesystem::exists(Archive())) {
      std::string listing;
      EXPECT_EQ(RunCommand("tar -tzf " + Quoted(Archive()), listing), 0) << listing;
      EXPECT_NE(listing.find("refs/vq7.sqlite"), std::string::npos);
    }
    StartServer();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.File("data/backup")))
      if (entry.path().filename() != "backup.VQ7BAK") left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

}  // namespace
}  // namespace vq::test
