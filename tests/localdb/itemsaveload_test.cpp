// The SQL save and load of reference items: update-then-insert, reload,
// deletion marks, duplicates, ident ranges, generators, versions and blobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "localdb/base/dbtrans.h"
#include "localdb/base/localdatas.h"
#include "localdb/refsql/sqlcolrw.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sealedtext.h"
#include "localdb/sqlite/sqlitedrv_p.h"
#include "refs/items/specialitems.h"
#include "refs/sync/netsecrets.h"
#include "rtl/scopeguard.h"
#include "sqlpersist_fixture.h"

namespace vq::test {
namespace {

void Fill(TSqlTestItem* item, int seed) {
  item->Code = seed;
  item->Big = 5000000000LL + seed;
  item->Price = TMoney(123456 + seed);
  item->Title = "Title " + std::to_string(seed);
  item->Short = TSqlTestShort("S" + std::to_string(seed));
  item->Wide = TSqlTestWide("Wide \xD0\x96 " + std::to_string(seed));
  item->When = 45000.5 + seed / 8.0;
  item->Rate = 0.25 * seed;
  item->Kind = stkDrink;
  item->Kinds = TSqlTestKinds{stkDish, stkOther};
  item->Names->SetText("a\nb" + std::to_string(seed));
}

TEST_F(SqlPersistTest, SaveInsertsThenUpdatesAndReloadGivesEqualItems) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  TSqlTestItem* item = c->Add(7);
  Fill(item, 7);
  intf_->saveItem(item);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 1);
  item->Title = "changed";
  item->Code = 99;
  intf_->saveItem(item);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 1);
  EXPECT_EQ(Scalar("SELECT CODE FROM SQLTESTITEMS WHERE SIFR = 7"), 99);
  // Each save counts the table's data version up.
  EXPECT_EQ(Scalar("SELECT TABLEVERS FROM UPDATEVERSIONS WHERE TABLENAME = 'SQLTESTITEMS'"), 2);

  // A second collection object reads what the first saved.
  TSqlTestCollection* other = new TSqlTestCollection();
  other->KeepUntilDeleted();
  other->SetIdentRange(0, 0);
  other->Storage().BindItemSaveLoad(IPtr<IInterface>(intf_.Get()));
  ASSERT_TRUE(intf_->loadCollection(other, nullptr));
  ExpectSameItems(item, other->Item(7));
  delete other;

  // reloadItem puts back what the store holds.
  item->Title = "unsaved";
  intf_->reloadItem(item);
  EXPECT_EQ(item->Title, "changed");
}

// An item's secrets (as the secrets hook names them) are stored sealed with
// the local database key: the file holds no byte of them, a load reads them
// plain, and a row an older program wrote in plain text still loads.
TEST_F(SqlPersistTest, SecretsAreStoredSealedAndOlderPlainRowsStillLoad) {
  SetItemSecretsHooks(
      [](TReferentItem* item, std::vector<std::string>& secrets) {
        if (item->GetIdent() == 7) secrets.push_back(static_cast<TSqlTestItem*>(item)->Title);
      },
      nullptr);
  ScopeExit reset([] { SetItemSecretsHooks(nullptr, nullptr); });
  OpenDatabase(false);
  TSqlTestCollection* c = NewCollection();
  Fill(c->Add(7), 7);
  Fill(c->Add(8), 8);
  c->Item(7)->Title = "pin-7531-secret";
  c->Item(8)->Title = "plain-title-8";
  intf_->saveItem(c->Item(7));
  intf_->saveItem(c->Item(8));
  // The row an older program wrote.
  Driver().executeCommand(kRefAlias, "UPDATE SQLTESTITEMS SET CODE = 9, TITLE = 'old-plain-pin' WHERE SIFR = 8", {});
  TSqlTestCollection* other = new TSqlTestCollection();
  ScopeExit drop([other] { delete other; });
  other->KeepUntilDeleted();
  other->SetIdentRange(0, 0);
  other->Storage().BindItemSaveLoad(IPtr<IInterface>(intf_.Get()));
  ASSERT_TRUE(intf_->loadCollection(other, nullptr));
  ASSERT_NE(other->Item(7), nullptr);
  ASSERT_NE(other->Item(8), nullptr);
  EXPECT_EQ(other->Item(7)->Title, "pin-7531-secret");
  EXPECT_EQ(other->Item(7)->Code, 7) << "the item's other values are stored as they are";
  EXPECT_EQ(other->Item(8)->Title, "old-plain-pin");
  auto title = [&](int ident) {
    auto ds =
        Driver().executeQuery(kRefAlias, "SELECT TITLE FROM SQLTESTITEMS WHERE SIFR = " + std::to_string(ident), {});
    ds->First();
    return ds->Fields(0).AsString();
  };
  EXPECT_TRUE(IsSealedText(title(7))) << title(7);
  EXPECT_EQ(title(8), "old-plain-pin");
  // The database and its write-ahead log, as they stand after the commits.
  std::string bytes;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::ifstream in(entry.path(), std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(bytes.find("plain-title-8"), std::string::npos) << "the files are read as they are";
  EXPECT_EQ(bytes.find("pin-7531-secret"), std::string::npos);
}

TEST_F(SqlPersistTest, SaveOfIdentZeroDoesNothing) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  TSqlTestItem* item = c->Add(0);
  Fill(item, 1);
  intf_->saveItem(item);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 0);
}

