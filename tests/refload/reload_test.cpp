// The items in memory follow the rows a journal changes underneath them:
// the row changes of the references base are collected while the journal's
// transaction runs and the touched items reload from the database after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domain/periphery/guests.h"
#include "loader_classes.h"
#include "loader_fixture.h"
#include "localdb/base/dbtrans.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/reftable.h"
#include "refload/reloadondbchange.h"
#include "refload/sqlcustprp.h"
#include "refs/items/refnotify.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

constexpr TRefCreationEntry kReloadTable[] = {
    {70, "DEVICES", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {9, "KURSES", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {57, "GUESTTYPES", "TGuestsTypes", "TGuestsType", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone}};

// The events a collection sends through its synchroniser.
class TRecordingSynchronizer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  void SendEvent(TRefEventUserInfo* event, const std::string&, bool) override {
    Sent.emplace_back(event->EventType, event->DataVersion);
  }
  std::vector<std::pair<uint8_t, int64_t>> Sent;  // (kind, version)
};

struct TSeenChanges {
  std::vector<std::pair<int32_t, TNotifyChangeType>> Calls;  // (ident, kind)
  void OnChange(const TNotifyArgs& a) { Calls.emplace_back(a.Ident, a.ChangeType); }
};

class ReloadOnDBChangeTest : public LoaderFixture {
 protected:
  ReloadOnDBChangeTest() {
    RegisterLoaderTestClasses();
    Driver().createVQDataBase(folder_.File("refs.db"), "");
    Driver().OpenDBAlias(folder_.File("refs.db"), "", Alias());
    std::vector<TSchemaTable> tables;
    for (const TRefCreationEntry& e : kReloadTable) {
      TSchemaTable t;
      t.TableName = GetTableNameByRefNo(e.RefNo, e.TableName);
      t.ItemClass = GetClass(e.ItemClass);
      t.RefNo = e.RefNo;
      tables.push_back(t);
    }
    CreateSchema(Driver(), Alias(), tables, "", 0);
    for (const std::string& ddl : CustomPropertyTablesDDL()) Driver().executeCommand(Alias(), ddl, {});
    TRefsBaseIntf::Reset();
    TRefsBaseIntf::SetDBIntfClass(&Driver());
    TRefsBaseIntf::CreateItemSaveLoad(nullptr);
    TRefCreationOptions options;
    options.Remote = false;
    options.Table = kReloadTable;
    CreateReferencesEx(options);
    devices_ = CollectionByRefNo(70);
    rates_ = CollectionByRefNo(9);
    guests_ = CollectionByRefNo(57);
    for (TReferentCollection* c : {devices_, rates_, guests_}) {
      BindToReferencesBase(c);
      c->SetSyncModeValue(c == rates_ ? TReferentCollection::smEvents : TReferentCollection::smDBSync);
    }
    for (int32_t ident : {3, 9}) {
      auto* item = static_cast<TLoaderLeaf*>(devices_->CreateItem(ident));
      item->FNode = ident * 10;
      TRefsBaseIntf::ItemSaveLoad()->saveItem(item);
      auto* rate = static_cast<TLoaderLeaf*>(rates_->CreateItem(ident));
      rate->FNode = ident;
      TRefsBaseIntf::ItemSaveLoad()->saveItem(rate);
    }
    auto* guest = static_cast<TGuestsType*>(guests_->CreateItem(4));
    guest->GetLabels()->Add("VIP");
    TRefsBaseIntf::ItemSaveLoad()->saveItem(guest);
    reload_ = TReloadForTransaction::Create(Driver(), Alias(), true);
  }
  ~ReloadOnDBChangeTest() override {
    reload_.reset();
    Driver().setDBNotify(Alias(), nullptr);
    TRefsBaseIntf::Reset();
    Driver().CloseDBAlias(Alias());
  }
  static const TVQDBIntf& Driver() { return TvqdbSQLiteCMN::Class(); }
  static std::string Alias() { return TRefsBaseIntf::GetAlias(); }

  // Another station's journal: its statements in one committed transaction.
  static void Journal(const std::vector<std::string>& statements, bool commit = true) {
    TTransactionScope scope(Driver().getTransactionManager(Alias()), "journal");
    for (const std::string& sql : statements) Driver().executeCommand(Alias(), sql, {});
    if (commit) scope.Commit();
  }
  int32_t NodeOf(TReferentCollection* c, int32_t ident) {
    auto* item = static_cast<TLoaderLeaf*>(c->FindItem(ident));
    return item ? item->FNode : -1;
  }

  TTempFolder folder_;
  TReferentCollection *devices_ = nullptr, *rates_ = nullptr, *guests_ = nullptr;
  std::shared_ptr<TReloadForTransaction> reload_;
};

TEST_F(ReloadOnDBChangeTest, TheItemsAJournalTouchesChangeInMemory) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    int32_t ident;
    int32_t node;  // -1: no item
  };
  const std::vector<Case> cases = {
      {"an update of the item's own row", {"UPDATE DEVICES SET NODE = 31 WHERE SIFR = 3"}, 3, 31},
      {"two updates of one row",
       {"UPDATE DEVICES SET NODE = 32 WHERE SIFR = 3", "UPDATE DEVICES SET NODE = 33 WHERE SIFR = 3"},
       3,
       33},
      {"a new row", {"INSERT INTO DEVICES (SIFR, NODE, DBSTATUS) VALUES (12, 120, 0)"}, 12, 120},
      {"a row marked deleted", {"UPDATE DEVICES SET DBSTATUS = -1 WHERE SIFR = 9"}, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal(c.statements);
    // Nothing moves before the journal's reload.
    if (std::string(c.name) == "a new row") {
      EXPECT_EQ(devices_->FindItem(c.ident), nullptr);
    }
    reload_->LoadItems(1);
    EXPECT_EQ(NodeOf(devices_, c.ident), c.node);
    EXPECT_EQ(reload_->PendingCount(), 0u);
  }
}

