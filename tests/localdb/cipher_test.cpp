#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/sqlitelib.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

using test::LocalDbTest;

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void FlipByte(const std::string& path, std::streamoff offset) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekg(offset);
  char c = 0;
  f.get(c);
  f.seekp(offset);
  f.put(static_cast<char>(c ^ 0x20));
}

// Installed as SQLite's default file layer for a scope: keeps an image of the
// bytes written to every file (temporary files included, which are unlinked
// while open), so a test can search all of them.
class WriteRecorder {
 public:
  WriteRecorder() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "vq-test-recorder";
    vfs_.pNext = nullptr;
    vfs_.xOpen = &Open;
    self_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~WriteRecorder() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
    self_ = nullptr;
  }

  // Every file's image, with whether it was opened as a temporary file.
  struct Image {
    bool temporary = false;
    std::string bytes;
  };
  std::vector<Image> Images() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<Image> all = closed_;
    for (auto& [file, open] : open_) all.push_back(open.image);
    return all;
  }

 private:
  struct OpenFile {
    const sqlite3_io_methods* real;
    sqlite3_io_methods methods;
    Image image;
  };

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    int rc = self_->base_->xOpen(self_->base_, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods) return rc;
    std::lock_guard<std::mutex> g(self_->lock_);
    OpenFile& of = self_->open_[file];
    of.real = file->pMethods;
    of.methods = *file->pMethods;
    of.methods.xWrite = &Write;
    of.methods.xClose = &Close;
    of.image = {};
    of.image.temporary = (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                                   SQLITE_OPEN_TRANSIENT_DB)) != 0;
    file->pMethods = &of.methods;
    return rc;
  }
  static const sqlite3_io_methods* Real(sqlite3_file* file) {
    std::lock_guard<std::mutex> g(self_->lock_);
    return self_->open_.at(file).real;
  }
  static int Write(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
    {
      std::lock_guard<std::mutex> g(self_->lock_);
      std::string& bytes = self_->open_.at(file).image.bytes;
      if (bytes.size() < static_cast<size_t>(offset + amount)) bytes.resize(static_cast<size_t>(offset + amount));
      std::memcpy(bytes.data() + offset, in, static_cast<size_t>(amount));
    }
    return Real(file)->xWrite(file, in, amount, offset);
  }
  static int Close(sqlite3_file* file) {
    const sqlite3_io_methods* real = Real(file);
    {
      std::lock_guard<std::mutex> g(self_->lock_);
      auto it = self_->open_.find(file);
      self_->closed_.push_back(std::move(it->second.image));
      self_->open_.erase(it);
    }
    file->pMethods = real;
    return real->xClose(file);
  }

  static inline WriteRecorder* self_ = nullptr;
  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
  std::mutex lock_;
  std::map<sqlite3_file*, OpenFile> open_;
  std::vector<Image> closed_;
};

class CipherTest : public LocalDbTest {
 protected:
  const TVQDBIntf& enc = TvqdbSQLiteENC::Class();
  static constexpr const char* kSecret = "TOPSECRET-4711";

  // A keyed database with one table of rows that carry the secret text.
  std::string MakeKeyed(const std::string& name, const std::string& key, int rows = 200) {
    std::string file = Path(name);
    enc.createVQDataBase(file, key);
    enc.OpenDBAlias(file, key, "mk");
    enc.executeCommand("mk", "CREATE TABLE T (ID INT32, TXT CHARACTER(40))", {});
    TTransactionScope tr(enc.getTransactionManager("mk"), "fill");
    for (int i = 0; i < rows; ++i) enc.executeCommand("mk", "INSERT INTO T VALUES (?, ?)", {i, kSecret});
    tr.Commit();
    enc.CloseDBAlias("mk");
    return file;
  }

  // The message of the open's failure, empty when it opened.
  // Each try under its own alias: an alias keeps the configuration (and key)
  // it was first opened with.
  std::string OpenFailure(const TVQDBIntf& drv, const std::string& file, const std::string& key) {
    std::string alias = "try" + std::to_string(++tries_);
    try {
      drv.OpenDBAlias(file, key, alias);
    } catch (const EVQDBIntfCannotOpenDbFile& e) {
      drv.CloseDBAlias(alias);
      return e.Message();
    }
    drv.CloseDBAlias(alias);
    return "";
  }
  int tries_ = 0;
};