TEST_F(SqlPersistTest, DeletedRowIsMarkedAndDroppedByTheNextLoadAndRevivedBySave) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  for (int id : {1, 2, 3}) {
    Fill(c->Add(id), id);
    intf_->saveItem(c->Item(id));
  }
  EXPECT_EQ(intf_->deleteItem(c->Item(2)), 1);
  EXPECT_EQ(Scalar("SELECT DBSTATUS FROM SQLTESTITEMS WHERE SIFR = 2"), -1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 3);  // only marked
  ASSERT_TRUE(intf_->loadCollection(c, nullptr));
  EXPECT_EQ(c->Item(2), nullptr);
  EXPECT_NE(c->Item(1), nullptr);
  // A row with DBSTATUS NULL is live.
  Driver().executeCommand(kRefAlias, "UPDATE SQLTESTITEMS SET DBSTATUS = NULL WHERE SIFR = 3", {});
  ASSERT_TRUE(intf_->loadCollection(c, nullptr));
  EXPECT_NE(c->Item(3), nullptr);
  // Saving an item whose row was marked revives the row.
  TSqlTestItem* again = c->Add(2);
  Fill(again, 2);
  intf_->saveItem(again);
  EXPECT_EQ(Scalar("SELECT DBSTATUS FROM SQLTESTITEMS WHERE SIFR = 2"), 0);
}

TEST_F(SqlPersistTest, WithoutRecordStampsADeleteRemovesTheRow) {
  OpenDatabase(false);
  TSqlTestCollection* c = NewCollection();
  Fill(c->Add(4), 4);
  intf_->saveItem(c->Item(4));
  EXPECT_EQ(Scalar("SELECT RECSTAMP IS NULL FROM SQLTESTITEMS WHERE SIFR = 4"), 1);
  EXPECT_EQ(intf_->deleteItem(c->Item(4)), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 0);
  // The local data base keeps its versions in DATAVERSIONS.
  EXPECT_EQ(Scalar("SELECT VERSIONNO FROM DATAVERSIONS WHERE TABLENAME = 'SQLTESTITEMS'"), 1);
}

TEST_F(SqlPersistTest, RecordStampIsTheRunningDataTransaction) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  Fill(c->Add(5), 5);
  intf_->saveItem(c->Item(5));
  auto ds = Driver().executeQuery(kRefAlias, "SELECT RECSTAMP FROM SQLTESTITEMS WHERE SIFR = 5", {});
  ds->First();
  EXPECT_EQ(ds->Fields(0).AsString(), impl_->Link().GetActualTranGUID());
  EXPECT_EQ(ds->Fields(0).AsString().size(), 38u);
}

