#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "dbsync_fixture.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncsqlite.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

enum class TKind { Folder, SQLite };

std::string Content(std::int64_t version) { return "journal " + std::to_string(version) + std::string(300, 'x'); }

// A stream that claims a size and fails when read past failAt bytes.
class TFakeStream : public TStream {
 public:
  TFakeStream(std::int64_t size, std::int64_t failAt) : size_(size), failAt_(failAt) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    count = std::min(count, size_ - pos_);
    if (pos_ + count > failAt_) throw EReadError("Stream read error");
    std::memset(buffer, 'z', static_cast<std::size_t>(count));
    pos_ += count;
    return count;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    pos_ = origin == soBeginning ? offset : origin == soCurrent ? pos_ + offset : size_ + offset;
    return pos_;
  }
  void SetSize(std::int64_t) override {}

 private:
  std::int64_t size_, failAt_, pos_ = 0;
};

class DBSyncStorageTest : public ::testing::TestWithParam<TKind> {
 protected:
  void TearDown() override {
    storage.reset();
    other.reset();
    ReleaseDBSyncStorageDatabases();
  }
  // A journal storage of the kind under test; column names the SQLite one.
  IDBSyncSimpleStoragePtr Make(const std::string& column = "incoming") {
    if (GetParam() == TKind::Folder) return std::make_shared<tFiles>(dir.File(column), ".dat", true, true);
    return CreateSQLiteStorage("refs", dir.File("refs_sync.SQLite"), column, "%.19d.dat", true);
  }
  void Put(IDBSyncSimpleStorage& s, std::int64_t version, const std::string& bytes) {
    TStringStream in(bytes);
    s.PutFile(in, version);
  }
  std::string Get(IDBSyncSimpleStorage& s, std::int64_t version) { return test::ReadAll(*s.OpenFile(version)); }
  std::vector<std::int64_t> Versions(IDBSyncSimpleStorage& s) {
    std::vector<std::int64_t> v;
    for (auto& f : s.CreateFileList(0, INT64_MAX)) v.push_back(f.Version);
    return v;
  }
  std::vector<std::int64_t> Groups(IDBSyncSimpleStorage& s) {
    std::vector<std::int64_t> v;
    for (auto& f : s.GetDirInfos()) v.push_back(f.Version);
    return v;
  }

  test::TTempFolder dir{"dbsync-storage"};
  IDBSyncSimpleStoragePtr storage = Make();
  IDBSyncSimpleStoragePtr other;
};

TEST_P(DBSyncStorageTest, PutsGroupByThousandsAndDeleteUpToTrimsWholeGroups) {
  EXPECT_EQ(storage->LastTransactionVersionInFileNames(), -1);
  Put(*storage, 1999, Content(1999));
  Put(*storage, 2000, Content(2000));
  if (GetParam() == TKind::Folder) {
    EXPECT_TRUE(std::filesystem::exists(dir.File("incoming/0000000000000001/0000000000000001999.dat")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("incoming/0000000000000002/0000000000000002000.dat")));
  }
  EXPECT_EQ(Groups(*storage), (std::vector<std::int64_t>{1000, 2000}));
  EXPECT_EQ(storage->GetDirInfos()[0].Name, "0000000000000001");
  auto files = storage->CreateFileList(0, INT64_MAX);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Name, "0000000000000001999.dat");
  EXPECT_EQ(files[0].Size, static_cast<std::int64_t>(Content(1999).size()));
  EXPECT_FALSE(files[0].IsFolder);
  EXPECT_GT(files[0].FileDate.Value(), 40000.0);
  EXPECT_EQ(Versions(*storage), (std::vector<std::int64_t>{1999, 2000}));
  EXPECT_EQ(storage->CreateFileList(2000, 2000).size(), 1u);
  EXPECT_EQ(Get(*storage, 1999), Content(1999));
  EXPECT_EQ(storage->GetSizeOfFile(2000), static_cast<std::int64_t>(Content(2000).size()));
  EXPECT_EQ(storage->LastTransactionVersionInFileNames(), 2000);

  Put(*storage, 1500, Content(1500));
  storage->DeleteUpTo(1998);
  EXPECT_EQ(Versions(*storage), (std::vector<std::int64_t>{1999, 2000}));
  EXPECT_EQ(Groups(*storage), (std::vector<std::int64_t>{1000, 2000}));
  storage->DeleteUpTo(1999);
  EXPECT_EQ(Versions(*storage), (std::vector<std::int64_t>{2000}));
  EXPECT_EQ(Groups(*storage), (std::vector<std::int64_t>{2000}));
  // The group is written again after its folder went.
  Put(*storage, 1999, Content(1999));
  EXPECT_EQ(Get(*storage, 1999), Content(1999));
}