TEST_F(CipherTest, KeyedFileKeepsItsSignatureAndNoPlainText) {
  std::string file = MakeKeyed("k.db", "right key");
  EXPECT_EQ(TVQDBIntf::findVQDBFormat(file), &TvqdbSQLiteENC::Class());
  std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.compare(0, 16, std::string("SQLeet format 3\0", 16)), 0);
  EXPECT_EQ(bytes.find(kSecret), std::string::npos);
  EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
  EXPECT_EQ(bytes.find("CREATE TABLE"), std::string::npos);

  enc.OpenDBAlias(file, "right key", "k");
  auto st = enc.executeQueryToStorage("k", "SELECT COUNT(*), MIN(TXT) FROM T", {});
  EXPECT_EQ(test::AsInt(st->Row(0)[0]), 200);
  EXPECT_EQ(VarRecText(st->Row(0)[1]), kSecret);
  EXPECT_EQ(enc.checkVQDataBase(MakeDatabaseConfig(file, "right key", "", 0), "check"), 0);
  enc.CloseDBAlias("k");
}

TEST_F(CipherTest, WriteAheadLogIsEnciphered) {
  std::string file = MakeKeyed("w.db", "key", 1);
  enc.OpenDBAlias(file, "key", "w");
  enc.executeCommand("w", "INSERT INTO T VALUES (?, ?)", {7, "WALSECRET-0815"});
  std::string wal = ReadBytes(file + "-wal");
  EXPECT_GT(wal.size(), 4096u) << "the insert is in the log, not yet in the file";
  EXPECT_EQ(wal.find("WALSECRET"), std::string::npos);
  enc.CloseDBAlias("w");
  enc.OpenDBAlias(file, "key", "w");
  EXPECT_EQ(VarRecText(enc.executeQueryToStorage("w", "SELECT TXT FROM T WHERE ID = 7", {})->Row(0)[0]),
            "WALSECRET-0815");
  enc.CloseDBAlias("w");
}

TEST_F(CipherTest, WrongOrMissingKeyIsRefused) {
  std::string file = MakeKeyed("p.db", "right key");
  struct Case {
    const TVQDBIntf* driver;
    const char* key;
    const char* message;
  } cases[] = {
      {&enc, "wrong key", "Invalid database password"},
      {&enc, "right ke", "Invalid database password"},
      {&TvqdbSQLiteCMN::Class(), "", "file is not a database"},
  };
  for (const auto& c : cases) {
    std::string failure = OpenFailure(*c.driver, file, c.key);
    EXPECT_NE(failure.find(c.message), std::string::npos) << c.key << ": " << failure;
  }
  // The binding itself reports the wrong key as SQLite's "not a database".
  TSQLite3Database db("wrong key");
  try {
    db.Open(file);
    ADD_FAILURE() << "opened with a wrong key";
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), "Invalid database password");
  }
  EXPECT_EQ(db.Handle(), nullptr);
  // A plain database is no keyed one.
  TvqdbSQLiteCMN::Class().createVQDataBase(Path("plain.db"), "");
  EXPECT_EQ(OpenFailure(enc, Path("plain.db"), "key"), "Invalid database password");
  EXPECT_EQ(OpenFailure(enc, file, "right key"), "");
}

TEST_F(CipherTest, TamperedPagesAreDetected) {
  std::string file = MakeKeyed("t.db", "key", 2000);
  std::string before = ReadBytes(file);
  // Head, page 1, then the table's pages; 4096 is the page size SQLite picks here.
  const std::streamoff head = 4096, page = 4096;
  FlipByte(file, head + 3 * page + 700);
  enc.OpenDBAlias(file, "key", "t");
  try {
    enc.executeQueryToStorage("t", "SELECT SUM(LENGTH(TXT)) FROM T", {});
    ADD_FAILURE() << "a tampered page was read";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("disk I/O error"), std::string::npos) << e.Message();
  }
  enc.CloseDBAlias("t");
  // Page 1 no longer authenticates: nothing of the file can be read.
  { std::ofstream(file, std::ios::binary) << before; }
  FlipByte(file, head + 50);
  EXPECT_NE(OpenFailure(enc, file, "key"), "");
  // The head's fields are covered by the key check.
  { std::ofstream(file, std::ios::binary) << before; }
  FlipByte(file, 33);
  EXPECT_EQ(OpenFailure(enc, file, "key"), "Invalid database password");
}

TEST_F(CipherTest, BackupOfAKeyedDatabaseIsKeyed) {
  std::string file = MakeKeyed("b.db", "key", 500);
  enc.OpenDBAlias(file, "key", "b");
  std::string target = Path("b-copy.db");
  enc.backupDataBase("b", target);
  enc.CloseDBAlias("b");
  EXPECT_EQ(TVQDBIntf::findVQDBFormat(target), &TvqdbSQLiteENC::Class());
  EXPECT_EQ(ReadBytes(target).find(kSecret), std::string::npos);
  EXPECT_EQ(OpenFailure(enc, target, "other"), "Invalid database password");
  enc.OpenDBAlias(target, "key", "copy");
  EXPECT_EQ(test::AsInt(enc.executeQueryToStorage("copy", "SELECT COUNT(*) FROM T", {})->Row(0)[0]), 500);
  enc.CloseDBAlias("copy");
}

