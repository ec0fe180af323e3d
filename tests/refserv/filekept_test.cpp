// The collections the server keeps as files: a commit waits for one record
// of the commit log, not for the files; what the log holds survives a crash
// before the next checkpoint, a torn last record is dropped, and a record a
// checkpoint already holds changes nothing when it is read again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/system/tasks.h"
#include "domain/model/nameditems.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/transactions.h"
#include "refserv/refservfilekept.h"
#include "refserv/refservlog.h"
#include "refserv/refservlogin.h"
#include "rtl/scopeguard.h"
#include "support/spinuntil.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FileKeptTest : public ::testing::Test {
 protected:
  FileKeptTest() : folder_("vq_filekept") { Start(); }
  ~FileKeptTest() override {
    Crash();
    IsRefServer = false;
  }

  // The server's start over the folder, with its commits kept as the
  // server keeps them (refservapp.cpp).
  void Start() {
    StartBaseReferenceManager(true, "S");
    TKeptHistoryStore history;
    history.Replayed = [this](const std::vector<std::string>& rows) { replayedHistory_ = rows; };
    history.Flush = [] { return true; };
    files_ = std::make_unique<TFileKeptCollections>(folder_.Path(), history, [this](int fd) {
      {
        std::unique_lock lk(syncMutex_);
        if (holdNextSync_) {
          holdNextSync_ = false;
          syncHeld_ = true;
          syncChanged_.wait(lk, [this] { return syncReleased_; });
        }
      }
      if (failingSyncs_ > 0) {
        --failingSyncs_;
        errno = EIO;
        return -1;
      }
      return ::fdatasync(fd);
    });
    // Open to every user: the test commits as the server's own work, which
    // is held to the station's kernel rights, and there is no kernel here.
    notes_ = files_->Load("NOTES", "TNamedItem", TKeptCollectionRights{0, 0, 0, 0});
    files_->Recover();
    ServerCommitKeepHook.Set([this](bool) { return files_->Keep(nextHistory_); });
    ServerCommitDurableHook.Set([this](uint64_t point) { files_->WaitDurable(point); });
  }
  // The process ends at once: nothing is written beyond what the commits wrote.
  void Crash() {
    if (!files_) return;
    ServerCommitKeepHook.Reset();
    ServerCommitDurableHook.Reset();
    files_->Close();
    files_.reset();
    FreeServerTransactions();
    StopBaseReferenceManager();
  }
  void Restart() {
    Crash();
    Start();
  }

  static TActionItem* Action(TActionCollection& list, int32_t ident, TOperationType operation) {
    auto* a = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
    a->ColName = "NOTES";
    a->ItemIdent = ident;
    a->Operation = operation;
    return a;
  }
  // Commits the names (ident, name) and the deletions (ident, empty name).
  void Commit(const std::vector<std::pair<int32_t, std::string>>& changes) {
    TActionCollection list;
    Actions(list, changes);
    ASSERT_TRUE(CommitActions("A", list));
  }
  static void Actions(TActionCollection& list, const std::vector<std::pair<int32_t, std::string>>& changes) {
    for (const auto& [ident, name] : changes) {
      if (name.empty()) {
        Action(list, ident, otRefDeleteRecord);
        continue;
      }
      TNamedItem image;
      image.SetIdent(ident);
      image.FName = dynstr040(name);
      Action(list, ident, otRefWriteRecord)->Parameter = ObjectToNetString(&image);
    }
  }
  // The items' names in ident order, as "ident=name" lines.
  std::string Names() const {
    std::string text;
    for (int32_t i = 0; i < notes_->GetCount(); ++i) {
      auto* item = static_cast<TNamedItem*>(notes_->Item(i));
      text += std::to_string(item->GetIdent()) + "=" + item->FName.Value() + "\n";
    }
    return text;
  }
  std::string File() const { return folder_.Path() + "/NOTES.vqn"; }

  TTask0Scope task0_;
  TTempFolder folder_;
  std::unique_ptr<TFileKeptCollections> files_;
  TReferentCollection* notes_ = nullptr;
  std::string nextHistory_;
  int failingSyncs_ = 0;  // the log's next syncs that fail
  // The next sync waits, once held, until it is released.
  std::mutex syncMutex_;
  std::condition_variable syncChanged_;
  bool holdNextSync_ = false, syncHeld_ = false, syncReleased_ = false;
  void ReleaseSync() {
    {
      std::lock_guard lk(syncMutex_);
      syncReleased_ = true;
    }
    syncChanged_.notify_all();
  }
  std::vector<std::string> replayedHistory_;
};