TEST_P(DBSyncStorageTest, ListingsIgnoreWhatIsNotAFinishedJournal) {
  Put(*storage, 1999, Content(1999));
  if (GetParam() == TKind::Folder) {
    // An empty highest subfolder, a file being written, a foreign name.
    std::filesystem::create_directories(dir.File("incoming/0000000000000005"));
    test::WriteFile(dir.File("incoming/0000000000000001/0000000000000001998.tmp"), "half");
    test::WriteFile(dir.File("incoming/0000000000000001/1998.dat"), "x");
    test::WriteFile(dir.File("incoming/0000000000000001/0000000000000001997.dat.bak"), "x");
  }
  EXPECT_EQ(storage->LastTransactionVersionInFileNames(), 1999);
  EXPECT_EQ(Versions(*storage), (std::vector<std::int64_t>{1999}));
  EXPECT_FALSE(storage->FileExists(1998));
}

TEST_P(DBSyncStorageTest, MissingFilesRaiseWithTheirName) {
  const std::string name = storage->GetExternalFileName(42);
  if (GetParam() == TKind::SQLite) {
    EXPECT_EQ(name, "refs.DBSYNCSTORAGE[42]");
  }
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { storage->DeleteFile(42); }, [&] { storage->GetSizeOfFile(42); }, [&] { storage->OpenFile(42); }}) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      if (GetParam() == TKind::SQLite || std::string(e.ClassName()) == "EDBSyncFilesError") {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      }
    }
  }
  try {
    storage->DeleteFile(42);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), GetParam() == TKind::Folder ? "EDBSyncFilesError" : "EDBSyncSQLiteError");
  }
}

TEST_P(DBSyncStorageTest, PutsReplaceAndAFailedPutLeavesNothing) {
  Put(*storage, 7, "first");
  Put(*storage, 7, "second, longer");
  EXPECT_EQ(Get(*storage, 7), "second, longer");
  TFakeStream failing(600000, 300000);
  EXPECT_THROW(storage->PutFile(failing, 8), EReadError);
  EXPECT_FALSE(storage->FileExists(8));
  EXPECT_EQ(Versions(*storage), (std::vector<std::int64_t>{7}));
  if (GetParam() == TKind::Folder) {
    EXPECT_FALSE(std::filesystem::exists(dir.File("incoming/0000000000000000/0000000000000008.tmp")));
  }
}

TEST_P(DBSyncStorageTest, MovesCopiesAndComparisonsAcrossKinds) {
  auto folder = std::make_shared<tFiles>(dir.File("plain"), ".dat", true, false);
  Put(*folder, 11, Content(11));
  Put(*folder, 12, Content(12));
  storage->MoveFrom(*folder, 11);
  EXPECT_FALSE(folder->FileExists(11));
  EXPECT_EQ(Get(*storage, 11), Content(11));
  storage->CopyFrom(*folder, 12);
  EXPECT_TRUE(folder->FileExists(12));
  EXPECT_TRUE(storage->IsEqual(*folder, 12));
  EXPECT_TRUE(folder->IsEqual(*storage, 12));
  Put(*folder, 12, Content(13));
  EXPECT_FALSE(storage->IsEqual(*folder, 12));
  folder->MoveFrom(*storage, 11);
  EXPECT_FALSE(storage->FileExists(11));
  EXPECT_EQ(Get(*folder, 11), Content(11));
  // A rename onto a file that is already there fails and keeps both (a
  // storage without file paths is copied through a put, which replaces).
  if (GetParam() == TKind::Folder) {
    Put(*storage, 12, "other bytes");
    EXPECT_THROW(folder->MoveFrom(*storage, 12), EDBSyncFilesError);
    EXPECT_EQ(Get(*storage, 12), "other bytes");
    EXPECT_EQ(Get(*folder, 12), Content(13));
  }
}