// A backup replaced the database (the alias closed and opened anew, which
// drops the connection's row-change receiver): the whole collection reloads,
// and the journals after it still reach the items.
TEST_F(ReloadOnDBChangeTest, AfterTheDatabaseWasReopenedTheJournalsStillReachTheItems) {
  devices_->MarkLoaded();  // a whole-collection reload waits for the first load
  Driver().CloseDBAlias(Alias());
  Driver().OpenDBAlias(folder_.File("refs.db"), "", Alias());
  Driver().executeCommand(Alias(), "UPDATE DEVICES SET NODE = 51 WHERE SIFR = 3", {});
  reload_->ReloadCollections({"DEVICES"});
  EXPECT_EQ(NodeOf(devices_, 3), 51) << "the collection reloads whole";
  Journal({"UPDATE DEVICES SET NODE = 52 WHERE SIFR = 9"});
  reload_->LoadItems(2);
  EXPECT_EQ(NodeOf(devices_, 9), 52);
  // Installed again while installed, it does not become its own next one.
  reload_->ReloadCollections({"DEVICES"});
  Journal({"UPDATE DEVICES SET NODE = 53 WHERE SIFR = 9"});
  reload_->LoadItems(3);
  EXPECT_EQ(NodeOf(devices_, 9), 53);
}

// The rows of one collection a journal touched are read together: a
// change, a new row and a deletion all reach their items.
TEST_F(ReloadOnDBChangeTest, TheRowsOfOneJournalReloadTogether) {
  Journal({"UPDATE DEVICES SET NODE = 41 WHERE SIFR = 3",
           "INSERT INTO DEVICES (SIFR, NODE, DBSTATUS) VALUES (14, 140, 0)",
           "UPDATE DEVICES SET DBSTATUS = -1 WHERE SIFR = 9"});
  reload_->LoadItems(1);
  EXPECT_EQ(NodeOf(devices_, 3), 41);
  EXPECT_EQ(NodeOf(devices_, 14), 140);
  EXPECT_EQ(NodeOf(devices_, 9), -1);
  EXPECT_EQ(reload_->PendingCount(), 0u);
}

