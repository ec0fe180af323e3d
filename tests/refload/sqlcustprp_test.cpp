// The SQL store of custom item data: class-info logged properties and guest
// labels saved by reusing marked rows, operation texts saved as update then
// insert, and the tables each class describes.
#include <gtest/gtest.h>

#include "domain/classinfos.h"
#include "domain/guests.h"
#include "domain/operations.h"
#include "localdb/itemsaveloadsql.h"
#include "localdb/schemagen.h"
#include "localdb/sqlitekinds.h"
#include "refload/sqlcustprp.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

constexpr const char* kAlias = "custprp";

class SqlCustPropTest : public ::testing::Test {
 protected:
  SqlCustPropTest() {
    RegisterSQLiteKinds();
    previous_ = InstallSQLCustomPropsStore();
    store_ = GetSQLItemPropsStore(kCustomPropsSlot);
    const std::string file = (std::filesystem::path(dir_.Path()) / "ref.db").string();
    Driver().createVQDataBase(file, "");
    Driver().OpenDBAlias(file, "", kAlias);
    CreateSchema(Driver(), kAlias, {}, "vq7.abs", 806050010);
    for (const char* ddl :
         {"CREATE TABLE CLASSINFOLOGPROPS (CLASSINFO INT32, PROPNAME CHARACTER(64), RECSTAMP CHARACTER(38), "
          "DBSTATUS INT32)",
          "CREATE TABLE GUESTSTYPELABELS (GUESTSTYPE INT32, LABELS CHARACTER(255), RECSTAMP CHARACTER(38), "
          "DBSTATUS INT32)",
          "CREATE TABLE OPERATIONSUSERDATA (SIFR INT32, NAME CHARACTER(60), ALTNAME CHARACTER(60), FLAGS INT32, "
          "DESCRIPTION CHARACTER(4000), ALTDESCRIPTION CHARACTER(4000), COMMENT CHARACTER(100), "
          "ALTCOMMENT CHARACTER(100), USRFLAGS INT32, RECSTAMP CHARACTER(38), DBSTATUS INT32)"})
      Driver().executeCommand(kAlias, ddl, {});
    intf_ = IPtr<IItemSaveLoadIntf>(impl_ = new TItemSaveLoadIntf(&Driver(), true, nullptr, kAlias));
  }
  ~SqlCustPropTest() override {
    intf_.Reset();
    Driver().CloseDBAlias(kAlias);
    SetSQLItemPropsStore(kCustomPropsSlot, previous_);
  }

  static const TVQDBIntf& Driver() { return TvqdbSQLiteCMN::Class(); }

  // Saves the item's custom data inside one write of the database.
  void Save(TReferentItem* item) {
    impl_->TryStartTransaction(5000, true, true);
    try {
      store_->saveItemProps(impl_->Link(), item);
    } catch (...) {
      impl_->rollbackTransaction();
      throw;
    }
    impl_->commitTransaction();
  }
  void Load(TReferentItem* item) { store_->loadItemProps(impl_->Link(), item); }

  // (value, DBSTATUS) of every row of the owner, in ROWID order.
  std::vector<std::pair<std::string, int>> Rows(const std::string& table, const std::string& valueColumn,
                                                const std::string& ownerColumn, int owner) {
    auto ds = Driver().executeQuery(kAlias,
                                    "SELECT " + valueColumn + ", IFNULL(DBSTATUS, 0) FROM " + table + " WHERE " +
                                        ownerColumn + " = :O ORDER BY ROWID",
                                    {owner});
    std::vector<std::pair<std::string, int>> out;
    for (ds->First(); !ds->Eof(); ds->Next()) out.emplace_back(ds->Fields(0).AsString(), ds->Fields(1).AsInteger());
    return out;
  }
  int64_t Scalar(const std::string& sql) {
    auto ds = Driver().executeQuery(kAlias, sql, {});
    ds->First();
    return ds->Fields(0).AsLargeInt();
  }

  TTempFolder dir_{"vq_custprp"};
  IPtr<IExtraPropsSaveLoad> previous_, store_;
  TItemSaveLoadIntf* impl_ = nullptr;
  IPtr<IItemSaveLoadIntf> intf_;
};

using RowList = std::vector<std::pair<std::string, int>>;

void SetLines(TStrings& list, std::initializer_list<const char*> lines) {
  list.Clear();
  for (const char* l : lines) list.Add(l);
}

