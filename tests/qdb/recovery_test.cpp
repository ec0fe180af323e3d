// Processes killed in the middle of a write, and damaged heads and pages:
// the next open must find every table readable and every operation either
// done or undone.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "qdbtest.h"

namespace vq::test {
namespace {

using namespace qdbformat;

// What a forked child of KilledAt sees of each step before it may die.
std::function<void(TQdbStep)> StepObserver;

// Runs body in a forked child that kills itself with SIGKILL at the nth
// report of step. True when the child died that way.
bool KilledAt(TQdbStep step, int nth, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int seen = 0;
    QdbStepHook.Set([&](TQdbStep s) {
      if (StepObserver) StepObserver(s);
      if (s == step && ++seen == nth) raise(SIGKILL);
    });
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class QdbRecovery : public ::testing::Test {
 protected:
  void SetUp() override { file_ = dir_.File("c.qdb"); }
  // A table holding keys 10, 20, ... (count of them), VAL = key.
  void Fill(int count) {
    CreateItems(file_);
    TODatabase db;
    ASSERT_EQ(OpenDb(db, file_), qdbOk);
    TOTable* t;
    ASSERT_EQ(db.GetTable(0, t), qdbOk);
    ASSERT_EQ(t->BeginInsert(true), qdbOk);
    for (int i = 1; i <= count; ++i) {
      t->SetFieldInteger(0, i * 10);
      t->SetFieldInteger(1, i * 10);
      t->SetFieldInteger(3, CheckOf(i * 10, i * 10));
      int pos;
      ASSERT_EQ(t->Post(pos), qdbOk);
    }
    int last;
    ASSERT_EQ(t->EndPacket(last), qdbOk);
  }
  // Runs body on the open table in a child killed at the nth step.
  void KillDuring(TQdbStep step, int nth, const std::function<void(TOTable&)>& body) {
    const bool killed = KilledAt(step, nth, [&] {
      TODatabase db;
      TOTable* t;
      if (OpenDb(db, file_) != qdbOk || db.GetTable(0, t) != qdbOk) _exit(3);
      body(*t);
    });
    ASSERT_TRUE(killed) << "the child was not stopped at the step";
  }
  void Reopen(std::uint16_t mode = qomShare) {
    db_.Close();
    ASSERT_EQ(OpenDb(db_, file_, "pw", mode), qdbOk);
    ASSERT_EQ(db_.GetTable(0, t_), qdbOk);
  }
  std::vector<std::int32_t> Range(int from, int to) {
    std::vector<std::int32_t> v;
    for (int i = from; i <= to; ++i) v.push_back(i * 10);
    return v;
  }
  void ExpectClean() {
    EXPECT_EQ(t_->Head()[hFlags], 0) << "pending flags cleared";
    std::vector<std::string> problems;
    db_.Check(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
  TTempFolder dir_{"qdb"};
  std::string file_;
  TODatabase db_;
  TOTable* t_ = nullptr;
};

void EditVal(TOTable& t, int record, std::int32_t val) {
  t.BeginEdit(record, false);
  t.SetFieldInteger(1, val);
  int pos;
  t.Post(pos);
}

TEST_F(QdbRecovery, InterruptedPageWriteIsRedoneFromTheJournalOnceTheHeadNamesIt) {
  struct Case {
    TQdbStep step;
    std::int32_t val;  // VAL of record 3 after the reopen
    bool recovered;
  } cases[] = {
      {TQdbStep::JournalWritten, 40, false},  // head not marked yet: the old page stands
      {TQdbStep::HeadMarked, 777, true},      // target not written: redone from the journal
      {TQdbStep::TargetWritten, 777, true},   // head not cleared: redone, same bytes
  };
  for (auto c : cases) {
    Fill(10);
    KillDuring(c.step, 1, [](TOTable& t) { EditVal(t, 3, 777); });
    if (!c.recovered) {
      Reopen();
      EXPECT_EQ(IntAt(*t_, 1, 3), c.val);
      EXPECT_TRUE(History(*t_).empty());
      continue;
    }
    // The file as the kill left it: bit 0 set.
    {
      TODatabase raw;
      raw.SetFileName(file_);
      raw.SetPassword("pw");
      raw.SetMode(qomReadOnly);
      ASSERT_EQ(raw.Open(), qdbOk);
      std::vector<std::string> problems;
      raw.Check(problems);
      EXPECT_NE(std::find(problems.begin(), problems.end(), "table ITEMS: interrupted operation pending (flags 1)"),
                problems.end());
    }
    Reopen();
    EXPECT_EQ(IntAt(*t_, 1, 3), c.val);
    EXPECT_EQ(Keys(*t_), Range(1, 10));
    EXPECT_EQ(History(*t_), std::vector<int>{qevRecoveryStarted});
    ExpectClean();
  }
}

TEST_F(QdbRecovery, TornJournalPageDropsThePendingWrite) {
  Fill(10);
  KillDuring(TQdbStep::HeadMarked, 1, [](TOTable& t) { EditVal(t, 3, 777); });
  auto bytes = ReadFileBytes(file_);
  const std::size_t journal = 32768 + 512;  // one table: its reserved area follows its head page
  for (int i = 0; i < 100; ++i) bytes[journal + 200 + i] ^= 0x5A;
  WriteFileBytes(file_, bytes);
  Reopen();
  EXPECT_EQ(IntAt(*t_, 1, 3), 40) << "the target page keeps its old contents";
  EXPECT_EQ(History(*t_), (std::vector<int>{qevRecoveryStarted, qevJournalCorrupt}));
  ExpectClean();
}

TEST_F(QdbRecovery, InterruptedInsertIsUndone) {
  // Inserting key 5 in front moves every page; kill at several points.
  struct Case {
    TQdbStep step;
    int nth;
  } cases[] = {{TQdbStep::InsertMarked, 1},
               {TQdbStep::PageMoved, 1},
               {TQdbStep::PageMoved, 3},
               {TQdbStep::HeadMarked, 2},
               {TQdbStep::TargetWritten, 4}};
  for (auto c : cases) {
    Fill(40);
    KillDuring(c.step, c.nth, [](TOTable& t) { InsertItem(t, 5, 5); });
    Reopen();
    EXPECT_EQ(Keys(*t_), Range(1, 40)) << "step " << static_cast<int>(c.step) << " #" << c.nth;
    for (int r = 0; r < 40; ++r) EXPECT_EQ(IntAt(*t_, 1, r), (r + 1) * 10);
    const auto events = History(*t_);
    EXPECT_NE(std::find(events.begin(), events.end(), qevRecoveryStarted), events.end());
    ExpectClean();
  }
}

TEST_F(QdbRecovery, InterruptedPacketMergeIsFinishedFromItsCopy) {
  // Keys 5, 15, ..., 395 between the stored 10 ... 400: a merge over every
  // page. All or nothing: killed before the main head copy names the merge,
  // the packet is lost whole; once it does, the next open finishes it.
  auto* marked =
      static_cast<int*>(mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(marked, MAP_FAILED);
  struct Case {
    TQdbStep step;
    int nth;
  } cases[] = {{TQdbStep::InsertMarked, 1},   {TQdbStep::PageMoved, 1},      {TQdbStep::PageMoved, 3},
               {TQdbStep::JournalWritten, 1}, {TQdbStep::JournalWritten, 4}, {TQdbStep::HeadMarked, 5},
               {TQdbStep::TargetWritten, 6},  {TQdbStep::MainHeadWritten, 7}};
  int inside = 0;
  for (auto c : cases) {
    Fill(40);
    *marked = 0;
    const bool killed = KilledAt(c.step, c.nth, [&] {
      TODatabase db;
      TOTable* t;
      if (OpenDb(db, file_) != qdbOk || db.GetTable(0, t) != qdbOk) _exit(3);
      StepObserver = [&](TQdbStep s) {
        if (s == TQdbStep::InsertMarked) *marked = 1;
      };
      t->BeginInsert(true);
      for (int i = 40; i >= 1; --i) {
        t->SetFieldInteger(0, i * 10 - 5);
        t->SetFieldInteger(1, i);
        t->SetFieldInteger(3, CheckOf(i * 10 - 5, i));
        int pos;
        t->Post(pos);
      }
      int last;
      t->EndPacket(last);
    });
    ASSERT_TRUE(killed) << "step " << static_cast<int>(c.step) << " #" << c.nth;
    if (*marked) {
      TODatabase raw;
      ASSERT_EQ(OpenDb(raw, file_, "pw", qomReadOnly), qdbOk);
      std::vector<std::string> problems;
      raw.Check(problems);
      EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& p) {
        return p == "table ITEMS: interrupted operation pending (flags 8)" ||
               p == "table ITEMS: interrupted operation pending (flags 9)";
      })) << "the check names the pending merge";
    }
    Reopen();
    std::vector<std::int32_t> want = Range(1, 40);
    const bool merged = Keys(*t_).size() > want.size();
    if (merged) {
      for (int i = 1; i <= 40; ++i) want.push_back(i * 10 - 5);
      std::sort(want.begin(), want.end());
    }
    EXPECT_TRUE(merged || !*marked) << "the head named the merge";
    inside += *marked;
    EXPECT_EQ(Keys(*t_), want) << "step " << static_cast<int>(c.step) << " #" << c.nth;
    for (int r = 0; r < static_cast<int>(want.size()); ++r) {
      const std::int32_t k = want[r], v = k % 10 == 0 ? k : (k + 5) / 10;
      EXPECT_EQ(IntAt(*t_, 1, r), v) << "record " << r;
      EXPECT_EQ(IntAt(*t_, 3, r), CheckOf(k, v)) << "record " << r;
    }
    ExpectClean();
  }
  EXPECT_GE(inside, 4) << "cases killed inside the merge";
  munmap(marked, sizeof(int));
}

TEST_F(QdbRecovery, InterruptedDeleteIsCompleted) {
  struct Case {
    TQdbStep step;
    int nth;
  } cases[] = {
      {TQdbStep::DeleteMarked, 1}, {TQdbStep::PageMoved, 1}, {TQdbStep::HeadMarked, 2}, {TQdbStep::TargetWritten, 3}};
  for (auto c : cases) {
    Fill(40);
    KillDuring(c.step, c.nth, [](TOTable& t) { t.Delete(2, 5); });
    Reopen();
    auto want = Range(1, 2);
    auto rest = Range(8, 40);
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(Keys(*t_), want) << "step " << static_cast<int>(c.step) << " #" << c.nth;
    EXPECT_EQ(History(*t_).back(), qevRecoveryStarted);
    ExpectClean();
  }
}

TEST_F(QdbRecovery, TornMainHeadCopyIsRepairedFromTheBackCopy) {
  Fill(10);
  KillDuring(TQdbStep::MainHeadWritten, 2, [](TOTable& t) { EditVal(t, 3, 777); });
  // The main copy was being written when the process died: its second half
  // holds whatever the disk had, here zeros.
  auto bytes = ReadFileBytes(file_);
  const std::size_t mainAt = 32768;
  std::fill(bytes.begin() + mainAt + 256, bytes.begin() + mainAt + 512, 0);
  WriteFileBytes(file_, bytes);
  Reopen();
  EXPECT_EQ(Keys(*t_), Range(1, 10));
  const auto events = History(*t_);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), qevHeadRepaired);
  const std::uint8_t* h = t_->Head();
  const int first = (h[hHistNewest] + kHistorySize - h[hHistCount] + 1) % kHistorySize;
  EXPECT_EQ(Get32(h + hHistory + 20 * first + 2 + (hCount - hFlags)), 1u) << "repair code 1: the main copy was bad";
  ExpectClean();
}

TEST_F(QdbRecovery, DamagedHeadOfTheThirdTableIsRepaired) {
  CreateItems(file_, "pw", 512, 3);
  {
    TODatabase db;
    ASSERT_EQ(OpenDb(db, file_), qdbOk);
    TOTable* t;
    ASSERT_EQ(db.GetTable(2, t), qdbOk);
    for (int k = 1; k <= 12; ++k) ASSERT_EQ(InsertItem(*t, k, k), qdbOk);
  }
  auto bytes = ReadFileBytes(file_);
  for (int i = 0; i < 40; ++i) bytes[32768 + 2 * 512 + 10 + i] ^= 0xFF;
  WriteFileBytes(file_, bytes);
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(2, t), qdbOk);
  EXPECT_EQ(Keys(*t).size(), 12u);
  EXPECT_EQ(History(*t), std::vector<int>{qevHeadRepaired});
  EXPECT_EQ(Get32(t->Head() + hCount), 1u);
  // Both copies damaged: the head is reset and the table's data are lost.
  db.Close();
  bytes = ReadFileBytes(file_);
  const std::size_t back = 32768 + 3 * 512 + 2 * (512 + 512) + 512;
  for (int i = 0; i < 40; ++i) {
    bytes[32768 + 2 * 512 + 10 + i] ^= 0xFF;
    bytes[back + 10 + i] ^= 0xFF;
  }
  WriteFileBytes(file_, bytes);
  ASSERT_EQ(OpenDb(db, file_), qdbOk);
  ASSERT_EQ(db.GetTable(2, t), qdbOk);
  EXPECT_TRUE(Keys(*t).empty());
  EXPECT_EQ(Get32(t->Head() + hCount), 3u);
}