TEST_F(ReloadOnDBChangeTest, RowsOutsideTheTraceLeaveTheItemsAlone) {
  // A deleted row triggers nothing; a collection that does not load from
  // the database is not reloaded (and was named in the log when the map was
  // built).
  Journal({"DELETE FROM DEVICES WHERE SIFR = 3", "UPDATE KURSES SET NODE = 99 WHERE SIFR = 9"});
  reload_->LoadItems(1);
  EXPECT_EQ(NodeOf(devices_, 3), 30);
  EXPECT_EQ(NodeOf(rates_, 9), 9);
  EXPECT_EQ(log_->Count("Collection " + rates_->GetNameText() + " in DB alias vq7 is not synchronizing by databases"),
            1);
  // A rolled-back journal's changes are dropped by Clear.
  Journal({"UPDATE DEVICES SET NODE = 77 WHERE SIFR = 9"}, false);
  EXPECT_GT(reload_->PendingCount(), 0u);
  reload_->Clear();
  Driver().executeCommand(Alias(), "UPDATE DEVICES SET NODE = 78 WHERE SIFR = 9", {});
  reload_->Clear();
  reload_->LoadItems(2);
  EXPECT_EQ(NodeOf(devices_, 9), 90);
}

TEST_F(ReloadOnDBChangeTest, ARowOfADependentTableReloadsItsOwner) {
  // The guest type's labels live in a table of their own, keyed by the type.
  Journal({"INSERT INTO GUESTSTYPELABELS (GUESTSTYPE, LABELS, DBSTATUS) VALUES (4, 'Staff', 0)",
           "INSERT INTO GUESTSTYPELABELS (GUESTSTYPE, LABELS, DBSTATUS) VALUES (5, 'Nobody', 0)"});
  reload_->LoadItems(1);
  auto* guest = dynamic_cast<TGuestsType*>(guests_->FindItem(4));
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->GetLabels()->CommaText(), "VIP,Staff");
  // A row of an item the collection does not hold brings none in.
  EXPECT_EQ(guests_->FindItem(5), nullptr);
}

TEST_F(ReloadOnDBChangeTest, ATableVersionAloneMovesTheCollectionsVersion) {
  const std::string table = UpperCase(devices_->GetTableName());
  Journal({"INSERT OR REPLACE INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES ('" + table + "', 41)"});
  reload_->LoadItems(1);
  EXPECT_EQ(devices_->GetDataVersion(), 41u);
  // With a row of the same journal the version travels with its reload.
  Journal({"UPDATE DEVICES SET NODE = 34 WHERE SIFR = 3",
           "INSERT OR REPLACE INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES ('" + table + "', 42)"});
  reload_->LoadItems(2);
  EXPECT_EQ(NodeOf(devices_, 3), 34);
  EXPECT_EQ(devices_->GetDataVersion(), 42u);
}

// A table version written before the rows gives its entry to the first row;
// a large journal reloads each of its rows once, in one pass.
TEST_F(ReloadOnDBChangeTest, AVersionBeforeTheRowsTravelsWithTheFirstOfThem) {
  const std::string table = UpperCase(devices_->GetTableName());
  std::vector<std::string> statements = {"INSERT OR REPLACE INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES ('" +
                                         table + "', 51)"};
  constexpr int kRows = 3000;
  for (int i = 0; i < kRows; ++i)
    statements.push_back("INSERT INTO DEVICES (SIFR, NODE, DBSTATUS) VALUES (" + std::to_string(100 + i) + ", " +
                         std::to_string(i) + ", 0)");
  statements.push_back("UPDATE DEVICES SET NODE = 35 WHERE SIFR = 3");
  statements.push_back("UPDATE DEVICES SET NODE = 36 WHERE SIFR = 3");
  Journal(statements);
  reload_->LoadItems(1);
  EXPECT_EQ(devices_->GetDataVersion(), 51u);
  EXPECT_EQ(NodeOf(devices_, 3), 36);
  int missing = 0;
  for (int i = 0; i < kRows; ++i) missing += NodeOf(devices_, 100 + i) == i ? 0 : 1;
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(reload_->PendingCount(), 0u);
}