// A table keyed by a column of its own: rows may share SIFR (a number the
// rows of one group share) and never their key.
TEST_F(SqlPersistTest, ATableKeyedByItsOwnColumnLetsRowsShareSifr) {
  OpenDatabase();
  TSchemaTable t = TestTable();
  t.TableName = "SQLGROUPEDITEMS";
  t.KeyColumn = "IDENT";
  t.RefNo = 0;
  CreateSchema(Driver(), kRefAlias, {t}, "", 806050010);
  for (const char* row : {"INSERT INTO SQLGROUPEDITEMS (SIFR, IDENT) VALUES (2, 512)",
                          "INSERT INTO SQLGROUPEDITEMS (SIFR, IDENT) VALUES (2, 513)"})
    EXPECT_NO_THROW(Driver().executeCommand(kRefAlias, row, {})) << row;
  EXPECT_ANY_THROW(Driver().executeCommand(kRefAlias, "INSERT INTO SQLGROUPEDITEMS (SIFR, IDENT) VALUES (3, 513)", {}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLGROUPEDITEMS WHERE SIFR = 2"), 2);
  EXPECT_EQ(TableDDL(t).find("[SIFR] INT32 PRIMARY KEY"), std::string::npos);
  t.KeyColumn = "IDENT] INT32, [X";
  EXPECT_ANY_THROW(TableDDL(t)) << "a key name is a plain name";
}

TEST_F(SqlPersistTest, DuplicateRowIsLoggedAndIgnoredAndOutOfRangeIdentIsSkipped) {
  OpenDatabase();
  // A copy of the table without a key, so that two rows may share an ident.
  std::string ddl = TableDDL(TestTable());
  ddl.replace(ddl.find(" PRIMARY KEY"), 12, "");
  Driver().executeCommand(kRefAlias, "DROP TABLE SQLTESTITEMS", {});
  Driver().executeCommand(kRefAlias, ddl, {});
  Driver().executeCommand(kRefAlias, "INSERT INTO SQLTESTITEMS (SIFR, CODE) VALUES (11, 1)", {});
  Driver().executeCommand(kRefAlias, "INSERT INTO SQLTESTITEMS (SIFR, CODE) VALUES (11, 2)", {});
  Driver().executeCommand(kRefAlias, "INSERT INTO SQLTESTITEMS (SIFR, CODE) VALUES (25, 3)", {});
  Driver().executeCommand(kRefAlias, "INSERT INTO SQLTESTITEMS (SIFR, CODE) VALUES (0, 4)", {});
  auto fresh = std::make_unique<TSqlTestCollection>();
  fresh->SetName(kTestTable);
  TSqlTestCollection* c = fresh.release();
  c->SetIdentRange(10, 20);
  ASSERT_TRUE(intf_->loadCollection(c, nullptr));
  ASSERT_NE(c->Item(11), nullptr);
  EXPECT_EQ(c->Item(11)->Code, 1);  // the first row sets the item
  EXPECT_EQ(c->Item(25), nullptr);
  EXPECT_EQ(c->Item(0), nullptr);
  EXPECT_EQ(log_->Count("Item with id 11 already exists"), 1);
  EXPECT_EQ(log_->Count("Item ident 25 is not valid for collection SQLTESTITEMS, because it is not in range [10..20]"),
            1);
  // With no range every ident but 0 is taken.
  c->SetIdentRange(10, 0);
  ASSERT_TRUE(intf_->loadCollection(c, nullptr));
  EXPECT_NE(c->Item(25), nullptr);
}

TEST_F(SqlPersistTest, LoadedItemsTakeTheGUIDOfTheirRowOrTheEmptyOne) {
  OpenDatabase();
  Driver().executeCommand(kRefAlias,
                          "INSERT INTO SQLTESTITEMS (SIFR, CODE, GUIDSTRING) VALUES "
                          "(1, 1, '{0a1b2c3d-0000-4000-8000-00000000abcd}'), (2, 2, NULL)",
                          {});
  TSqlTestCollection* c = NewCollection();
  EXPECT_EQ(c->Item(1)->GetGUIDString(), "{0A1B2C3D-0000-4000-8000-00000000ABCD}");
  EXPECT_EQ(c->Item(2)->GetGUIDString(), "");
  // Without the column every item gets the empty GUID, a reloaded one too;
  // the load learns the table's columns anew, not from its earlier statements.
  Driver().executeCommand(kRefAlias, "ALTER TABLE SQLTESTITEMS DROP COLUMN GUIDSTRING", {});
  Driver().executeCommand(kRefAlias, "INSERT INTO SQLTESTITEMS (SIFR, CODE) VALUES (3, 3)", {});
  ASSERT_TRUE(intf_->loadCollection(c, nullptr));
  for (int32_t ident : {1, 2, 3}) EXPECT_EQ(c->Item(ident)->GetGUIDString(), "{00000000-0000-0000-0000-000000000000}");
}

// A store of values kept outside the row that only watches each item the
// load hands it.
class TWatchingStore : public TInterfacedObject, public IExtraPropsSaveLoad {
  VQ_OBJECT(TWatchingStore, TInterfacedObject)

 public:
  std::function<void(TReferentItem*)> OnLoad;
  void loadItemProps(const TdbLink&, TObject* target) override { ForEachTargetItem(target, OnLoad); }
  void saveItemProps(const TdbLink&, TObject*) override {}
  void describeTables(TReferentCollection*, const TExtraTablesVisitor&) override {}
  IPtr<IRefsChangeLogger> getChangeLogger() override { return nullptr; }
  void setChangeLogger(IPtr<IRefsChangeLogger>) override {}
};

VQ_BEGIN_CLASS(TWatchingStore)
VQ_IMPLEMENTS(IExtraPropsSaveLoad);
VQ_END_CLASS

// Whether another thread finds the alias's database taken.
bool DatabaseTakenElsewhere() {
  TSQLiteBaseInfoPtr info = FindBaseInfo(kRefAlias);
  bool taken = false;
  std::thread probe([&] {
    taken = !info->Lock.try_lock();
    if (!taken) info->Lock.unlock();
  });
  probe.join();
  return taken;
}

// A row that fails to load names its record and the collection in the log
// and the failure reaches the caller; the rows before it are loaded.
TEST_F(SqlPersistTest, ReadItemsByConditionNamesTheRecordThatFailed) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  for (int id : {1, 2}) {
    Fill(c->Add(id), id);
    intf_->saveItem(c->Item(id));
  }
  const ISQLItemPropsStorePtr previous = GetSQLItemPropsStore(kCustomPropsSlot);
  IPtr<TWatchingStore> store(new TWatchingStore());
  store->OnLoad = [](TReferentItem* item) {
    if (item->GetIdent() == 2) throw Exception("the extra values of item 2 cannot be read");
  };
  SetSQLItemPropsStore(kCustomPropsSlot, ISQLItemPropsStorePtr(store.Get()));
  ScopeExit restore([&] { SetSQLItemPropsStore(kCustomPropsSlot, previous); });

  Driver().executeCommand(kRefAlias, "UPDATE SQLTESTITEMS SET CODE = CODE + 70", {});
  EXPECT_THROW(intf_->readItemsByCondition(c, "SIFR > :SIFR", 0, std::vector<TVarRec>{TVarRec(0)}), Exception);
  EXPECT_EQ(c->Item(1)->Code, 71);
  EXPECT_EQ(log_->Count("TItemSaveLoadIntf.ReadItemFromDB from record 2/2 for SQLTESTITEMS"), 1);
}

TEST_F(SqlPersistTest, ALoadDueForATaskSwitchYieldsWithTheDatabaseFreeAndLoadsEveryRow) {
  OpenDatabase();
  constexpr int kRows = 250;
  Driver().executeCommand(kRefAlias,
                          "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 250) "
                          "INSERT INTO SQLTESTITEMS (SIFR, CODE, TITLE) SELECT I, I * 3, 'T' || I FROM N",
                          {});
  const ISQLItemPropsStorePtr previous = GetSQLItemPropsStore(kCustomPropsSlot);
  IPtr<TWatchingStore> store(new TWatchingStore());
  SetSQLItemPropsStore(kCustomPropsSlot, ISQLItemPropsStorePtr(store.Get()));
  ScopeExit restore([&] { SetSQLItemPropsStore(kCustomPropsSlot, previous); });

  int loads = 0;
  TSqlTestCollection* c = nullptr;
  // moveAt: the item at which the clock passes the task-switch interval (0: never).
  for (int moveAt : {0, 50}) {
    SCOPED_TRACE("clock moved at " + std::to_string(moveAt));
    int loaded = 0;
    std::map<int32_t, int64_t> sinceSwitch;
    std::map<int32_t, bool> taken;
    store->OnLoad = [&](TReferentItem* item) {
      ++loaded;
      // The item is complete, and the store may read the database meanwhile.
      const int32_t ident = item->GetIdent();
      EXPECT_EQ(static_cast<TSqlTestItem*>(item)->Code, ident * 3);
      EXPECT_EQ(Scalar("SELECT CODE FROM SQLTESTITEMS WHERE SIFR = ?", {ident}), ident * 3);
      if (ident == 50 || ident == 102) taken[ident] = DatabaseTakenElsewhere();
      if (ident == 101 || ident == 102) sinceSwitch[ident] = GetTimeFromSwitch();
      if (ident == moveAt) clock_.Advance(TaskSwitchInterval + 40);
    };
    // The second load refreshes the items the first one made.
    if (!c)
      c = NewCollection();
    else
      ASSERT_TRUE(intf_->loadCollection(c, nullptr));
    EXPECT_EQ(loaded, kRows);
    ASSERT_EQ(c->GetCount(), kRows);
    for (int i = 1; i <= kRows; ++i) {
      ASSERT_NE(c->Item(i), nullptr) << i;
      EXPECT_EQ(c->Item(i)->Code, i * 3);
      EXPECT_EQ(c->Item(i)->Title, "T" + std::to_string(i));
    }
    EXPECT_EQ(log_->Count("Query data loading 250 records"), ++loads);
    // Rows are made into items while the read holds the database.
    EXPECT_TRUE(taken[50]);
    if (moveAt) {
      // Due after item 50, the load switched after the hundredth row that
      // followed, and went on from rows it had read, with the database free.
      EXPECT_GE(sinceSwitch[101], TaskSwitchInterval);
      EXPECT_EQ(sinceSwitch[102], 0);
      EXPECT_FALSE(taken[102]);
    } else {
      EXPECT_TRUE(taken[102]);
    }
  }
}

TEST_F(SqlPersistTest, GeneratorsCountUpAndRollBack) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  int32_t v = 0;
  intf_->generateID(10001, v);
  EXPECT_EQ(v, 1);
  intf_->generateID(10001, v);
  EXPECT_EQ(v, 2);
  // The collection's own generator comes from REFTABLES.
  intf_->generateCollectionID(c, v);
  EXPECT_EQ(v, 1);
  intf_->generateCollectionID(c, v);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(Scalar("SELECT VALUE FROM GENERATORS WHERE SIFR = 10200"), 2);
  // An older value changes nothing; the last one handed out is taken back.
  EXPECT_EQ(intf_->RollbackGeneratorValue(10200, 1), 2);
  EXPECT_EQ(intf_->RollbackGeneratorValue(10200, 2), 1);
  EXPECT_EQ(Scalar("SELECT VALUE FROM GENERATORS WHERE SIFR = 10200"), 1);
  // Generator 1 is seeded; a missing generator below 10000 is a programming error.
  intf_->generateID(1, v);
  EXPECT_EQ(v, 1);
  EXPECT_THROW(intf_->generateID(42, v), EAssertionFailed);
  EXPECT_EQ(intf_->RollbackGeneratorValue(43, 1), 0);
  EXPECT_EQ(log_->Count("Record \"43\" is not found in table Generators"), 1);
}