TEST_P(DBSyncStorageTest, ThreeThreadsPuttingMovingAndDeletingLoseNothing) {
  auto source = std::make_shared<tFiles>(dir.File("source"), ".dat", true, true);
  for (std::int64_t v = 3000; v < 3150; ++v) Put(*source, v, Content(v));
  std::atomic<int> failures{0};
  auto guarded = [&](auto body) {
    return [&, body] {
      try {
        body();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        ++failures;
      }
    };
  };
  std::thread putter(guarded([&] {
    for (std::int64_t v = 2000; v < 2150; ++v) Put(*storage, v, Content(v));
  }));
  std::thread mover(guarded([&] {
    for (std::int64_t v = 3000; v < 3150; ++v) storage->MoveFrom(*source, v);
  }));
  std::thread trimmer(guarded([&] {
    for (std::int64_t v = 1000; v < 1150; ++v) {
      Put(*storage, v, Content(v));
      if (v % 25 == 0) storage->DeleteUpTo(1999);
    }
    storage->DeleteUpTo(1999);
  }));
  putter.join();
  mover.join();
  trimmer.join();
  ASSERT_EQ(failures.load(), 0);
  std::vector<std::int64_t> expected;
  for (std::int64_t v = 2000; v < 2150; ++v) expected.push_back(v);
  for (std::int64_t v = 3000; v < 3150; ++v) expected.push_back(v);
  EXPECT_EQ(Versions(*storage), expected);
  for (std::int64_t v : expected) ASSERT_EQ(Get(*storage, v), Content(v)) << v;
  EXPECT_TRUE(Versions(*source).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DBSyncStorageTest, ::testing::Values(TKind::Folder, TKind::SQLite),
                         [](const auto& info) { return info.param == TKind::Folder ? "Folder" : "SQLite"; });

class DBSyncSQLiteStorageTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseDBSyncStorageDatabases(); }
  // (incoming, bad) columns of the one row of version.
  std::pair<std::string, std::string> Flags(std::int64_t version, int* rows = nullptr) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT ifnull(incoming,'null'), ifnull(bad,'null'), (SELECT count(*) FROM DBSYNCSTORAGE) "
                       "FROM DBSYNCSTORAGE WHERE ID=?",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, version);
    std::pair<std::string, std::string> result{"none", "none"};
    if (sqlite3_step(st) == SQLITE_ROW) {
      result = {reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1))};
      if (rows) *rows = sqlite3_column_int(st, 2);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
  }
  test::TTempFolder dir{"dbsync-sqlite"};
  std::string file = dir.File("refs_sync.SQLite");
};

TEST_F(DBSyncSQLiteStorageTest, AMoveBetweenStoragesOfOneFileIsOneRow) {
  auto incoming = CreateSQLiteStorage("refs", file, "incoming", "%.19d.dat", true);
  auto bad = CreateSQLiteStorage("refs", file, "bad", "%.19d.dat", false);
  TStringStream in("bytes");
  incoming->PutFile(in, 5);
  EXPECT_EQ(Flags(5), std::make_pair(std::string("1"), std::string("null")));
  bad->MoveFrom(*incoming, 5);
  int rows = 0;
  EXPECT_EQ(Flags(5, &rows), std::make_pair(std::string("0"), std::string("1")));
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(bad->IsEqual(*incoming, 5));
  EXPECT_TRUE(bad->GetDirInfos().empty());  // not grouped
  incoming->CopyFrom(*bad, 5);
  bad->DeleteFile(5);
  EXPECT_EQ(Flags(5), std::make_pair(std::string("1"), std::string("0")));  // incoming still holds it
  incoming->DeleteFile(5);
  EXPECT_EQ(Flags(5).first, "none");
  // A row a put replaced has no value in the other columns and still goes.
  TStringStream again("again");
  incoming->PutFile(again, 6);
  incoming->DeleteUpTo(6);
  EXPECT_EQ(Flags(6).first, "none");
}

TEST_F(DBSyncSQLiteStorageTest, RefusesStreamsAbove2GiBAndBadColumns) {
  auto incoming = CreateSQLiteStorage("refs", file, "incoming", "%.19d.dat", true);
  TFakeStream huge(std::int64_t(INT32_MAX) + 1, INT64_MAX);
  EXPECT_THROW(incoming->PutFile(huge, 1), EDBSyncSQLiteError);
  EXPECT_FALSE(incoming->FileExists(1));
  for (const char* column : {"in coming", "x;DROP TABLE DBSYNCSTORAGE", "", "FILLING", "1st"})
    EXPECT_THROW(CreateSQLiteStorage("refs", file, column, "%.19d.dat", true), EDBSyncSQLiteError) << column;
}