// A class whose ident is packed from its own table's columns (its select
// makes DATABASEITEMID from them, as the link table's does): a dependent row
// keyed by the ident finds its owner through DATABASEITEMID, not "SIFR".
TEST_F(ReloadOnDBChangeTest, ADependentRowFindsAnOwnerWhoseIdentIsPacked) {
  const std::string table = guests_->GetTableName();
  const TSQLStatementMap standard = DefaultSQLQueries(table, false);
  ResetSQLRWQueries();
  GetSQLRWQueries().dbSetComnQueries4Class(
      guests_->GetItemClass(),
      "SELECT [SIFR] - 1000 AS DATABASEITEMID, <FIELDSNAMES> FROM " + QuoteSQLName(table) + " WHERE <DBWHEREPART>",
      standard.Insert[0], standard.Update[0], standard.Delete[0]);
  // Guest type 4 is stored with "SIFR" 1004.
  Driver().executeCommand(Alias(), "UPDATE " + QuoteSQLName(table) + " SET SIFR = 1004 WHERE SIFR = 4", {});
  reload_->Clear();
  Journal({"INSERT INTO GUESTSTYPELABELS (GUESTSTYPE, LABELS, DBSTATUS) VALUES (4, 'Staff', 0)"});
  reload_->LoadItems(1);
  auto* guest = dynamic_cast<TGuestsType*>(guests_->FindItem(4));
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->GetLabels()->CommaText(), "VIP,Staff");
  EXPECT_EQ(guests_->FindItem(1004), nullptr);
  EXPECT_EQ(reload_->PendingCount(), 0u);
  ResetSQLRWQueries();
}

// A journal that changes an item the user is editing leaves the user's values
// alone (the item is marked stale and read again when its edit ends), yet the
// collection takes the journal's version as for any other row: the station
// holds the whole commit, so the edit after this one is checked against it
// instead of being refused for a change it already shows.
TEST_F(ReloadOnDBChangeTest, AnItemBeingEditedIsMarkedStaleAndItsCollectionTakesTheVersion) {
  const std::string table = UpperCase(devices_->GetTableName());
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    uint32_t version;
    int32_t node;  // item 3's value in the journal
  };
  const Case cases[] = {
      {"the edited item alone", {"UPDATE DEVICES SET NODE = 71 WHERE SIFR = 3"}, 71, 71},
      {"another item first, the version with the edited one",
       {"UPDATE DEVICES SET NODE = 72 WHERE SIFR = 9", "UPDATE DEVICES SET NODE = 73 WHERE SIFR = 3"},
       73,
       73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* item = static_cast<TLoaderLeaf*>(devices_->FindItem(3));
    ASSERT_NE(item, nullptr);
    item->BeginEdit();
    item->FNode = 555;
    std::vector<std::string> statements = c.rows;
    statements.push_back("INSERT OR REPLACE INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES ('" + table + "', " +
                         std::to_string(c.version) + ")");
    Journal(statements);
    reload_->LoadItems(c.version);
    EXPECT_EQ(NodeOf(devices_, 3), 555) << "the user's edit is kept";
    EXPECT_TRUE(item->HasFlag(TReferentItem::rfStale));
    EXPECT_EQ(devices_->GetDataVersion(), c.version);
    // The edit given up, the item shows the journal's values.
    item->Cancel();
    EXPECT_FALSE(item->IsEditing());
    EXPECT_FALSE(item->HasFlag(TReferentItem::rfStale));
    EXPECT_EQ(NodeOf(devices_, 3), c.node);
    EXPECT_EQ(reload_->PendingCount(), 0u);
  }
  EXPECT_EQ(NodeOf(devices_, 9), 72);
}