TEST_F(SqlPersistTest, BlobsAreReadAndWrittenByNameAndJournalled) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  ASSERT_TRUE(c->GetBlobFields());
  int index = 0;
  EXPECT_TRUE(c->GetBlobFields()->Find("picture", index));
  TSqlTestItem* item = c->Add(3);
  Fill(item, 3);
  intf_->saveItem(item);
  EXPECT_EQ(intf_->getBlobSize(item, "PICTURE"), 0);  // NULL
  std::string bytes("\0\x01\xFF;]'\"x", 8);
  ASSERT_TRUE(intf_->storeBlob(item, "PICTURE", bytes));
  std::string read;
  ASSERT_TRUE(intf_->loadBlob(item, "PICTURE", read));
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(intf_->getBlobSize(item, "Picture"), 8);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DBSYNCINTBLOBS WHERE REFNO = :R AND IDENT = 3 AND BLOBNAME = 'PICTURE'",
                   {kTestRefNo}),
            1);
  // "BLST_" names are no columns: empty, successful, size 0.
  read = "x";
  EXPECT_TRUE(intf_->loadBlob(item, "BLST_ANY", read));
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(intf_->getBlobSize(item, "BLST_ANY"), 0);
  // An item without a row: -1, and a failed write changes nothing.
  TSqlTestItem* rowless = c->Add(9);
  EXPECT_EQ(intf_->getBlobSize(rowless, "PICTURE"), -1);
  const int64_t journal = Scalar("SELECT COUNT(*) FROM DBSYNCINTBLOBS");
  const int64_t version = Scalar("SELECT TABLEVERS FROM UPDATEVERSIONS WHERE TABLENAME = 'SQLTESTITEMS'");
  EXPECT_FALSE(intf_->storeBlob(rowless, "PICTURE", "zz"));
  EXPECT_EQ(log_->Count("Can not store Blob in collection SQLTESTITEMS"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DBSYNCINTBLOBS"), journal);
  EXPECT_EQ(Scalar("SELECT TABLEVERS FROM UPDATEVERSIONS WHERE TABLENAME = 'SQLTESTITEMS'"), version);
}

TEST_F(SqlPersistTest, BlobNamesFromOutsideAreRefusedAndTheDatabaseStaysUnchanged) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  TSqlTestItem* item = c->Add(3);
  Fill(item, 3);
  intf_->saveItem(item);
  ASSERT_TRUE(intf_->storeBlob(item, "PICTURE", "keep"));
  const int64_t rows = Scalar("SELECT COUNT(*) FROM SQLTESTITEMS");
  const std::string hostile[] = {
      "PICTURE] = NULL; --", "PICTURE;DROP TABLE SQLTESTITEMS", "NOSUCHBLOB", "CODE = 1 WHERE 1=1 --", "PICTURE]", ""};
  for (const auto& name : hostile) {
    SCOPED_TRACE(name);
    std::string data;
    EXPECT_THROW(intf_->storeBlob(item, name, "evil"), EItemsSQLSaveLoadException);
    EXPECT_THROW(intf_->loadBlob(item, name, data), EItemsSQLSaveLoadException);
    EXPECT_THROW(intf_->getBlobSize(item, name), EItemsSQLSaveLoadException);
  }
  std::string data;
  ASSERT_TRUE(intf_->loadBlob(item, "PICTURE", data));
  EXPECT_EQ(data, "keep");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), rows);
  EXPECT_EQ(Scalar("SELECT CODE FROM SQLTESTITEMS WHERE SIFR = 3"), 3);
}

