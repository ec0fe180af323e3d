// Shared pieces of the SQL persistence tests: an item class with a published
// property of every kind the tables store, a collection of it registered
// with the reference manager, and a fresh reference database per test whose
// tables come from the schema generator.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "core/values/vqclass.h"
#include "kernel/kernel_test_support.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/propconv.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "support/errorcode.h"

namespace vq::test {

VQ_ENUM(TSqlTestKind, stkNone, stkDish, stkDrink, stkOther);
VQ_SET(TSqlTestKinds, TSqlTestKind);
VQ_WIDESTRING(TSqlTestWide);
VQ_SHORTSTRING(TSqlTestShort, 40);

class TSqlTestItem : public TReferentItem {
  VQ_OBJECT(TSqlTestItem, TReferentItem)

 public:
  TSqlTestItem() : Names(new TStringList) {}
  explicit TSqlTestItem(int32_t ident) : TReferentItem(ident), Names(new TStringList) {}
  ~TSqlTestItem() override { delete Names; }

  int32_t Code = 0;
  int64_t Big = 0;
  TMoney Price{};
  std::string Title;
  TSqlTestShort Short;
  TSqlTestWide Wide;
  double When = 0;  // TDateTime
  double Rate = 0;
  TSqlTestKind Kind = stkNone;
  TSqlTestKinds Kinds;
  TStringList* Names;
  int32_t Scratch = 0;  // published, not stored
};

class TSqlTestCollection : public TReferentCollection {
  VQ_OBJECT(TSqlTestCollection, TReferentCollection)

 public:
  TSqlTestCollection() : TReferentCollection(TSqlTestItem::StaticClass(), 16, 16) {}
  TSqlTestItem* Add(int32_t ident) { return static_cast<TSqlTestItem*>(CreateItem(ident)); }
  TSqlTestItem* Item(int32_t ident) { return static_cast<TSqlTestItem*>(FindItem(ident)); }
};

// Saves string lists as their text.
class TStringsSaveLoad : public TObjectSaveLoadIntf {
  VQ_OBJECT(TStringsSaveLoad, TObjectSaveLoadIntf)

 public:
  TStringsSaveLoad() : TObjectSaveLoadIntf(TStrings::StaticClass()) {}
  void Load(const std::string& text, TObject* object) override { static_cast<TStrings*>(object)->SetText(text); }
  void Save(TObject* object, std::string& text) override { text = static_cast<TStrings*>(object)->Text(); }
};

inline constexpr const char* kTestTable = "SQLTESTITEMS";
inline constexpr int kTestRefNo = 200;
inline constexpr const char* kRefAlias = "vq7test";

class SqlPersistTest : public KernelFixture {
 protected:
  SqlPersistTest() : log_(std::make_shared<LogCapture>()) {
    ErrorKernel().SetLogFileInterface(0, log_);
    RegisterSQLiteKinds();
    ResetSQLRWQueries();
    RefCollectionNames()[kTestRefNo] = kTestTable;
    StartBaseReferenceManager(false, "STATION1");
    handler_ = IPtr<IObjectSaveLoadIntf>(new TStringsSaveLoad());
    TPropConv::RegisterHandler(handler_);
    dir_ = std::filesystem::temp_directory_path() / ("vq_sqlpersist_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~SqlPersistTest() override {
    intf_.Reset();
    Driver().CloseDBAlias(kRefAlias);
    TPropConv::UnregisterHandler(handler_);
    ResetSQLRWQueries();
    StopBaseReferenceManager();
    std::filesystem::remove_all(dir_);
    ErrorKernel().SetLogFileInterface(0, nullptr);
  }

  static const TVQDBIntf& Driver() { return TvqdbSQLiteCMN::Class(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static TSchemaTable TestTable() {
    TSchemaTable t;
    t.TableName = kTestTable;
    t.ItemClass = TSqlTestItem::StaticClass();
    t.BlobNames = {"PICTURE"};
    t.RefNo = kTestRefNo;
    t.Generator = 10200;
    return t;
  }

  // A new reference database with the test table, and its interface.
  void OpenDatabase(bool recordStamps = true) {
    file_ = Path("ref.db");
    Driver().createVQDataBase(file_, "");
    Driver().OpenDBAlias(file_, "", kRefAlias);
    CreateSchema(Driver(), kRefAlias, {TestTable()}, "vq7.abs", 806050010);
    auto* made = recordStamps ? new TItemSaveLoadIntf(&Driver(), true, nullptr, kRefAlias)
                              : new TLocalDBItemSaveLoadIntf(&Driver(), true, nullptr, kRefAlias);
    impl_ = made;
    intf_ = IPtr<IItemSaveLoadIntf>(made);
  }

  // A registered collection bound to the interface, loaded from the table.
  TSqlTestCollection* NewCollection() {
    auto fresh = std::make_unique<TSqlTestCollection>();
    fresh->SetName(kTestTable);
    TSqlTestCollection* c = fresh.release();
    c->SetIdentRange(0, 0);
    c->Storage().BindItemSaveLoad(IPtr<IInterface>(intf_.Get()));
    EXPECT_TRUE(intf_->loadCollection(c, nullptr));
    c->MarkLoaded();
    return c;
  }

  int64_t Scalar(const std::string& sql, const TArrayOfConst& params = {}) {
    auto ds = Driver().executeQuery(kRefAlias, sql, params);
    ds->First();
    return ds->Fields(0).IsNull() ? -999 : ds->Fields(0).AsLargeInt();
  }

  std::shared_ptr<LogCapture> log_;
  IPtr<IObjectSaveLoadIntf> handler_;
  std::filesystem::path dir_;
  std::string file_;
  TItemSaveLoadIntf* impl_ = nullptr;
  IPtr<IItemSaveLoadIntf> intf_;
};

// Every stored property of two test items is equal; date-times within
// toleranceDays (the store keeps milliseconds).
inline void ExpectSameItems(TSqlTestItem* a, TSqlTestItem* b, double toleranceDays = 1.0 / 86400000.0) {
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Code, b->Code);
  EXPECT_EQ(a->Big, b->Big);
  EXPECT_EQ(a->Price, b->Price);
  EXPECT_EQ(a->Title, b->Title);
  EXPECT_EQ(a->Short, b->Short);
  EXPECT_EQ(a->Wide, b->Wide);
  EXPECT_NEAR(a->When, b->When, toleranceDays);
  EXPECT_EQ(a->Rate, b->Rate);
  EXPECT_EQ(a->Kind, b->Kind);
  EXPECT_EQ(a->Kinds, b->Kinds);
  EXPECT_EQ(a->Names->Text(), b->Names->Text());
}

}  // namespace vq::test