TEST_F(SqlCustPropTest, ClassInfoLogPropsReuseMarkedRowsAndLoadOnlyLiveOnes) {
  TClassInfoItem info(0x1203);
  SetLines(info.List(ciplLog), {"Name", "Code", "Price", "Status"});
  Save(&info);
  const int64_t firstRow = Scalar("SELECT MIN(ROWID) FROM CLASSINFOLOGPROPS");
  // Three names where four rows exist: three reused in the (sorted) list order, the fourth stays marked.
  SetLines(info.List(ciplLog), {"Code", "AltName", "Name"});
  Save(&info);
  EXPECT_EQ(Rows("CLASSINFOLOGPROPS", "PROPNAME", "CLASSINFO", 0x1203),
            (RowList{{"AltName", 0}, {"Code", 0}, {"Name", 0}, {"Status", -1}}));
  EXPECT_EQ(Scalar("SELECT MIN(ROWID) FROM CLASSINFOLOGPROPS"), firstRow);

  TClassInfoItem loaded(0x1203);
  loaded.List(ciplLog).Add("stale");
  Load(&loaded);
  EXPECT_EQ(loaded.List(ciplLog).Text(), info.List(ciplLog).Text());
  EXPECT_FALSE(loaded.HasFlag(TReferentItem::rfLoading));

  // More names than rows: every marked row is reused, the rest inserted.
  SetLines(info.List(ciplLog), {"A", "B", "C", "D", "E"});
  Save(&info);
  EXPECT_EQ(Rows("CLASSINFOLOGPROPS", "PROPNAME", "CLASSINFO", 0x1203),
            (RowList{{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}}));
}

TEST_F(SqlCustPropTest, GuestLabelsKeepOtherTypesRowsAndRoundTrip) {
  TGuestsType other(8);
  SetLines(*other.GetLabels(), {"x"});
  Save(&other);
  TGuestsType type(7);
  SetLines(*type.GetLabels(), {"Adult", "Child"});
  Save(&type);
  SetLines(*type.GetLabels(), {"Adult", "Child; 'quoted'", "Senior", "Infant"});
  Save(&type);
  EXPECT_EQ(Rows("GUESTSTYPELABELS", "LABELS", "GUESTSTYPE", 7),
            (RowList{{"Adult", 0}, {"Child; 'quoted'", 0}, {"Senior", 0}, {"Infant", 0}}));
  SetLines(*type.GetLabels(), {});
  Save(&type);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GUESTSTYPELABELS WHERE GUESTSTYPE = 7 AND DBSTATUS = -1"), 4);
  EXPECT_EQ(Rows("GUESTSTYPELABELS", "LABELS", "GUESTSTYPE", 8), (RowList{{"x", 0}}));

  TGuestsType loaded(8);
  Load(&loaded);
  EXPECT_EQ(loaded.GetLabels()->Text(), other.GetLabels()->Text());
  TGuestsType empty(7);
  SetLines(*empty.GetLabels(), {"stale"});
  Load(&empty);
  EXPECT_EQ(empty.GetLabels()->Count(), 0);
}

TEST_F(SqlCustPropTest, OperationIsInsertedFirstThenUpdatedAndReadBack) {
  TVQ7Operation op(12);
  op.FOpName = TOperationName("Void \xD0\x96 order");
  op.FOpAltName = TOperationName("Alt");
  op.FFlags = TVQ7OperationSysFlags{ofAccessControl, ofWriteToLog};
  op.FUsrFlags = TVQ7OperationUsrFlags{oufReserved};
  op.FDescription = "What it does; 'quoted'";
  op.FComment = String100("note");
  Save(&op);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OPERATIONSUSERDATA WHERE SIFR = 12 AND DBSTATUS = 0"), 1);
  EXPECT_EQ(Scalar("SELECT FLAGS FROM OPERATIONSUSERDATA WHERE SIFR = 12"), 9);
  op.FDescription = "changed";
  Save(&op);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OPERATIONSUSERDATA"), 1);

  TVQ7Operation loaded(12);
  Load(&loaded);
  EXPECT_EQ(loaded.FOpName, op.FOpName);
  EXPECT_EQ(loaded.FOpAltName, op.FOpAltName);
  EXPECT_EQ(loaded.FFlags, op.FFlags);
  EXPECT_EQ(loaded.FUsrFlags, op.FUsrFlags);
  EXPECT_EQ(loaded.FDescription, "changed");
  EXPECT_EQ(loaded.FComment, op.FComment);
  // No row: the operation keeps its own texts.
  TVQ7Operation unsaved(13);
  unsaved.FDescription = "own";
  Load(&unsaved);
  EXPECT_EQ(unsaved.FDescription, "own");
}

TEST_F(SqlCustPropTest, DescribesTheTablesOfEachServedClassOnly) {
  struct Case {
    TReferentCollection* collection;
    std::string expected;
  };
  TClassInfos infos;
  TVQ7Operations operations;
  TReferentCollection guests(TGuestsType::StaticClass(), 4, 4);
  TReferentCollection plain(TReferentItem::StaticClass(), 4, 4);
  for (const Case& c : {Case{&infos, "CLASSINFOLOGPROPS//CLASSINFO"}, Case{&operations, "OPERATIONSUSERDATA//SIFR"},
                        Case{&guests, "GUESTSTYPELABELS//GUESTSTYPE"}, Case{&plain, ""}}) {
    std::string seen;
    store_->describeTables(c.collection, [&](const TExtraTableInfo& t) {
      EXPECT_FALSE(t.KeyValue.has_value());
      seen += t.Table + "/" + t.KeyColumn + "/" + t.LinkColumn;
    });
    EXPECT_EQ(seen, c.expected);
  }
  // Items of other classes are left alone.
  TReferentItem item(3);
  EXPECT_NO_THROW(Save(&item));
  EXPECT_NO_THROW(Load(&item));
}

}  // namespace
}  // namespace vq::test