TEST_F(SqlPersistTest, LoadConditionValuesAreBoundNotSpliced) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  for (int id : {1, 2, 3}) {
    Fill(c->Add(id), id);
    intf_->saveItem(c->Item(id));
  }
  IPtr<TLoadIf> cond(new TLoadIf());
  cond->AddCondition("CODE", "2");
  ASSERT_TRUE(intf_->loadCollection(c, cond.Get()));
  EXPECT_EQ(c->GetCount(), 1);
  EXPECT_NE(c->Item(2), nullptr);
  IPtr<TLoadIf> text(new TLoadIf());
  text->AddCondition("TITLE", "x' OR '1'='1");
  ASSERT_TRUE(intf_->loadCollection(c, text.Get()));
  EXPECT_EQ(c->GetCount(), 0);
  IPtr<TLoadIf> byTitle(new TLoadIf());
  byTitle->AddCondition("TITLE", "Title 3");
  ASSERT_TRUE(intf_->loadCollection(c, byTitle.Get()));
  EXPECT_NE(c->Item(3), nullptr);
  IPtr<TLoadIf> unknown(new TLoadIf());
  unknown->AddCondition("NOSUCHCOLUMN", "1");
  EXPECT_THROW(intf_->loadCollection(c, unknown.Get()), ESQLRWException);
}

