// Two processes on one file: byte locks, share modes and seeing each
// other's changes. The peer is a forked child driven over pipes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "qdbtest.h"

namespace vq::test {
namespace {

using namespace qdbformat;

// A child process with its own TODatabase, answering one command at a time:
// "open MODE", "append KEY", "many FROM COUNT", "count", "close", "locked",
// "edit RECORD VAL" (VAL in place), "packet FROM COUNT" (keys FROM, FROM + 10,
// ... posted last first, as one packet).
class Peer {
 public:
  explicit Peer(const std::string& file) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Descriptions inherited from the parent would keep its locks alive.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != toChild[0] && fd != toParent[1]) close(fd);
      }
      Serve(file, fdopen(toChild[0], "r"), fdopen(toParent[1], "w"));
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    out_ = fdopen(toChild[1], "w");
    in_ = fdopen(toParent[0], "r");
  }
  ~Peer() {
    std::fprintf(out_, "quit\n");
    std::fflush(out_);
    std::fclose(out_);
    std::fclose(in_);
    int status;
    waitpid(pid_, &status, 0);
  }
  // Sends a command without waiting for its answer.
  void Send(const std::string& command) {
    std::fprintf(out_, "%s\n", command.c_str());
    std::fflush(out_);
  }
  long Answer() {
    long v = -1;
    if (std::fscanf(in_, "%ld", &v) != 1) return -1000;
    return v;
  }
  long Ask(const std::string& command) {
    Send(command);
    return Answer();
  }

 private:
  static void Serve(const std::string& file, FILE* in, FILE* out) {
    TODatabase db;
    TOTable* t = nullptr;
    char cmd[32];
    while (std::fscanf(in, "%31s", cmd) == 1) {
      long a = 0, b = 0, r = 0;
      const std::string c = cmd;
      if (c == "quit") break;
      if (c == "open") {
        std::fscanf(in, "%ld", &a);
        r = OpenDb(db, file, "pw", static_cast<std::uint16_t>(a));
        if (r == 0) r = db.GetTable(0, t);
      } else if (c == "append") {
        std::fscanf(in, "%ld", &a);
        r = InsertItem(*t, static_cast<std::int32_t>(a), 1);
      } else if (c == "many") {
        std::fscanf(in, "%ld %ld", &a, &b);
        for (long k = a; k < a + b && r == 0; ++k) r = InsertItem(*t, static_cast<std::int32_t>(k), 1);
      } else if (c == "edit") {
        std::fscanf(in, "%ld %ld", &a, &b);
        std::int32_t key = 0;
        r = t->FieldInteger(0, static_cast<int>(a), key);
        if (r == 0) r = t->BeginEdit(static_cast<int>(a), false);
        t->SetFieldInteger(1, b);
        t->SetFieldInteger(3, CheckOf(key, static_cast<std::int32_t>(b)));
        int pos;
        if (r == 0) r = t->Post(pos);
      } else if (c == "packet") {
        std::fscanf(in, "%ld %ld", &a, &b);
        r = t->BeginInsert(true);
        for (long i = b - 1; i >= 0 && r == 0; --i) {
          const auto k = static_cast<std::int32_t>(a + 10 * i);
          t->SetFieldInteger(0, k);
          t->SetFieldInteger(1, 1);
          t->SetFieldInteger(3, CheckOf(k, 1));
          int pos;
          r = t->Post(pos);
        }
        int last;
        if (r == 0) r = t->EndPacket(last);
      } else if (c == "count") {
        int n = -1;
        r = t->RecordCount(n);
        if (r == 0) r = n;
      } else if (c == "close") {
        r = db.Close();
      } else if (c == "locked") {
        // Whether another open file description holds the first table's byte.
        int fd = ::open(file.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kHeadReadSize;
        fl.l_len = 1;
        fcntl(fd, F_OFD_GETLK, &fl);
        r = fl.l_type != F_UNLCK;
        ::close(fd);
      }
      std::fprintf(out, "%ld\n", r);
      std::fflush(out);
    }
  }
  pid_t pid_;
  FILE* out_;
  FILE* in_;
};

class QdbLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("l.qdb");
    CreateItems(file_);
  }
  TTempFolder dir_{"qdb"};
  std::string file_;
};