TEST_F(CipherTest, KilledWriterLeavesAKeyedDatabaseWhole) {
  std::string file = MakeKeyed("c.db", "key", 1);
  constexpr int kRows = 50000;
  ASSERT_TRUE(test::KillChildWhenReady([&](int ready) {
    enc.OpenDBAlias(file, "key", "child");
    auto tm = enc.getTransactionManager("child");
    tm->StartTransaction(true, "bulk");
    for (int i = 0; i < kRows; ++i) enc.executeCommand("child", "INSERT INTO T VALUES (?, ?)", {1000 + i, kSecret});
    test::SignalReady(ready);
    tm->Commit();
  }));
  EXPECT_EQ(enc.checkVQDataBase(MakeDatabaseConfig(file, "key", "", 0), "after"), 0);
  enc.OpenDBAlias(file, "key", "after");
  std::int64_t rows = test::AsInt(enc.executeQueryToStorage("after", "SELECT COUNT(*) FROM T", {})->Row(0)[0]);
  EXPECT_TRUE(rows == 1 || rows == 1 + kRows) << rows;
  enc.CloseDBAlias("after");
}

// Sorting, indexing and temporary tables of a keyed database spill to
// temporary files once the page cache is small: none of the bytes any file
// receives may hold the rows' text.
TEST_F(CipherTest, NoFileTheProcessWritesHoldsTheKeyedText) {
  constexpr const char* kMarker = "MARKER-QX7-PLAIN";
  WriteRecorder recorder;
  std::string file = Path("t.db");
  enc.createVQDataBase(file, "key");
  enc.OpenDBAlias(file, "key", "t");
  enc.executeCommand("t", "PRAGMA cache_size=8", {});
  enc.executeCommand("t", "PRAGMA temp_store=FILE", {});
  enc.executeCommand("t", "PRAGMA temp.cache_size=8", {});
  enc.executeCommand("t", "CREATE TABLE T (ID INT32, TXT CHARACTER(200))", {});
  {
    TTransactionScope tr(enc.getTransactionManager("t"), "fill");
    // About 3 MB of rows: more than a sort keeps in memory.
    for (int i = 0; i < 12000; ++i)
      enc.executeCommand("t", "INSERT INTO T VALUES (?, ?)",
                         {i, std::string(kMarker) + std::to_string(i * 7919 % 12000) + std::string(220, 'y')});
    tr.Commit();
  }
  auto sorted = enc.executeQueryToStorage("t", "SELECT TXT FROM T ORDER BY TXT DESC", {});
  EXPECT_EQ(VarRecText(sorted->Row(0)[0]).substr(0, 17), std::string(kMarker) + "9");
  enc.executeCommand("t", "CREATE INDEX TXT_I ON T (TXT)", {});
  enc.executeCommand("t", "CREATE TEMP TABLE C AS SELECT * FROM T ORDER BY ID DESC", {});
  {
    TTransactionScope tr(enc.getTransactionManager("t"), "update");
    enc.executeCommand("t", "UPDATE T SET TXT = TXT || 'z' WHERE ID % 2 = 0", {});
    tr.Commit();
  }
  enc.CloseDBAlias("t");

  size_t temporaryBytes = 0;
  for (const auto& image : recorder.Images()) {
    if (image.temporary) temporaryBytes += image.bytes.size();
    EXPECT_EQ(image.bytes.find(kMarker), std::string::npos)
        << (image.temporary ? "temporary" : "database") << " file of " << image.bytes.size() << " bytes";
  }
  EXPECT_GT(temporaryBytes, 100000u) << "the statements did not spill to temporary files";
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The pragma-keyed kind: its own signature and key, never the configuration's
// password, and texts kept as 8-bit text in the system code page.
class PragmaKeyedTest : public CipherTest {
 protected:
  const TvqdbSQLiteOvalis& vq7 = TvqdbSQLiteOvalis::Class();
  void TearDown() override {
    SetVq7DatabaseKey("");
    CipherTest::TearDown();
  }
  // A database of the kind with one table, open under alias.
  std::string Make(const std::string& name, const std::string& alias) {
    std::string file = Path(name);
    vq7.createVQDataBase(file, "a password the kind does not use");
    vq7.OpenDBAlias(file, "", alias);
    vq7.executeCommand(alias, "CREATE TABLE T (ID INT32, TXT CHARACTER(40))", {});
    return file;
  }
};

TEST_F(PragmaKeyedTest, FileCarriesItsSignatureAndOpensOnlyWithItsKey) {
  std::string file = Make("v.db", "v");
  vq7.executeCommand("v", "INSERT INTO T VALUES (?, ?)", {1, kSecret});
  vq7.CloseDBAlias("v");
  std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.compare(0, 5, std::string("7DB3\0", 5)), 0);
  EXPECT_EQ(bytes.find(kSecret), std::string::npos);
  EXPECT_EQ(TVQDBIntf::findVQDBFormat(file), &vq7);
  EXPECT_EQ(OpenFailure(vq7, file, "any password"), "");
  EXPECT_NE(OpenFailure(TvqdbSQLiteCMN::Class(), file, ""), "");
  EXPECT_NE(OpenFailure(enc, file, "2f8e6a4c0b9d1e7f3a5c8b2e6d0f4a9c"), "") << "no other kind reads it";
  EXPECT_EQ(vq7.checkVQDataBase(MakeDatabaseConfig(file, "", "", 0), "check"), 0);
  SetVq7DatabaseKey("another key");
  EXPECT_NE(OpenFailure(vq7, file, ""), "");
  // Its own open failures are raised, not counted as the plain kind's 1000.
  EXPECT_ANY_THROW(vq7.checkVQDataBase(MakeDatabaseConfig(file, "", "", 0), "check"));
  SetVq7DatabaseKey("");

  EXPECT_TRUE(vq7.isDriverKindOf(&TvqdbSQLite::Class()));
  EXPECT_FALSE(vq7.isDriverKindOf(&TvqdbSQLiteCMN::Class()));
}