TEST_F(SqlPersistTest, ReadItemsByConditionAppliesChangedAndDeletedRows) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  for (int id : {1, 2}) {
    Fill(c->Add(id), id);
    intf_->saveItem(c->Item(id));
  }
  Driver().executeCommand(kRefAlias, "UPDATE SQLTESTITEMS SET CODE = 77 WHERE SIFR = 1", {});
  Driver().executeCommand(kRefAlias, "UPDATE SQLTESTITEMS SET DBSTATUS = -1 WHERE SIFR = 2", {});
  c->Item(2)->SetEditState(true);
  intf_->readItemsByCondition(c, "SIFR=:SIFR", 0, std::vector<TVarRec>{TVarRec(2)});
  EXPECT_NE(c->Item(2), nullptr);  // being edited: kept, 416 logged
  EXPECT_EQ(log_->Count("Deletion notification received in collection SQLTESTITEMS"), 1);
  c->Item(2)->SetEditState(false);
  intf_->readItemsByCondition(c, "SIFR=:SIFR", 0, std::vector<TVarRec>{TVarRec(2)});
  EXPECT_EQ(c->Item(2), nullptr);
  intf_->readItemsByCondition(c, "SIFR=:SIFR", 0, std::vector<TVarRec>{TVarRec(1)});
  EXPECT_EQ(c->Item(1)->Code, 77);
  intf_->readItemsByCondition(c, "SIFR=:SIFR", 0, std::vector<TVarRec>{TVarRec(5)});
  EXPECT_EQ(log_->Count("record is not found (condition: SIFR=:SIFR, params: 5)"), 1);
}