TEST_F(QdbRecovery, CorruptRecordPagesAreCutOut) {
  Fill(200);  // many pages: the page directory names them all
  Reopen();
  const int r = t_->RecordsPerPage();
  const int pages = (200 + r - 1) / r;
  ASSERT_GT(pages, 8);
  // Find the file offset of page 3 and of the last page from the directory.
  const std::uint32_t dirAt = Get32(t_->Head() + hDirectory);
  ASSERT_NE(dirAt, 0u);
  auto bytes = ReadFileBytes(file_);
  std::vector<std::uint8_t> dir(bytes.begin() + dirAt, bytes.begin() + dirAt + kDirectorySize);
  TScrambler s;
  s.SetKey("pw");
  s.Decode(dir.data(), static_cast<std::uint16_t>(kDirectorySize), 0);
  const std::uint32_t page3 = Get32(dir.data() + 8 + 4 * 3), last = Get32(dir.data() + 8 + 4 * (pages - 1));
  for (int i = 0; i < 30; ++i) {
    bytes[page3 + 100 + i] ^= 0x33;
    bytes[last + 100 + i] ^= 0x33;
  }
  WriteFileBytes(file_, bytes);
  Reopen();
  // Reading reaches the damage: the pages are cut and event 20 recorded.
  std::int32_t v;
  EXPECT_EQ(t_->FieldInteger(0, 3 * r, v), qdbPageCorrupted);
  EXPECT_EQ(t_->FieldInteger(0, (pages - 2) * r, v), qdbPageCorrupted);
  int n = 0;
  ASSERT_EQ(t_->RecordCount(n), qdbOk);
  EXPECT_EQ(n, (pages - 2) * r) << "a middle page's records and the last page's are gone";
  const auto keys = Keys(*t_);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(keys[3 * r], (4 * r + 1) * 10) << "the chain goes on after the cut page";
  const auto events = History(*t_);
  EXPECT_EQ(std::count(events.begin(), events.end(), qevPageCut), 2);
  ExpectClean();
}

