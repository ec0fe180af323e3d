// The SQL store of custom item data: class-info logged properties and guest
// labels saved by reusing marked rows, operation texts saved as update then
// insert, and the tables each class describes.
#include <gtest/gtest.h>

#include "domain/halls/operations.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/guests.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sealedtext.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/sqlcustprp.h"
#include "refload/sqltemplates.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

constexpr const char* kAlias = "custprp";

class SqlCustPropTest : public ::testing::Test {
 protected:
  SqlCustPropTest() {
    RegisterSQLiteKinds();
    ResetSQLRWQueries();
    RegisterLoaderSQLTemplates();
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
          "ALTCOMMENT CHARACTER(100), USRFLAGS INT32, RECSTAMP CHARACTER(38), DBSTATUS INT32)",
          "CREATE TABLE CASHCONFIG (REFN INT32, CASH INT32, FILENAME CHARACTER(64), MODIDENT INT32, NUMBER INT32, "
          "HOSTNAME CHARACTER(64), HOSTNUM INT32, MODCLASS INT32, FLAGS INT32, RECSTAMP CHARACTER(38), "
          "DBSTATUS INT32)",
          "CREATE TABLE CASHPARAMS (REFN INT32, CASH INT32, FILENAME CHARACTER(64), NUMBER INT32, PARNUM INT32, "
          "VALINT INT32, VALSTR CHARACTER(255), VALBLB BLOB, RECSTAMP CHARACTER(38), DBSTATUS INT32)"})
      Driver().executeCommand(kAlias, ddl, {});
    intf_ = IPtr<IItemSaveLoadIntf>(impl_ = new TItemSaveLoadIntf(&Driver(), true, nullptr, kAlias));
  }
  ~SqlCustPropTest() override {
    intf_.Reset();
    Driver().CloseDBAlias(kAlias);
    SetSQLItemPropsStore(kCustomPropsSlot, previous_);
    ResetSQLRWQueries();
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

TCashConfig* AddConfig(TCashConfList* list, const char* file, int32_t number,
                       std::initializer_list<std::pair<int32_t, int32_t>> params) {
  TCashConfig* config = list->Add(file, 40 + number, number);
  config->FHostName = "HOST";
  config->FFlags = 3;
  for (const auto& [ident, value] : params) config->GetParams()->Obtain(ident)->FValInt = value;
  return config;
}

// "FILE#NUMBER:param=value,..." per configuration, in list order.
std::string Describe(TCashConfList* list) {
  std::string out;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TCashConfig* c = list->Config(i);
    out +=
        c->FFileName + "#" + std::to_string(c->FNumber) + "/" + std::to_string(c->FModIdent) + "/" + c->FHostName + ":";
    for (int32_t p = 0; p < c->GetParams()->GetCount(); ++p) {
      auto* v = static_cast<TCashParamValue*>(c->GetParams()->GetItem(p));
      out += std::to_string(v->GetIdent()) + "=" + std::to_string(v->FValInt) + v->FValStr + ",";
    }
    out += " ";
  }
  return out;
}

TEST_F(SqlCustPropTest, CashConfigurationsAndParametersPerOwnerKind) {
  TCashStation station(5);
  AddConfig(station.GetConfigList(), "PRINT.DLL", 0, {{1, 10}, {2, 20}});
  AddConfig(station.GetConfigList(), "SCALE.DLL", 1, {{3, 30}});
  Save(&station);
  // A cash group of the same ident keeps its rows under its own collection number.
  TCashGroup group(5);
  AddConfig(group.GetConfigList(), "GROUP.DLL", 0, {{1, 1}});
  Save(&group);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHCONFIG WHERE REFN = 71 AND CASH = 5"), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHPARAMS WHERE REFN = 71 AND CASH = 5"), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHPARAMS WHERE REFN = 94 AND CASH = 5"), 1);

  // One configuration and one parameter fewer: rows are reused, the rest marked.
  station.GetConfigList()->FreeAll();
  AddConfig(station.GetConfigList(), "PRINT.DLL", 0, {{1, 11}});
  Save(&station);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHCONFIG WHERE REFN = 71"), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHCONFIG WHERE REFN = 71 AND DBSTATUS = -1"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHPARAMS WHERE REFN = 71 AND IFNULL(DBSTATUS, 0) <> -1"), 1);
  // A parameter row of a configuration the station does not list is ignored.
  Driver().executeCommand(kAlias,
                          "INSERT INTO CASHPARAMS (REFN, CASH, FILENAME, NUMBER, PARNUM, VALINT, DBSTATUS) "
                          "VALUES (71, 5, 'GONE.DLL', 0, 9, 99, 0)",
                          {});

  TCashStation loaded(5);
  AddConfig(loaded.GetConfigList(), "STALE.DLL", 3, {});
  Load(&loaded);
  EXPECT_EQ(Describe(loaded.GetConfigList()), Describe(station.GetConfigList()));
  EXPECT_EQ(Describe(loaded.GetConfigList()), "PRINT.DLL#0/40/HOST:1=11, ");
  EXPECT_FALSE(loaded.GetConfigList()->IsUpdating());
  TCashGroup loadedGroup(5);
  Load(&loadedGroup);
  EXPECT_EQ(Describe(loadedGroup.GetConfigList()), "GROUP.DLL#0/40/HOST:1=1, ");
}