TEST_F(SqlPersistTest, TransactionsNestAndTimeOut) {
  OpenDatabase();
  EXPECT_TRUE(intf_->TryStartTransaction(-1, true, true));
  EXPECT_TRUE(intf_->TryStartTransaction(0, true, true));
  intf_->commitTransaction();
  intf_->commitTransaction();
  EXPECT_EQ(impl_->Link().TransactionManager()->TransactionCount(), 0);
  // A second thread cannot take the transaction while this one holds it.
  ASSERT_TRUE(intf_->TryStartTransaction(0, true, true));
  bool got = true;
  std::string message;
  std::thread other([&] {
    got = intf_->TryStartTransaction(0, false, true);
    try {
      intf_->TryStartTransaction(0, true, true);
    } catch (const ETransactionException& e) {
      message = e.what();
    }
  });
  {
    TBatonRelease release;
    other.join();
  }
  intf_->rollbackTransaction();
  EXPECT_FALSE(got);
  EXPECT_NE(message.find("Time out waiting for SQL transaction starting for TvqdbSQLiteCMN(vq7test)"),
            std::string::npos);
}

TEST_F(SqlPersistTest, BulkLoadingBracketsOneTransactionAndJob) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  intf_->BegLoading(0);
  Fill(c->Add(8), 8);
  intf_->saveItem(c->Item(8));
  intf_->EndLoading(0, 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 0);
  EXPECT_EQ(Scalar("SELECT TASKS FROM TRANLOCKLIST WHERE DBJOB = 'SAVECOLL'"), 0);
  intf_->BegLoading(0);
  intf_->saveItem(c->Item(8));
  intf_->EndLoading(0, 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 1);
}

TEST_F(SqlPersistTest, BulkSavesCountTheDataVersionOncePerItemWrittenAtCommit) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  uint32_t version = 99;
  intf_->GetVersion(c, version);
  EXPECT_EQ(version, 0u);
  auto stored = [&] { return Scalar("SELECT TABLEVERS FROM UPDATEVERSIONS WHERE TABLENAME = 'SQLTESTITEMS'"); };
  intf_->BegLoading(0);
  for (int i = 1; i <= 3; ++i) {
    Fill(c->Add(i), i);
    intf_->saveItem(c->Item(i));
  }
  // Inside the transaction the version already counts every save.
  intf_->GetVersion(c, version);
  EXPECT_EQ(version, 3u);
  intf_->EndLoading(0, 0);
  EXPECT_EQ(stored(), 3);
  intf_->GetVersion(c, version);
  EXPECT_EQ(version, 3u);

  // A rolled-back bulk save leaves the version as it was.
  intf_->BegLoading(0);
  intf_->saveItem(c->Item(1));
  intf_->saveItem(c->Item(2));
  intf_->EndLoading(0, 1);
  EXPECT_EQ(stored(), 3);
  intf_->GetVersion(c, version);
  EXPECT_EQ(version, 3u);

  // A version set inside the transaction replaces what was counted so far.
  intf_->BegLoading(0);
  intf_->saveItem(c->Item(1));
  intf_->SetVersion(c, 10);
  intf_->saveItem(c->Item(2));
  intf_->EndLoading(0, 0);
  EXPECT_EQ(stored(), 11);

  // A single save outside a bulk transaction counts at once.
  intf_->saveItem(c->Item(3));
  EXPECT_EQ(stored(), 12);
}