TEST_F(FileKeptTest, CommitsWriteOneLogRecordEachAndSurviveACrashBeforeTheCheckpoint) {
  Commit({{1, "one"}, {2, "two"}, {3, "three"}});
  Commit({{2, "second"}});
  Commit({{3, ""}, {4, "four"}});
  const uint32_t version = notes_->GetVersionValue();
  EXPECT_FALSE(std::filesystem::exists(File())) << "a commit wrote the collection whole";
  EXPECT_EQ(TFileKeptCollections::LogRecords(folder_.Path()).size(), 3u);
  Restart();
  EXPECT_EQ(Names(), "1=one\n2=second\n4=four\n");
  EXPECT_EQ(notes_->GetVersionValue(), version);
  // The start wrote what it replayed into the file and began a new log.
  EXPECT_TRUE(std::filesystem::exists(File()));
  EXPECT_TRUE(TFileKeptCollections::LogRecords(folder_.Path()).empty());
  Commit({{1, "first"}});
  Restart();
  EXPECT_EQ(Names(), "1=first\n2=second\n4=four\n");
}

// The record a crash cut short was never acknowledged: it goes, the
// records before it stay, and the server starts.
TEST_F(FileKeptTest, ATornLastRecordIsDroppedAndTheRestReplayed) {
  Commit({{1, "one"}});
  Commit({{2, "two"}});
  const std::string segment = CommitLogSegments(folder_.Path()).back();
  Crash();
  std::ofstream(segment, std::ios::binary | std::ios::app) << std::string("\x40\0\0\0\x12\x34\x56\x78half", 12);
  Start();
  EXPECT_EQ(Names(), "1=one\n2=two\n");
}

// Damage inside the log, with acknowledged records behind it, refuses the
// start, naming the segment; the files and the log stay as they were, so
// nothing is lost by trying. Without the segment the server starts from the
// files.
TEST_F(FileKeptTest, DamageInsideTheLogRefusesTheStartAndKeepsTheEvidence) {
  Commit({{1, "one"}});
  files_->Checkpoint(false);
  Commit({{2, "two"}});
  Commit({{3, "three"}});
  Commit({{4, "four"}});
  const std::string segment = CommitLogSegments(folder_.Path()).back();
  Crash();
  std::string bytes = ReadFile(segment);
  const std::string file = ReadFile(File());
  bytes[12] ^= 0x01;  // inside the first record's payload
  WriteFile(segment, bytes);
  try {
    Start();
    ADD_FAILURE() << "the start replayed around the damage";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find(segment + " is damaged at offset 0:"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("2 whole records"), std::string::npos) << e.Message();
  }
  Crash();
  EXPECT_EQ(ReadFile(segment), bytes);
  EXPECT_EQ(ReadFile(File()), file);
  std::filesystem::rename(segment, folder_.Path() + "/set.aside");
  Start();
  EXPECT_EQ(Names(), "1=one\n");
}