// A password parameter ("#PS#" in the module's description) is stored sealed
// with the local database key and reads back plain; the other parameter is
// stored as it is; a failing save does not show the password in its error text.
TEST_F(SqlCustPropTest, PasswordParametersAreStoredSealedAndMaskedInErrorTexts) {
  auto* module = new TWModDescript;
  module->FFileName = "PAY.DLL";
  module->FModIdent = 40;
  static_cast<TWModParameter*>(module->GetParams()->CreateItem(1))->FParName = "#PS#Password";
  static_cast<TWModParameter*>(module->GetParams()->CreateItem(2))->FParName = "Terminal";
  GetWorkModDescList(false)->AddSorted(module);
  struct Cleanup {
    ~Cleanup() { DoneWorkModClient(); }
  } cleanup;
  TCashStation station(6);
  TCashConfig* config = AddConfig(station.GetConfigList(), "PAY.DLL", 0, {});
  config->GetParams()->Obtain(1)->FValStr = "s3cret-pin";
  config->GetParams()->Obtain(2)->FValStr = "T-17";
  Save(&station);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHPARAMS WHERE CASH = 6 AND CAST(VALSTR AS TEXT) = 's3cret-pin'"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHPARAMS WHERE CASH = 6 AND CAST(VALSTR AS TEXT) LIKE '{VQSEALED1}%'"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CASHPARAMS WHERE CASH = 6 AND CAST(VALSTR AS TEXT) = 'T-17'"), 1);
  TCashStation loaded(6);
  Load(&loaded);
  EXPECT_EQ(Describe(loaded.GetConfigList()), Describe(station.GetConfigList()));
  EXPECT_EQ(loaded.GetConfigList()->Config(0)->GetParams()->FindByIdent(1)->FValStr, "s3cret-pin");

  // The parameter rows cannot be written: the error describes the values
  // bound, texts and blobs by their length only.
  Driver().executeCommand(kAlias,
                          "CREATE TRIGGER NOPARAMS BEFORE INSERT ON CASHPARAMS BEGIN SELECT RAISE(ABORT, 'refused'); "
                          "END",
                          {});
  TCashStation other(7);
  TCashConfig* again = AddConfig(other.GetConfigList(), "PAY.DLL", 0, {});
  again->GetParams()->Obtain(1)->FValStr = "s3cret-pin";
  again->GetParams()->Obtain(2)->FValStr = "T-17";
  std::string message;
  try {
    Save(&other);
  } catch (const Exception& e) {
    message = e.Message();
  }
  ASSERT_NE(message.find("refused"), std::string::npos) << message;
  EXPECT_EQ(message.find("s3cret-pin"), std::string::npos) << message;
  // The password went in sealed: a blob of the sealed text's length.
  const std::string sealed = "blob(" + std::to_string(SealText("s3cret-pin").size()) + ")";
  EXPECT_NE(message.find("Params: 9 (0, " + sealed + ", blob(0), 71, 7, text(7), 0, 1, "), std::string::npos)
      << message;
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
  TCashGroups groups;
  TCashesList stations;
  for (const Case& c : {Case{&infos, "CLASSINFOLOGPROPS//CLASSINFO;"}, Case{&operations, "OPERATIONSUSERDATA//SIFR;"},
                        Case{&guests, "GUESTSTYPELABELS//GUESTSTYPE;"}, Case{&plain, ""},
                        Case{&groups, "CASHCONFIG/REFN=94/CASH;CASHPARAMS/REFN=94/CASH;"},
                        Case{&stations, "CASHCONFIG/REFN=71/CASH;CASHPARAMS/REFN=71/CASH;"}}) {
    std::string seen;
    store_->describeTables(c.collection, [&](const TExtraTableInfo& t) {
      seen += t.Table + "/" + t.KeyColumn + (t.KeyValue ? "=" + std::to_string(*t.KeyValue) : "") + "/" + t.LinkColumn +
              ";";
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