TEST_F(SqlPersistTest, BulkSaveWritesOneRowPerItemWhereverItsIdentLies) {
  // Inside a bulk transaction items above the highest stored ident are
  // inserted straight away; every other case must still end in one live row
  // holding the last values saved.
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  for (int id : {5, 10}) {
    Fill(c->Add(id), id);
    intf_->saveItem(c->Item(id));
  }
  ASSERT_EQ(intf_->deleteItem(c->Item(10)), 1);
  // A second interface on the same alias writes into the same transaction
  // behind the first one's back.
  IPtr<IItemSaveLoadIntf> other(new TItemSaveLoadIntf(&Driver(), true, nullptr, kRefAlias));
  TSqlTestCollection* mirror = new TSqlTestCollection();
  mirror->KeepUntilDeleted();
  mirror->SetIdentRange(0, 0);
  mirror->Storage().BindItemSaveLoad(IPtr<IInterface>(other.Get()));

  struct Step {
    int ident;
    const char* title;
    bool byOther;
  } steps[] = {
      {3, "below the highest, new", false}, {5, "stored before", false},      {10, "marked deleted", false},
      {11, "above the highest", false},     {12, "above the highest", false}, {12, "saved twice", false},
      {13, "written by the other", true},   {13, "then by this one", false},
  };
  intf_->BegLoading(0);
  for (const Step& step : steps) {
    TSqlTestCollection* target = step.byOther ? mirror : c;
    TSqlTestItem* item = target->Item(step.ident) ? target->Item(step.ident) : target->Add(step.ident);
    Fill(item, step.ident);
    item->Title = step.title;
    (step.byOther ? other : intf_)->saveItem(item);
  }
  intf_->EndLoading(0, 0);

  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS"), 6);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS WHERE IFNULL(DBSTATUS, 0) <> 0"), 0);
  TSqlTestCollection* reread = new TSqlTestCollection();
  reread->KeepUntilDeleted();
  reread->SetIdentRange(0, 0);
  ASSERT_TRUE(intf_->loadCollection(reread, nullptr));
  for (int id : {3, 5, 10, 11, 12, 13}) ExpectSameItems(c->Item(id), reread->Item(id));
  EXPECT_EQ(reread->Item(13)->Title, "then by this one");
  EXPECT_EQ(reread->Item(12)->Title, "saved twice");

  // A rolled-back bulk save forgets what it had inserted: the ident is new again.
  intf_->BegLoading(0);
  Fill(c->Add(20), 20);
  intf_->saveItem(c->Item(20));
  intf_->EndLoading(0, 1);
  intf_->BegLoading(0);
  c->Item(20)->Title = "after the rollback";
  intf_->saveItem(c->Item(20));
  intf_->EndLoading(0, 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SQLTESTITEMS WHERE SIFR = 20"), 1);
  delete reread;
  delete mirror;
}

TEST_F(SqlPersistTest, IsAliasComparesWithoutCase) {
  OpenDatabase();
  EXPECT_TRUE(intf_->isAlias("VQ7TEST"));
  EXPECT_FALSE(intf_->isAlias("vq7"));
}

TEST_F(SqlPersistTest, OpenLocalDatasRefusesOlderStructureVersions) {
  struct Case {
    int32_t number, minimal;
    bool opens;
  } cases[] = {{806050009, 806050009, false},
               {806050010, 806050010, true},
               {806060000, 806050011, false},
               {806060000, 806050000, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.number);
    const std::string file = Path("local_" + std::to_string(k.number) + "_" + std::to_string(k.minimal) + ".db");
    Driver().createVQDataBase(file, "");
    Driver().OpenDBAlias(file, "", "makelocal");
    CreateSchema(Driver(), "makelocal", {}, kLocalDataBaseName, k.number);
    Driver().executeCommand("makelocal", "UPDATE VERSION SET MINCOMPATIBLE = :M", {k.minimal});
    Driver().CloseDBAlias("makelocal");
    EXPECT_EQ(OpenLocalDatas(file, "", false), k.opens);
    EXPECT_EQ(static_cast<bool>(LocalDatasSaveLoad()), k.opens);
    if (!k.opens) {
      EXPECT_THROW(Driver().executeQuery(kLocalDataAlias, "SELECT 1", {}), Exception);
    }
    CloseLocalDatas();
  }
  EXPECT_FALSE(OpenLocalDatas(Path("missing.db"), "", false));
}

}  // namespace
}  // namespace vq::test