// A commit whose record cannot be made durable is undone, as a refused
// append is: its writer hears why, the collection is as it was, also after
// a restart, and the next commit goes through.
TEST_F(FileKeptTest, ACommitWhoseSyncFailsIsUndoneAndStaysUndoneAfterARestart) {
  Commit({{1, "one"}});
  failingSyncs_ = 1;
  TActionCollection list;
  Actions(list, {{1, "changed"}, {2, "two"}});
  try {
    CommitActions("A", list);
    ADD_FAILURE() << "a commit that is not on the disk was answered as kept";
  } catch (const EWriteError& e) {
    EXPECT_NE(e.Message().find("Cannot sync the commit log"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Names(), "1=one\n");
  Commit({{3, "three"}});
  EXPECT_EQ(Names(), "1=one\n3=three\n");
  Restart();
  EXPECT_EQ(Names(), "1=one\n3=three\n");
}

// What a commit changed is read only once it is kept: a station that asks
// while the commit's record is being synced waits for the sync.
TEST_F(FileKeptTest, AReadOfWhatACommitChangedWaitsUntilItIsDurable) {
  Commit({{1, "one"}});
  {
    std::lock_guard lk(syncMutex_);
    holdNextSync_ = true;
  }
  ScopeExit release([this] { ReleaseSync(); });
  bool committed = false, read = false, readAfterSync = false;
  std::string seen;
  NewTask(
      [&] {
        TActionCollection list;
        Actions(list, {{1, "new"}});
        try {
          CommitActions("A", list);
        } catch (...) {
          seen = "the commit failed";
        }
        committed = true;
      },
      0, nullptr, "commit");
  {
    TBatonRelease baton;
    ASSERT_TRUE(SpinUntil([this] {
      std::lock_guard lk(syncMutex_);
      return syncHeld_;
    })) << "the commit never synced";
  }
  NewTask(
      [&] {
        TReferentCollection* c = RequestedCollection("NOTES", true);
        auto* item = static_cast<TNamedItem*>(c->FindItem(1));
        if (seen.empty()) seen = item != nullptr ? item->FName.Value() : "no item";
        std::lock_guard lk(syncMutex_);
        readAfterSync = syncReleased_;
        read = true;
      },
      0, nullptr, "reader");
  // The reader has read, or waits: either way the sync may go on now.
  ASSERT_TRUE(SpinUntil([&] {
    TaskYield();
    const TRefServerTransactions* t = ServerTransactionsIfAny();
    return read || (t != nullptr && !t->Readers.empty());
  }));
  ReleaseSync();
  ASSERT_TRUE(SpinUntil([&] {
    TaskYield();
    return read && committed;
  }));
  EXPECT_EQ(seen, "new");
  EXPECT_TRUE(readAfterSync) << "a station read a change the server could still lose";
}

// A checkpoint writes the file and drops the log it holds; commits after
// it are replayed over it.
TEST_F(FileKeptTest, ACheckpointWritesTheFileAndTheLogGoesOnFromThere) {
  Commit({{1, "one"}, {2, "two"}});
  files_->Checkpoint(true);
  EXPECT_TRUE(std::filesystem::exists(File()));
  EXPECT_TRUE(TFileKeptCollections::LogRecords(folder_.Path()).empty());
  EXPECT_EQ(CommitLogSegments(folder_.Path()).size(), 1u);
  Commit({{2, "later"}, {5, "five"}});
  Restart();
  EXPECT_EQ(Names(), "1=one\n2=later\n5=five\n");
}

// A crash between a checkpoint's files and the deletion of the log they
// hold leaves records older than the files: read again they change
// nothing, even where a later change of the same item is in the file only.
TEST_F(FileKeptTest, ARecordTheFileHoldsAlreadyChangesNothing) {
  Commit({{1, "old"}});
  Commit({{1, "new"}});
  const std::string segment = CommitLogSegments(folder_.Path()).back();
  const std::string kept = folder_.Path() + "/kept.bytes";
  std::filesystem::copy_file(segment, kept);
  Commit({{1, "newer"}});
  files_->Checkpoint(true);
  Crash();
  std::filesystem::copy_file(kept, segment);
  Start();
  EXPECT_EQ(Names(), "1=newer\n");
}

// A collection file is checked whole at the start: damage anywhere refuses
// it, naming the file, before the log is replayed over it. A file without
// the head (the first format) is still read.
TEST_F(FileKeptTest, ADamagedCollectionFileRefusesTheStartAndOneWithoutAHeadIsRead) {
  Commit({{1, "one"}, {2, "two"}});
  files_->Checkpoint(false);
  Crash();
  const std::string whole = ReadFile(File());
  ASSERT_GT(whole.size(), 24u);
  ASSERT_EQ(whole.compare(0, 4, "VQKF"), 0);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"the data version", [](std::string& b) { b[23] ^= 0x80; }},
      {"a byte near the end", [](std::string& b) { b[b.size() - 3] ^= 0x20; }},
      {"the count of items", [](std::string& b) { b[12] ^= 0x01; }},
      {"the format", [](std::string& b) { b[8] = 9; }},
      {"the mark", [](std::string& b) { b[1] = 'X'; }},
      {"all zeros", [](std::string& b) { std::fill(b.begin(), b.end(), '\0'); }},
      {"cut short", [](std::string& b) { b.resize(b.size() - 5); }},
      {"the head alone", [](std::string& b) { b.resize(20); }},
  };
  for (const auto& c : cases) {
    std::string bytes = whole;
    c.damage(bytes);
    WriteFile(File(), bytes);
    try {
      Start();
      ADD_FAILURE() << c.what << ": the start took the file";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(File()), std::string::npos) << c.what << ": " << e.Message();
    }
    Crash();
    EXPECT_EQ(ReadFile(File()), bytes) << c.what << ": the start wrote over the damaged file";
  }
  // The first format: the data version and the collection, no head.
  WriteFile(File(), whole.substr(20));
  Start();
  EXPECT_EQ(Names(), "1=one\n2=two\n");
}

// The history rows a record carries reach the store at the start.
TEST_F(FileKeptTest, TheHistoryRowsOfTheRecordsAreStoredAtTheStart) {
  nextHistory_ = "rows of commit 1";
  Commit({{1, "one"}});
  nextHistory_.clear();
  Commit({{1, "two"}});
  Restart();
  EXPECT_EQ(replayedHistory_, std::vector<std::string>{"rows of commit 1"});
}

// The rights of [CollectionRights]: what the line does not give as a
// privilege number stays the administrators' alone.
TEST(KeptCollectionRights, ALineGivesItsNumbersAndLeavesTheRestToTheAdministrators) {
  constexpr int32_t A = kAdministratorsOnly;
  const struct {
    const char* line;
    std::array<int32_t, 4> rights;  // view, update, child, delete
  } cases[] = {
      {"", {A, A, A, A}},
      {"240", {240, A, A, A}},
      {"240, 5,6 ,7", {240, 5, 6, 7}},
      {"0,0,0,0", {0, 0, 0, 0}},
      {"240,,5", {240, A, 5, A}},
      {"x,5,256,-1", {A, 5, A, A}},
      {"5x,+5,0x1,5", {A, A, A, 5}},
      {"1,2,3,4,5", {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    const TKeptCollectionRights r = ParseKeptCollectionRights(c.line);
    EXPECT_EQ((std::array<int32_t, 4>{r.View, r.Update, r.Child, r.Delete}), c.rights) << c.line;
  }
}

}  // namespace
}  // namespace vq::test
