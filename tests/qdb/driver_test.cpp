#include "localdb/qdb/vqdatabaseqdb.h"

#include <gtest/gtest.h>

#include <fstream>

#include "localdb/base/dataset.h"
#include "localdb/qdb/qdb.h"
#include "qdbtest.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

const TvqdbQDB& Drv() { return TvqdbQDB::Class(); }

std::string AssertText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EAssertionFailed& e) {
    const std::string m = e.what();
    return m.substr(0, m.find(" ("));
  }
  return {};
}

class QdbDriver : public ::testing::Test {
 protected:
  // Creates the file through a creation request, as the system does.
  void CreateThroughDriver(const std::string& description) {
    Drv().createVQDataBase(file_, "key");
    Drv().openVQDataBase("create", MakeDatabaseConfig(file_, "key", "", 0));
    EXPECT_EQ(Drv().executeQuery("create", description, {}), nullptr);
    EXPECT_TRUE(Drv().freeVQDataBase("create"));
  }
  TTempFolder dir_{"qdb"};
  std::string file_ = dir_.File("refs.qdb");
};

TEST_F(QdbDriver, IsFirstInTheFormatRegistryAndKnowsItsFiles) {
  RegisterQdbDriver();
  EXPECT_EQ(TVQDBIntf::registeredFormats().front().first, "qdb");
  std::ofstream(dir_.File("four"), std::ios::binary).write("\x69\xC3\x52\xAF", 4);
  std::ofstream(dir_.File("five"), std::ios::binary).write("\x69\xC3\x52\xAF\x00", 5);
  EXPECT_FALSE(Drv().isVQDBFormat(dir_.File("four"))) << "exactly 4 bytes is too short";
  EXPECT_TRUE(Drv().isVQDBFormat(dir_.File("five")));
  EXPECT_FALSE(Drv().isVQDBFormat(dir_.File("missing")));
  CreateItems(file_);
  EXPECT_EQ(TVQDBIntf::findVQDBFormat(file_), &Drv());
}

TEST_F(QdbDriver, CreationRequestUsesTheRegisteredFileAndPassword) {
  CreateThroughDriver(";comment\nelsewhere.qdb, other\nMENUITEMS, 1, 4096\n1, SIFR, L, 4\n2, NAME, FTSTRING, 40\n");
  TODatabase db;
  ASSERT_EQ(OpenDb(db, file_, "key"), qdbOk);
  ASSERT_EQ(db.TableCount(), 1);
  TQdbFieldInfo f;
  db.FieldInfo(0, 0, f);
  EXPECT_EQ(f.Type, qftLongint);
  EXPECT_FALSE(std::ifstream(dir_.File("elsewhere.qdb")).good());
}

TEST_F(QdbDriver, Refusals) {
  Drv().createVQDataBase(file_, "p");
  EXPECT_EQ(AssertText([&] { Drv().openVQDataBase("x", MakeDatabaseConfig(file_, "other", "", 0)); }),
            "TvqdbQDB.openVQDataBase: password mistmatchs");
  Drv().openVQDataBase("x", MakeDatabaseConfig(file_, "p", "", 0));
  EXPECT_THROW(Drv().executeQuery("x", "T, 0, 512\n1, A, L\n", {}), Exception) << "an unrecognised line raises";
  Drv().freeVQDataBase("x");
  CreateItems(file_);
  Drv().openVQDataBase("plain", MakeDatabaseConfig(file_, "pw", "", 0));
  EXPECT_EQ(AssertText([&] { Drv().executeQuery("plain", "T, 0, 512", {}); }),
            "TvqdbQDB.executeQuery: allows only create requests");
  TDataSet other;
  TStringList names;
  EXPECT_EQ(AssertText([&] { Drv().getTableIndex("plain", other, names); }),
            "TvqdbQDB.getTableIndex: invalid dataset type");
  auto vm = Drv().getVersionManager("plain");
  EXPECT_EQ(AssertText([&] { vm->ReadDataVersion("x"); }), "Not implemented; use SQLite databases");
  EXPECT_TRUE(Drv().freeVQDataBase("plain"));
  EXPECT_FALSE(Drv().freeVQDataBase("plain"));
}

TEST_F(QdbDriver, DataSetsIndexesAndKeys) {
  CreateItems(file_);
  {
    TODatabase db;
    ASSERT_EQ(OpenDb(db, file_), qdbOk);
    TOTable* t;
    ASSERT_EQ(db.GetTable(0, t), qdbOk);
    for (int k : {30, 10, 20}) ASSERT_EQ(InsertItem(*t, k, k + 1, "n" + std::to_string(k)), qdbOk);
    ASSERT_EQ(t->BeginEdit(1, false), qdbOk);
    ASSERT_EQ(t->SetBlobSize(4, 3), qdbOk);
    ASSERT_EQ(t->WriteBlob(4, 0, "pic", 3), qdbOk);
    int pos;
    ASSERT_EQ(t->Post(pos), qdbOk);
  }
  Drv().openVQDataBase("refs", MakeDatabaseConfig(file_, "pw", "", 0));
  TStringList tables;
  Drv().findTablesList("refs", "", tables);
  ASSERT_EQ(tables.Count(), 1);
  EXPECT_EQ(tables[0], "ITEMS");
  auto ds = Drv().getDataSet("refs", "items");
  ASSERT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->FieldByName("NAME").Size(), 20) << "a string of QDB size 21 is a field of 20";
  EXPECT_EQ(ds->FieldByName("KEY").AsInteger(), 10);
  EXPECT_EQ(ds->FieldByName("NAME").AsString(), "n10");
  EXPECT_EQ(ds->FieldByName("PIC").AsString(), "");
  ds->Next();
  EXPECT_EQ(ds->FieldByName("PIC").AsString(), "pic");
  EXPECT_EQ(ds->FieldByName("PIC").DataType(), TFieldType::ftBlob);
  ds->First();
  TStringList keys;
  Drv().getTableIndex("refs", *ds, keys);
  ASSERT_EQ(keys.Count(), 1);
  EXPECT_EQ(keys[0], "KEY");
  EXPECT_TRUE(Drv().findKey("refs", *ds, {TVarRec(30)}));
  EXPECT_EQ(ds->FieldByName("VAL").AsInteger(), 31);
  EXPECT_FALSE(Drv().findKey("refs", *ds, {TVarRec(25)}));
  EXPECT_EQ(ds->FieldByName("KEY").AsInteger(), 30) << "a missing key lands on the next greater record";
  Drv().freeVQDataBase("refs");
}

TEST_F(QdbDriver, VersionTable) {
  CreateThroughDriver("Version, 0, 512\n1, QDBName, S, 40\n2, NUMBER, L, 4\n3, MINCOMPATIBLE, L, 4\n");
  Drv().openVQDataBase("v", MakeDatabaseConfig(file_, "key", "", 0));
  auto vm = Drv().getVersionManager("v");
  std::int32_t n = 0, m = 0;
  vm->GetStructureVersion("refs", n, m);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(m, 0);
  vm->SetStructureVersion("refs", 7, 5);
  vm->SetStructureVersion("other", 9, 1);
  vm->SetStructureVersion("REFS", 8, 6);
  vm->GetStructureVersion("Refs", n, m);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(m, 6);
  vm->GetStructureVersion("missing", n, m);
  EXPECT_EQ(n, -1);
  Drv().freeVQDataBase("v");
}

}  // namespace
}  // namespace vq::test