TEST_F(PragmaKeyedTest, TextsAreStoredInTheSystemCodePageAndReadBackEqual) {
  Make("c.db", "c");
  const std::string borscht = "Борщ";  // 4 letters: 4 bytes in code page 1251, 8 in UTF-8
  vq7.executeCommand("c", "INSERT INTO T VALUES (?, ?)", {1, borscht});
  const TdbParam lean[] = {TdbParam::Integer(2), TdbParam::Text("Щи")};
  vq7.executeBoundCommand("c", "INSERT INTO T VALUES (?, ?)", lean, false);
  auto rows = vq7.executeQuery("c", "SELECT ID, TXT, LENGTH(CAST(TXT AS BLOB)) AS BYTES FROM T ORDER BY ID", {});
  ASSERT_EQ(rows->RecordCount(), 2);
  rows->First();
  EXPECT_EQ(rows->FieldByName("TXT").AsString(), borscht);
  EXPECT_EQ(rows->FieldByName("BYTES").AsString(), "4");
  rows->Next();
  EXPECT_EQ(rows->FieldByName("TXT").AsString(), "Щи");
  EXPECT_EQ(rows->FieldByName("BYTES").AsString(), "2");
  auto found = vq7.executeQuery("c", "SELECT ID FROM T WHERE TXT = ?", {borscht});
  EXPECT_EQ(found->RecordCount(), 1);
  // The kind keeps no row store: queries answer data sets.
  EXPECT_EQ(vq7.executeQueryToStorage("c", "SELECT * FROM T", {}), nullptr);
  // A nil parameter of a statement run again binds NULL, not the last run's value.
  vq7.executeCommand("c", "INSERT INTO T VALUES (?, ?)", {3, "kept?"});
  vq7.executeCommand("c", "INSERT INTO T VALUES (?, ?)", {4, nullptr});
  auto nil = vq7.executeQuery("c", "SELECT TXT FROM T WHERE ID = 4", {});
  nil->First();
  EXPECT_TRUE(nil->Fields(0).IsNull());
  vq7.CloseDBAlias("c");
}

TEST_F(PragmaKeyedTest, BackupIsKeyedWithTheKindsKey) {
  Make("b.db", "b");
  vq7.executeCommand("b", "INSERT INTO T VALUES (?, ?)", {1, kSecret});
  std::string target = Path("b-copy.db");
  vq7.backupDataBase("b", target);
  vq7.CloseDBAlias("b");
  EXPECT_EQ(TVQDBIntf::findVQDBFormat(target), &vq7);
  EXPECT_EQ(ReadBytes(target).find(kSecret), std::string::npos);
  vq7.OpenDBAlias(target, "", "copy");
  auto rows = vq7.executeQuery("copy", "SELECT TXT FROM T", {});
  ASSERT_EQ(rows->RecordCount(), 1);
  rows->First();
  EXPECT_EQ(rows->Fields(0).AsString(), kSecret);
  vq7.CloseDBAlias("copy");
}

}  // namespace
}  // namespace vq::test