TEST_F(QdbLocks, SharedWritersSeeEachOthersAppendsAtTheirNextOperation) {
  Peer peer(file_);
  ASSERT_EQ(peer.Ask("open 66"), 0);
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  int n = -1;
  ASSERT_EQ(t->RecordCount(n), qdbOk);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(peer.Ask("append 5"), 0);
  ASSERT_EQ(t->RecordCount(n), qdbOk);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(InsertItem(*t, 3, 1), qdbOk);
  EXPECT_EQ(peer.Ask("count"), 2);
  EXPECT_EQ(Keys(*t), (std::vector<std::int32_t>{3, 5}));
  // Both write at once; the table lock serialises them.
  peer.Send("many 1000 300");
  for (int k = 2000; k < 2300; ++k) ASSERT_EQ(InsertItem(*t, k, 1), qdbOk);
  EXPECT_EQ(peer.Answer(), 0);
  const auto keys = Keys(*t);
  ASSERT_EQ(keys.size(), 602u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(peer.Ask("count"), 602);
  std::vector<std::string> problems;
  db.Check(problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// A reader keeps the pages it has decoded only while the table head is the
// one it read: another process's edit in place or merge must show.
TEST_F(QdbLocks, ASharedReaderSeesChangesToPagesItHasCached) {
  Peer peer(file_);
  ASSERT_EQ(peer.Ask("open 66"), 0);
  ASSERT_EQ(peer.Ask("packet 10 60"), 0);  // keys 10 ... 600 over several pages
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  ASSERT_GT(60, t->RecordsPerPage() * 3);
  std::vector<std::int32_t> keys;
  for (int k = 10; k <= 600; k += 10) keys.push_back(k);
  ASSERT_EQ(Keys(*t), keys) << "every page now cached";
  EXPECT_EQ(peer.Ask("edit 45 777"), 0);
  EXPECT_EQ(IntAt(*t, 1, 45), 777);
  EXPECT_EQ(peer.Ask("packet 5 60"), 0);  // 5, 15, ... between every stored key
  for (int k = 5; k < 600; k += 10) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(Keys(*t), keys);
  t->SetKey();
  t->SetFieldInteger(0, 460);
  int pos = -1;
  bool found = false;
  ASSERT_EQ(t->FindKey(pos, found), qdbOk);
  EXPECT_TRUE(found);
  EXPECT_EQ(pos, 91);
  EXPECT_EQ(IntAt(*t, 1, pos), 777) << "the edited record moved with the merge";
}

TEST_F(QdbLocks, ReadOnlyModeReadsAndRefusesWrites) {
  {
    TODatabase w;
    ASSERT_EQ(OpenDb(w, file_), qdbOk);
    TOTable* t;
    ASSERT_EQ(w.GetTable(0, t), qdbOk);
    for (int k : {1, 2, 3}) ASSERT_EQ(InsertItem(*t, k, 1), qdbOk);
  }
  const auto before = ReadFileBytes(file_);
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_, "pw", qomReadOnly), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  EXPECT_EQ(Keys(*t), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(InsertItem(*t, 4, 1), qdbFileWriteError);
  EXPECT_EQ(t->Delete(0, 1), qdbFileWriteError);
  EXPECT_EQ(t->EmptyTable(), qdbFileWriteError);
  ASSERT_EQ(t->BeginEdit(0, false), qdbOk);
  t->SetFieldInteger(1, 9);
  int pos;
  EXPECT_EQ(t->Post(pos), qdbFileWriteError);
  EXPECT_EQ(ReadFileBytes(file_), before);
  // A writer beside the reader is allowed.
  Peer peer(file_);
  EXPECT_EQ(peer.Ask("open 66"), 0);
  EXPECT_EQ(peer.Ask("append 7"), 0);
  EXPECT_EQ(Keys(*t), (std::vector<std::int32_t>{1, 2, 3, 7}));
}

TEST_F(QdbLocks, ShareModesAdmitOrRefuseASecondProcess) {
  struct Case {
    int first, second;
    bool admitted;
  } cases[] = {
      {66, 66, true}, {66, 64, true},  {66, 34, false}, {66, 18, false}, {64, 34, true},  {64, 18, false},
      {34, 64, true}, {34, 66, false}, {34, 34, false}, {18, 64, false}, {18, 66, false}, {18, 18, false},
  };
  for (auto c : cases) {
    Peer peer(file_);
    ASSERT_EQ(peer.Ask("open " + std::to_string(c.first)), 0);
    TODatabase db;
    const int rc = OpenDb(db, file_, "pw", static_cast<std::uint16_t>(c.second));
    EXPECT_EQ(rc, c.admitted ? qdbOk : qdbCanNotOpenFile) << c.first << " then " << c.second;
    db.Close();
    // Once the first closes, the second gets in.
    ASSERT_EQ(peer.Ask("close"), 0);
    EXPECT_EQ(OpenDb(db, file_, "pw", static_cast<std::uint16_t>(c.second)), qdbOk) << c.first << " then " << c.second;
  }
}

TEST_F(QdbLocks, ClosingAnotherDatabaseOnTheFileKeepsThisOnesLocks) {
  TODatabase a, b;
  ASSERT_EQ(OpenDb(a, file_), qdbOk);
  ASSERT_EQ(OpenDb(b, file_), qdbOk);
  TOTable* t;
  ASSERT_EQ(a.GetTable(0, t), qdbOk);
  ASSERT_EQ(t->BeginInsert(false), qdbOk);  // holds the table lock until Post
  Peer peer(file_);
  EXPECT_EQ(peer.Ask("locked"), 1);
  b.Close();
  EXPECT_EQ(peer.Ask("locked"), 1) << "another descriptor's close must not drop the lock";
  t->SetFieldInteger(0, 1);
  int pos;
  ASSERT_EQ(t->Post(pos), qdbOk);
  EXPECT_EQ(peer.Ask("locked"), 0);
}

TEST_F(QdbLocks, AWriterWaitsForAPendingInsertOfAnotherProcess) {
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  Peer peer(file_);
  ASSERT_EQ(peer.Ask("open 66"), 0);
  ASSERT_EQ(t->BeginInsert(false), qdbOk);
  t->SetFieldInteger(0, 10);
  peer.Send("append 20");  // blocks on the table lock until this insert posts
  int pos;
  ASSERT_EQ(t->Post(pos), qdbOk);
  EXPECT_EQ(peer.Answer(), 0);
  EXPECT_EQ(Keys(*t), (std::vector<std::int32_t>{10, 20}));
}

// Whether an open file description other than the caller's holds the first
// table's byte.
bool TableByteLocked(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kHeadReadSize;
  fl.l_len = 1;
  const bool probed = fcntl(fd, F_OFD_GETLK, &fl) == 0;
  ::close(fd);
  return probed && fl.l_type != F_UNLCK;
}

// A deny-write opener is the file's one writer: its look-ups leave the table
// to readers of other processes, and only a write locks it, for as long as
// the opener holds the table, so a reader never meets a change half made.
TEST_F(QdbLocks, ADenyWriteOpenerLocksTheTableOnlyToWrite) {
  {
    TODatabase w;
    ASSERT_EQ(OpenDb(w, file_), qdbOk);
    TOTable* t;
    ASSERT_EQ(w.GetTable(0, t), qdbOk);
    for (int k = 1; k <= 200; ++k) ASSERT_EQ(InsertItem(*t, 2 * k, k), qdbOk);
  }
  Peer peer(file_);
  ASSERT_EQ(peer.Ask("open 64"), 0);
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_, "pw", qomDenyWrite), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  ASSERT_GT(200, t->RecordsPerPage() * 3);
  TODatabase writer;
  EXPECT_EQ(OpenDb(writer, file_, "pw", qomShare), qdbCanNotOpenFile) << "a writer beside it is refused";

  ASSERT_EQ(t->Hold(), qdbOk);
  EXPECT_EQ(peer.Ask("locked"), 0) << "a look-up leaves the table to readers";
  const struct {
    std::int32_t key;
    bool found;
    int pos;
  } lookups[] = {{2, true, 0}, {200, true, 99}, {400, true, 199}, {1, false, 0}, {401, false, 200}, {199, false, 99}};
  for (const auto& l : lookups) {
    t->SetKey();
    t->SetFieldInteger(0, l.key);
    int pos = -1;
    bool found = !l.found;
    ASSERT_EQ(t->FindKey(pos, found), qdbOk) << l.key;
    EXPECT_EQ(found, l.found) << l.key;
    EXPECT_EQ(pos, l.pos) << l.key;
    if (l.found) EXPECT_EQ(IntAt(*t, 1, pos), l.key / 2) << l.key;
  }
  EXPECT_EQ(peer.Ask("count"), 200) << "a reader reads beside the held table";

  int steps = 0, lockedSteps = 0;
  QdbStepHook.Set([&](TQdbStep) {
    ++steps;
    lockedSteps += TableByteLocked(file_) ? 1 : 0;
  });
  const int inserted = InsertItem(*t, 401, 7);
  QdbStepHook.Reset();
  ASSERT_EQ(inserted, qdbOk);
  EXPECT_GT(steps, 0);
  EXPECT_EQ(lockedSteps, steps) << "every step of a write runs under the lock";
  EXPECT_EQ(peer.Ask("locked"), 1) << "the write's lock lasts while the table is held";
  ASSERT_EQ(t->Release(), qdbOk);
  EXPECT_EQ(peer.Ask("locked"), 0);
  EXPECT_EQ(peer.Ask("count"), 201);
  t->SetKey();
  t->SetFieldInteger(0, 401);
  int pos = -1;
  bool found = false;
  ASSERT_EQ(t->FindKey(pos, found), qdbOk);
  EXPECT_TRUE(found);
  EXPECT_EQ(pos, 200);
  EXPECT_EQ(IntAt(*t, 1, pos), 7);
  EXPECT_EQ(peer.Ask("locked"), 0) << "an unheld write lets go at its end";
}

}  // namespace
}  // namespace vq::test