// Shared with the children: operations finished and the one in flight.
struct Progress {
  int done;
  int rounds;
};

TEST_F(QdbRecovery, RandomKillsNeverLeaveATableUnreadableOrARecordHalfWritten) {
  CreateItems(file_, "pw", 1024);
  auto* shared = static_cast<Progress*>(
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  shared->done = 0;
  std::mt19937 plan(99);
  int rounds = 0;
  while (shared->done < 10000) {
    ++rounds;
    ASSERT_LT(rounds, 400) << "children made no progress";
    const int killAfter = 1 + static_cast<int>(plan() % 6000);
    const unsigned seed = plan();
    const pid_t pid = fork();
    if (pid == 0) {
      int steps = 0;
      QdbStepHook.Set([&](TQdbStep) {
        if (++steps == killAfter) raise(SIGKILL);
      });
      TODatabase db;
      TOTable* t;
      if (OpenDb(db, file_) != qdbOk || db.GetTable(0, t) != qdbOk) _exit(3);
      std::mt19937 rng(seed);
      for (int op = 0; op < 400; ++op) {
        int n = 0;
        t->RecordCount(n);
        const int kind = static_cast<int>(rng() % 10);
        const auto key = static_cast<std::int32_t>(rng() % 1000), val = static_cast<std::int32_t>(rng() % 100000);
        int pos;
        if (kind < 3 || n < 5) {
          InsertItem(*t, key, val, "n" + std::to_string(val));
        } else if (kind < 5) {
          t->BeginInsert(true);
          for (int i = 0; i < 1 + static_cast<int>(rng() % 30); ++i) {
            const auto k = static_cast<std::int32_t>(rng() % 1000), v = static_cast<std::int32_t>(rng() % 100000);
            t->SetFieldInteger(0, k);
            t->SetFieldInteger(1, v);
            t->SetFieldString(2, "n" + std::to_string(v));
            t->SetFieldInteger(3, CheckOf(k, v));
            t->Post(pos);
          }
          t->EndPacket(pos);
        } else if (kind < 8) {
          const int r = static_cast<int>(rng() % n);
          std::int32_t k = 0;
          t->FieldInteger(0, r, k);
          if (rng() % 2) k = key;
          t->BeginEdit(r, false);
          t->SetFieldInteger(0, k);
          t->SetFieldInteger(1, val);
          t->SetFieldString(2, "n" + std::to_string(val));
          t->SetFieldInteger(3, CheckOf(k, val));
          if (rng() % 4 == 0) {
            t->SetBlobSize(4, 100 + val % 2000);
            std::string b(100 + val % 2000, static_cast<char>(val));
            t->WriteBlob(4, 0, b.data(), static_cast<std::uint32_t>(b.size()));
          }
          t->Post(pos);
        } else {
          t->Delete(static_cast<int>(rng() % n), 1 + static_cast<int>(rng() % 20));
        }
        __atomic_add_fetch(&shared->done, 1, __ATOMIC_SEQ_CST);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "round " << rounds;
    // No other process now: the head need not be re-read at every lock.
    Reopen(qomDenyWrite);
    int n = 0;
    ASSERT_EQ(t_->RecordCount(n), qdbOk) << "round " << rounds;
    std::int32_t prev = INT32_MIN;
    for (int r = 0; r < n; ++r) {
      std::int32_t k, v, c;
      std::string name;
      ASSERT_EQ(t_->FieldInteger(0, r, k), qdbOk) << "round " << rounds << " record " << r;
      ASSERT_EQ(t_->FieldInteger(1, r, v), qdbOk);
      ASSERT_EQ(t_->FieldInteger(3, r, c), qdbOk);
      ASSERT_EQ(t_->FieldText(2, r, 255, name), qdbOk);
      ASSERT_EQ(c, CheckOf(k, v)) << "round " << rounds << " record " << r << " is half written";
      ASSERT_EQ(name, "n" + std::to_string(v)) << "round " << rounds << " record " << r;
      ASSERT_GE(k, prev) << "round " << rounds << " record " << r << " out of order";
      prev = k;
      std::uint32_t blob = 0;
      ASSERT_EQ(t_->BlobSize(4, r, blob), qdbOk);
      if (blob > 0) {
        std::string b(blob, 0);
        std::uint32_t got;
        ASSERT_EQ(t_->ReadBlob(4, r, 0, b.data(), blob, got), qdbOk);
        ASSERT_EQ(got, blob);
      }
    }
    ASSERT_EQ(t_->Head()[hFlags], 0);
    std::vector<std::string> problems;
    db_.Check(problems);
    ASSERT_TRUE(problems.empty()) << "round " << rounds << ": " << problems.front();
    db_.Close();
  }
  RecordProperty("rounds", rounds);
  munmap(shared, sizeof(Progress));
}

}  // namespace
}  // namespace vq::test