TEST_F(DBSyncSQLiteStorageTest, RunsInWALUnlessTheFastPragmasAreAskedFor) {
  // WAL is kept in the file; the fast setting's memory journal is not.
  const std::pair<bool, const char*> cases[] = {{false, "wal"}, {true, "delete"}};
  ScopeExit restore([] { SetDBSyncStorageFastPragmas(false); });
  for (auto [fast, mode] : cases) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(file);
    SetDBSyncStorageFastPragmas(fast);
    {
      auto s = CreateSQLiteStorage("refs", file, "incoming", "%.19d.dat", true);
      TStringStream in("x");
      s->PutFile(in, 1);
    }
    SetDBSyncStorageFastPragmas(false);
    ReleaseDBSyncStorageDatabases();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), mode);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

class DBSyncStoragesTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseDBSyncStorageDatabases(); }
  IDBSyncConfPtr Conf(const std::string& iniText, std::uint8_t sides = dbsInput) {
    test::WriteFile(dir.File("m.ini"), iniText);
    TMemIniFile ini(dir.File("m.ini"));
    return ReadDBSyncConf(dir.Path() + "/", ini, sides, "st1", "srv");
  }
  test::TTempFolder dir{"dbsync-factory"};
};

TEST_F(DBSyncStoragesTest, FactoryChoosesFoldersOrOneSQLiteFile) {
  {
    auto conf = Conf("[DBSync]\nJournalInDB=1\n");
    EXPECT_EQ(DBSyncStorageFileName("refs", *conf), dir.Path() + "/DBSync/refs_sync.SQLite");
    auto s = CreateDBSyncStorages("refs", *conf);
    EXPECT_EQ(s->GetIncomingJournals()->GetExternalFileName(42), "refs.DBSYNCSTORAGE[42]");
    EXPECT_EQ(s->GetBadJournals()->GetExternalFileName(1), "refs.DBSYNCSTORAGE[1]");
    EXPECT_EQ(s->GetIncomingBackups()->GetExternalFileName(3),
              dir.Path() + "/DBSync/incoming/refs/Backups/0000000000000000003.dat");
    EXPECT_EQ(s->GetOutgoingJournals(), nullptr);
    EXPECT_EQ(s->GetFilter(), nullptr);
    TStringStream in("j");
    s->GetIncomingJournals()->PutFile(in, 9);
    s->ClearAll();
    EXPECT_FALSE(s->GetIncomingJournals()->FileExists(9));
  }
  ReleaseDBSyncStorageDatabases();
  {
    // RemoveProcessed off and no output: no file name, so folders.
    auto conf = Conf("[DBSync]\nJournalInDB=1\nRemoveProcessed=0\n");
    EXPECT_EQ(DBSyncStorageFileName("refs", *conf), "");
    auto s = CreateDBSyncStorages("refs", *conf);
    EXPECT_EQ(s->GetIncomingJournals()->GetExternalFileName(1234567),
              dir.Path() + "/DBSync/incoming/refs/Journal/0000000000001234/0000000000001234567.dat");
    EXPECT_EQ(s->GetBadJournalArchive()->GetExternalFileName(2),
              dir.Path() + "/DBSync/incoming/refs/BadJournalArchive/0000000000000000002.dat");
  }
  {
    auto conf = Conf("[DBSync]\n", dbsInput | dbsOutput);
    auto s = CreateDBSyncStorages("refs", *conf);
    EXPECT_EQ(s->GetFilter()->GetExternalFileName(0), dir.Path() + "/DBSync/outgoing/refs/filter.dat");
    EXPECT_EQ(s->GetOutgoingBackups()->GetExternalFileName(5),
              dir.Path() + "/DBSync/outgoing/refs/Backups/0000000000000000005.dat");
    EXPECT_THROW(s->GetFilter()->GetExternalFileName(1), EAssertionFailed);
    EXPECT_THROW(s->GetFilter()->LastTransactionVersionInFileNames(), EDBSyncFilesError);
    TStringStream in("filter");
    s->GetFilter()->PutFile(in, 0);
    EXPECT_EQ(s->GetFilter()->CreateFileList(5, 6).size(), 1u);  // fixed names ignore the range
    s->ClearAll();
    EXPECT_FALSE(s->GetFilter()->FileExists(0));
  }
}

}  // namespace
}  // namespace vq