// A version without rows sets the collection's version, tells the stations
// through its synchroniser (the collection event of kind 17) and is kept as
// the version loaded; with rows it only travels with their reload.
TEST_F(ReloadOnDBChangeTest, AVersionAloneIsAnnouncedAndKeptAsLoaded) {
  auto sync = std::make_unique<TRecordingSynchronizer>(devices_);
  TRecordingSynchronizer* sent = sync.get();
  devices_->SetSynchronizer(std::move(sync));
  const std::string table = UpperCase(devices_->GetTableName());
  EXPECT_EQ(reload_->LoadedVersion(devices_), 0u);
  Journal({"INSERT OR REPLACE INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES ('" + table + "', 44)"});
  reload_->LoadItems(1);
  EXPECT_EQ(devices_->GetDataVersion(), 44u);
  EXPECT_EQ(reload_->LoadedVersion(devices_), 44u);
  ASSERT_EQ(sent->Sent.size(), 1u);
  EXPECT_EQ(sent->Sent[0], std::make_pair(uint8_t(seNOP), int64_t(44)));
  Journal({"UPDATE DEVICES SET NODE = 38 WHERE SIFR = 3",
           "INSERT OR REPLACE INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES ('" + table + "', 45)"});
  reload_->LoadItems(2);
  EXPECT_EQ(NodeOf(devices_, 3), 38);
  EXPECT_EQ(sent->Sent.size(), 1u);
  EXPECT_EQ(reload_->LoadedVersion(devices_), 44u);
  EXPECT_EQ(reload_->LoadedVersion(guests_), 0u);
}

// A blob written and then the item's own row: only the blob is reloaded
// (its change is announced with the blob's version); the row's other values
// are not read again. A blob of an item the collection does not hold, or of
// a collection outside the sync, reloads nothing.
TEST_F(ReloadOnDBChangeTest, ABlobEntryReloadsOnlyTheBlob) {
  struct Case {
    const char* name;
    int refNo;
    int32_t ident;
    bool blobChanged;
  };
  const Case cases[] = {
      {"a held item", 70, 3, true},
      {"an item not held", 70, 44, false},
      {"a collection outside the sync", 9, 3, false},
  };
  uint32_t version = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++version;
    TSeenChanges seen;
    devices_->Notifications().Add(false, NotifyMethod<&TSeenChanges::OnChange>(&seen));
    const int32_t nodeBefore = NodeOf(devices_, 3);
    Journal({"INSERT INTO DBSYNCINTBLOBS (DATAVERSION, REFNO, IDENT, BLOBNAME) VALUES (" + std::to_string(version) +
                 ", " + std::to_string(c.refNo) + ", " + std::to_string(c.ident) + ", 'PICTURE')",
             "UPDATE DEVICES SET NODE = " + std::to_string(version) + " WHERE SIFR = " + std::to_string(c.ident)});
    reload_->LoadItems(version);
    devices_->Notifications().Remove(false, NotifyMethod<&TSeenChanges::OnChange>(&seen));
    const bool blobSeen =
        std::find(seen.Calls.begin(), seen.Calls.end(), std::make_pair(int32_t(3), nBlobChanged)) != seen.Calls.end();
    EXPECT_EQ(blobSeen, c.blobChanged);
    if (c.blobChanged) {
      EXPECT_EQ(NodeOf(devices_, 3), nodeBefore);
      EXPECT_EQ(devices_->GetDataVersion(), version);
    }
    EXPECT_EQ(reload_->PendingCount(), 0u);
  }
}

}  // namespace
}  // namespace vq::test
