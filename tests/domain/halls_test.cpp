// Halls: table names and numbers per restaurant, rated devices and their
// rater key, serving-position colours, hall-plan pictures (LZW-packed blobs,
// the HPData file), the SQL round trip of a large plan, and the notifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "collection_fixture.h"
#include "core/data/lzw.h"
#include "domain/halls/halls.h"
#include "domain/model/itemedit.h"
#include "domain/settings/parameters.h"
#include "domain/staff/manuser.h"
#include "domain_fixture.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlcollprp.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "rtl/scopeguard.h"
#include "support/localdb_fixture.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

constexpr const char* kAlias = "vq7halls";

class HallsTest : public DomainFixture {
 protected:
  HallsTest() {
    dir_ = std::filesystem::temp_directory_path() / ("vq_halls_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    LocalDataFolderHook.Set([this] { return dir_.string(); });
    ResetSQLRWQueries();
    plans_ = RegisterLoaded<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    tables_ = RegisterLoaded<Tvq7Tables>(kTablesRefNo, "TABLES");
    positions_ = RegisterLoaded<TServingPositions>(kServingPositionsRefNo, "SERVINGPOSITIONS");
    AddPlan(1, 100);
    AddPlan(2, 100);
    AddPlan(3, 200);
  }
  ~HallsTest() override {
    intf_.Reset();
    if (storeInstalled_) SetSQLItemPropsStore(kCollectionPropsSlot, previousStore_);
    TvqdbSQLiteCMN::Class().CloseDBAlias(kAlias);
    ResetSQLRWQueries();
    LocalDataFolderHook.Reset();
    NewHallPlanBitmapHook.Reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  THallPlan* AddPlan(int32_t ident, int32_t restaurant) {
    auto* p = static_cast<THallPlan*>(plans_->CreateItem(ident));
    p->FRestaurant = TLinkToRestaurant(restaurant);
    return p;
  }
  Tvq7Table* AddTable(int32_t ident, const std::string& name, int32_t plan, TRecordStatus status = rsActive) {
    auto* t = static_cast<Tvq7Table*>(tables_->CreateItem(ident));
    t->SetFlag(TReferentItem::rfLoading, true);
    t->SetName(dynstr040(name));
    t->SetFlag(TReferentItem::rfLoading, false);
    t->FHall = TLinkToHallPlan(plan);
    t->FStatus = status;
    return t;
  }
  // A reference database with the hall-plan table, bound to the plans; with
  // nested, the table is made for its collection, so the items get a table
  // of their own and the collection-property store keeps them there.
  void OpenDatabase(bool nested = false) {
    const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
    const std::string file = (dir_ / "ref.db").string();
    driver.createVQDataBase(file, "");
    driver.OpenDBAlias(file, "", kAlias);
    TSchemaTable plans;
    plans.TableName = "HALLPLANS";
    plans.ItemClass = THallPlan::StaticClass();
    plans.BlobNames = {"DFM", "HALLPLANIMAGE24", "ORDIMG04", "ORDIMG24", "SERVIMG"};
    plans.RefNo = kHallPlansRefNo;
    plans.Generator = 10056;
    if (nested) {
      plans.Collection = plans_;
      previousStore_ = GetSQLItemPropsStore(kCollectionPropsSlot);
      InstallSQLCollectionPropsStore();
      storeInstalled_ = true;
    }
    CreateSchema(driver, kAlias, {plans}, "vq7.abs", 806050010);
    intf_ = IPtr<IItemSaveLoadIntf>(new TItemSaveLoadIntf(&driver, true, nullptr, kAlias));
    plans_->Storage().BindItemSaveLoad(IPtr<IInterface>(intf_.Get()));
  }

  std::filesystem::path dir_;
  THallPlans* plans_ = nullptr;
  Tvq7Tables* tables_ = nullptr;
  TServingPositions* positions_ = nullptr;
  IPtr<IItemSaveLoadIntf> intf_;
  ISQLItemPropsStorePtr previousStore_;
  bool storeInstalled_ = false;
};

TEST_F(HallsTest, TableNamesAreUniquePerRestaurantWithoutCase) {
  AddTable(1, "Terrace", 1);
  Tvq7Table* other = AddTable(2, "Bar", 2);
  EXPECT_EQ(CodeOf([&] { other->SetName(dynstr040("TERRACE")); }), 530);
  EXPECT_EQ(other->FName.Value(), "Bar");
  other->FHall = TLinkToHallPlan(3);  // another restaurant
  EXPECT_EQ(CodeOf([&] { other->SetName(dynstr040("TERRACE")); }), 0);
  EXPECT_EQ(other->FName.Value(), "TERRACE");
  // An inactive table clashes with nobody; refreshing an active one re-checks.
  Tvq7Table* draft = AddTable(3, "x", 1, rsInactive);
  draft->SetName(dynstr040("terrace"));
  draft->FStatus = rsActive;
  draft->FMaxGuests = 4;
  EXPECT_EQ(CodeOf([&] { draft->RefreshDerived(); }), 530);
  // Names keep at most ten characters.
  draft->SetName(dynstr040("A very long table name"));
  EXPECT_EQ(draft->FName.Value(), "A very lon");
}

TEST_F(HallsTest, NamesAndNumbersFillEachOther) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {{"12", 12}, {"Twelve", 0}, {"-3", -3}};
  int32_t ident = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tvq7Table* t = AddTable(++ident, "", 1, rsInactive);
    t->SetName(dynstr040(c.name));
    EXPECT_EQ(t->FCode, c.code);
  }
  Tvq7Table* t = AddTable(20, "", 1, rsInactive);
  t->SetCode(7);
  EXPECT_EQ(t->FName.Value(), "7");
  t->SetCode(8);  // a name is kept
  EXPECT_EQ(t->FName.Value(), "7");
  Tvq7Table* numbered = AddTable(21, "", 1, rsInactive);
  numbered->FCode = 5;
  numbered->SetName(dynstr040("44"));
  EXPECT_EQ(numbered->FCode, 5);
}

TEST_F(HallsTest, TableRules) {
  Tvq7Table* table = AddTable(1, "T1", 1);
  EXPECT_EQ(CodeOf([&] { table->RefreshDerived(); }), 470);
  table->FMaxGuests = 4;
  EXPECT_EQ(CodeOf([&] { table->RefreshDerived(); }), 0);
  Tvq7Table* billiard = AddTable(2, "B1", 1);
  billiard->FHallPlanItemKind = pikRated;
  EXPECT_EQ(CodeOf([&] { billiard->RefreshDerived(); }), 5092);
  billiard->FTariff = TLinkToVQ7MenuItemTarif(9);
  EXPECT_EQ(CodeOf([&] { billiard->RefreshDerived(); }), 0);

  EXPECT_TRUE(table->GetDeviceFlag(rdfShutDownOnLimitExceeded));
  EXPECT_TRUE(table->GetAllowReservation());
  table->SetAllowReservation(false);
  EXPECT_TRUE(table->FDeviceFlags.Contains(rdfNoReservationAllowed));
  table->SetDeviceFlag(12, true);
  EXPECT_EQ(table->FDeviceFlags.Bits(), 0x5u);

  TTableGroup group;
  EXPECT_EQ(CodeOf([&] { group.SetDepartCode(99); }), 0);
  EXPECT_EQ(CodeOf([&] { group.SetDepartCode(100); }), 5069);
  EXPECT_EQ(CodeOf([&] { group.SetDepartCode(-1); }), 5069);
  EXPECT_EQ(group.FDepartCode, 99);

  table->SetAttribute(5, true);
  table->SetAttribute(5, true);
  EXPECT_EQ(table->GetTableAttributes()->GetCount(), 1);
  table->SetAttribute(5, false);
  EXPECT_FALSE(table->HasAttribute(5));
}

TEST_F(HallsTest, RatedDevicesShareNoRaterAndLaneInARestaurant) {
  auto rated = [&](int32_t ident, int32_t plan, TRecordStatus status) {
    Tvq7Table* t = AddTable(ident, "R" + std::to_string(ident), plan, status);
    t->FHallPlanItemKind = pikRated;
    t->FLogDevice = 3;
    t->FLane = 1;
    return t;
  };
  rated(1, 1, rsActive);
  Tvq7Table* sameRestaurant = rated(2, 2, rsActive);
  Tvq7Table* inactive = rated(3, 1, rsInactive);
  Tvq7Table* elsewhere = rated(4, 3, rsActive);
  tables_->RebuildIndexes();
  EXPECT_EQ(CodeOf([&] { tables_->CheckSecondaryKeys(sameRestaurant); }), 4121);
  EXPECT_EQ(CodeOf([&] { tables_->CheckSecondaryKeys(inactive); }), 0);
  EXPECT_EQ(CodeOf([&] { tables_->CheckSecondaryKeys(elsewhere); }), 0);
  std::string key;
  elsewhere->GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("\xC8\0\0\0\x03\0\0\0\x01\0\0\0", 12));
}

// The edit path itself refuses a rated device that would share its rater
// and lane with another active one in the same restaurant, and lets a
// device with a lane of its own post.
TEST_F(HallsTest, APostedRatedDeviceMayNotShareRaterAndLane) {
  CurrentManUser().GetPrivileges()->Include(kRatedDeviceRight);
  auto rated = [&](int32_t ident, int32_t plan, int32_t lane) {
    Tvq7Table* t = AddTable(ident, "R" + std::to_string(ident), plan);
    t->FHallPlanItemKind = pikRated;
    t->FTariff = TLinkToVQ7MenuItemTarif(9);
    t->FLogDevice = 3;
    t->FLane = lane;
    return t;
  };
  rated(1, 1, 1);
  Tvq7Table* elsewhere = rated(2, 3, 1);
  Tvq7Table* otherLane = rated(3, 2, 2);
  tables_->RebuildIndexes();
  struct Case {
    Tvq7Table* table;
    int32_t plan;
    int32_t lane;
    int32_t code;
  };
  const Case cases[] = {{elsewhere, 2, 1, 4121}, {otherLane, 2, 1, 4121}, {otherLane, 2, 5, 0}, {elsewhere, 3, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] {
                EditAndPost(c.table, [&] {
                  c.table->FHall = TLinkToHallPlan(c.plan);
                  c.table->FLane = c.lane;
                });
              }),
              c.code)
        << "table " << c.table->GetIdent() << " to plan " << c.plan << " lane " << c.lane;
    EXPECT_FALSE(c.table->IsEditing());
  }
}

TEST_F(HallsTest, EveryEditOfARatedDeviceNeedsItsPrivilege) {
  Tvq7Table* plain = AddTable(1, "T1", 1);
  Tvq7Table* rated = AddTable(2, "R2", 1);
  rated->FHallPlanItemKind = pikRated;
  for (int32_t kind : {0, 2, 7}) {
    EXPECT_EQ(CodeOf([&] { rated->Edit(kind); }), 610) << kind;
    EXPECT_EQ(CodeOf([&] { plain->Edit(kind); }), 0) << kind;
  }
  CurrentManUser().GetPrivileges()->Include(kRatedDeviceRight);
  EXPECT_EQ(CodeOf([&] { rated->Edit(0); }), 0);
}

TEST_F(HallsTest, ServingPositionColours) {
  test::TScriptedContext context;
  auto* root = static_cast<TServingPosition*>(positions_->CreateItem(0));
  EXPECT_EQ(root->FBColor.Value(), clNoColor);
  context.Random.Answer = [](int32_t n) {
    EXPECT_EQ(n, 139);  // the last colour is never drawn
    return 138;
  };
  auto* fresh = static_cast<TServingPosition*>(positions_->CreateItem(1));
  fresh->InitNew();
  EXPECT_EQ(fresh->FBColor.Value(), HtmlColorTable()[138]);
  EXPECT_EQ(HtmlColorTable()[0], 0xFFF8F0);    // AliceBlue as blue-green-red
  EXPECT_EQ(HtmlColorTable()[139], 0x32CD9A);  // YellowGreen
  // One read from storage keeps its colour.
  positions_->MarkUnloaded();
  auto* loaded = static_cast<TServingPosition*>(positions_->CreateItem(2));
  loaded->FBColor = vcl::TColor(0x123456);
  loaded->InitNew();
  EXPECT_EQ(loaded->FBColor.Value(), 0x123456);
}

// Saves a plan of 200 tables with its form and packed picture and loads the
// collection back from the database opened before.
void RoundTripTwoHundredTables(THallPlans* plans, IItemSaveLoadIntf* intf) {
  THallPlan* plan = plans->Find<THallPlan>(1);
  plan->FName = dynstr040("Main hall");
  plan->FHPType = itOrdnl24;
  std::string dfm = "object HallPlan\r\n";
  for (int32_t i = 1; i <= 200; ++i) {
    auto* item = static_cast<THallPlanItem*>(plan->GetItems()->CreateItem(1000 + i));
    item->FLeft = i * 7;
    item->FTop = i * 3;
    item->FImageIndex = i % 5;
    item->FText = String40(i % 3 ? "T" + std::to_string(i) : "\"Big\", table " + std::to_string(i));
    item->FTextAlign = THallItemTextAlign(i % 5);
    item->FFontColor = 0x00FF00 + i;
    item->FTouchRange = i % 9;
    item->FSynchronized = i % 2 == 0;
    dfm += "  object T" + std::to_string(i) + ": THallButton\r\n  end\r\n";
  }
  dfm += "end\r\n";
  std::string picture;
  for (int32_t i = 0; i < 40000; ++i) picture += char((i / 97) % 7);

  intf->saveItem(plan);
  ASSERT_TRUE(plan->WriteBlob("DFM", dfm));
  ASSERT_TRUE(plan->WriteBlob("ORDIMG24", picture));

  // The picture is stored packed, the form text as it is.
  std::string stored;
  ASSERT_TRUE(intf->loadBlob(plan, "ORDIMG24", stored));
  EXPECT_LT(stored.size(), picture.size());
  std::string unpacked;
  EXPECT_EQ(LZWDecompressBytes(stored, unpacked, THallPlan::kMaxPictureSize), kLZWOk);
  EXPECT_EQ(unpacked, picture);

  // The collection reads the plan back from the database.
  THallPlanItems expected;
  expected.Assign(plan->GetItems());
  plans->FreeAll();
  ASSERT_TRUE(intf->loadCollection(plans, nullptr));
  auto* again = plans->Find<THallPlan>(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->FName.Value(), "Main hall");
  EXPECT_EQ(again->FHPType, itOrdnl24);
  EXPECT_EQ(again->GetItems()->GetCount(), 200);
  EXPECT_TRUE(again->GetItems()->SameAs(expected));
  std::string dfmAgain, pictureAgain;
  ASSERT_TRUE(again->ReadBlob("DFM", dfmAgain));
  ASSERT_TRUE(again->ReadBlob("ORDIMG24", pictureAgain));
  EXPECT_EQ(dfmAgain, dfm);
  EXPECT_EQ(pictureAgain, picture);
  auto bitmap = std::dynamic_pointer_cast<THallPlanBytesBitmap>(again->GetPicture());
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Bytes, picture);
}

TEST_F(HallsTest, PlanWithTwoHundredTablesRoundTripsThroughSQL) {
  OpenDatabase();
  RoundTripTwoHundredTables(plans_, intf_.Get());
}

TEST_F(HallsTest, PlanItemsRoundTripThroughTheirOwnTable) {
  OpenDatabase(true);
  RoundTripTwoHundredTables(plans_, intf_.Get());
  // One row per table in "HallPlanItems"; the plans table has no items column.
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  auto rows = driver.executeQuery(
      kAlias, "SELECT COUNT(*) FROM [HALLPLANITEMS] WHERE [HALLPLAN] = 1 AND IFNULL([DBSTATUS], 0) <> -1", {});
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(rows->Fields(0).AsInteger(), 200);
  auto columns = driver.executeQuery(
      kAlias, "SELECT COUNT(*) FROM pragma_table_info('HALLPLANS') WHERE UPPER(name) = 'ITEMS'", {});
  EXPECT_EQ(columns->Fields(0).AsInteger(), 0);
}

// A stored picture that would unpack past the most a plan's picture takes is
// refused with a note in the log, before it is unpacked whole.
TEST_F(HallsTest, APictureThatUnpacksPastItsBoundIsRefused) {
  std::string bomb;
  ASSERT_EQ(LZWCompressBytes(std::string(size_t(THallPlan::kMaxPictureSize) + 1, '\0'), bomb), kLZWOk);
  ASSERT_LT(bomb.size(), size_t(64) << 10);
  ScopedLogCapture log;
  EXPECT_EQ(THallPlan::UnpackBlob("HALLPLANIMAGE24", bomb), "");
  const std::vector<std::string> lines = log.Lines();
  const std::string expected =
      "Hall plan picture HALLPLANIMAGE24 unpacks to more than " + std::to_string(THallPlan::kMaxPictureSize) + " bytes";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(expected) != std::string::npos;
  })) << ::testing::PrintToString(lines);
}

TEST_F(HallsTest, PictureInFileModeGoesThroughTheHPDataFolder) {
  OpenDatabase();
  THallPlan* plan = plans_->Find<THallPlan>(2);
  intf_->saveItem(plan);
  ASSERT_TRUE(plan->WriteBlob("HALLPLANIMAGE24", "BM-first"));
  plan->SetLoadMode(lmFile);
  const std::string file = (dir_ / "HPData" / "00000002.BMP").string();
  EXPECT_EQ(plan->GetPictureFileName(), file);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "HPData"));

  auto first = std::dynamic_pointer_cast<THallPlanBytesBitmap>(plan->GetPicture());
  EXPECT_EQ(first->Bytes, "BM-first");
  EXPECT_FALSE(plan->IsPictureReloadMarked());
  // Afterwards the file is read, not the blob.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "BM-file";
  auto second = std::dynamic_pointer_cast<THallPlanBytesBitmap>(plan->GetPicture());
  EXPECT_EQ(second->Bytes, "BM-file");
  // Another picture kind is read from its blob again (missing: empty).
  plan->SetHPType(itServPos);
  EXPECT_TRUE(plan->IsPictureReloadMarked());
  EXPECT_EQ(std::dynamic_pointer_cast<THallPlanBytesBitmap>(plan->GetPicture())->Bytes, "");
  // A damaged packed picture is logged and read as empty.
  EXPECT_EQ(THallPlan::UnpackBlob("SERVIMG", "\xFF\xFF\xFF"), "");
  EXPECT_EQ(THallPlan::UnpackBlob("DFM", "\xFF\xFF\xFF"), "\xFF\xFF\xFF");
}

// A picture cache that cannot be written (a full disk) is logged, and the
// picture still comes from its blob, now and on the next call, until the
// file is written whole.
TEST_F(HallsTest, APictureCacheThatCannotBeWrittenIsLoggedAndNotRead) {
  OpenDatabase();
  THallPlan* plan = plans_->Find<THallPlan>(2);
  intf_->saveItem(plan);
  ASSERT_TRUE(plan->WriteBlob("HALLPLANIMAGE24", "BM-first"));
  plan->SetLoadMode(lmFile);
  const std::filesystem::path file = dir_ / "HPData" / "00000002.BMP";
  std::filesystem::create_symlink("/dev/full", file);
  {
    ScopedLogCapture log;
    EXPECT_EQ(std::dynamic_pointer_cast<THallPlanBytesBitmap>(plan->GetPicture())->Bytes, "BM-first");
    const std::vector<std::string> lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find("Hall plan picture not cached: Cannot create file") != std::string::npos &&
             line.find(file.string()) != std::string::npos;
    })) << ::testing::PrintToString(lines);
  }
  EXPECT_TRUE(plan->IsPictureReloadMarked());
  EXPECT_EQ(std::dynamic_pointer_cast<THallPlanBytesBitmap>(plan->GetPicture())->Bytes, "BM-first");

  std::filesystem::remove(file);
  EXPECT_EQ(std::dynamic_pointer_cast<THallPlanBytesBitmap>(plan->GetPicture())->Bytes, "BM-first");
  EXPECT_FALSE(plan->IsPictureReloadMarked());
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "BM-first");
}

// The program's notifier is ready once the four collections it watches have
// loaded: hall plans, tables, serving positions and image nodes.
TEST_F(HallsTest, TheLoadedCollectionsMakeTheProgramsNotifierReady) {
  StartHallUnit();  // a notifier of this test's own
  ASSERT_NE(HallPlanNotifier(), nullptr);
  auto* nodes = RegisterLoaded<TImageNodes>(kImageNodesRefNo, "IMAGENODES");
  for (TReferentCollection* c : {static_cast<TReferentCollection*>(plans_), static_cast<TReferentCollection*>(tables_),
                                 static_cast<TReferentCollection*>(positions_)})
    c->AfterLoaded();
  EXPECT_FALSE(HallPlanNotifier()->IsReady());
  nodes->AfterLoaded();
  EXPECT_TRUE(HallPlanNotifier()->IsReady());
}

TEST_F(HallsTest, NotifierDeliversTableChangesToWindows) {
  THallPlanNotifier notifier;
  for (TReferentCollection* c : {static_cast<TReferentCollection*>(plans_), static_cast<TReferentCollection*>(tables_),
                                 static_cast<TReferentCollection*>(positions_)})
    notifier.RegisterCollection(c);
  EXPECT_FALSE(notifier.IsReady());
  notifier.RegisterCollection(plans_);  // the image nodes' turn in the real program
  EXPECT_TRUE(notifier.IsReady());

  THallPlan* plan = plans_->Find<THallPlan>(1);
  auto* placed = static_cast<THallPlanItem*>(plan->GetItems()->CreateItem(5));
  placed->FSynchronized = true;
  Tvq7Table* table = AddTable(5, "T5", 1);

  std::vector<std::pair<int32_t, TNotifyChangeType>> seen;
  int form = 0, otherForm = 0;
  notifier.AddListener(&otherForm, [](const THallPlanEvent&) { throw Exception("window closed"); });
  notifier.AddListener(&form, [&](const THallPlanEvent& e) { seen.emplace_back(e.ObjectKind, e.ChangeType); });
  notifier.AddListener(nullptr, [&](const THallPlanEvent&) { ADD_FAILURE() << "no form, no listener"; });

  tables_->NotifyBefore(5, table, 0, nullptr, 0, nUpdated);
  table->FName = dynstr040("Window");
  table->FVisualFlags = bsPictureLeft;
  tables_->NotifyAfter(5, table, 0, nullptr, 0, nUpdated);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(1, nUpdated));
  EXPECT_EQ(placed->FText.Value(), "Window");
  EXPECT_EQ(placed->FTextAlign, htaRight);
  EXPECT_EQ(notifier.PendingCount(), 0u);

  // An unchanged look sends nothing; a deactivated table leaves the plans.
  seen.clear();
  tables_->NotifyBefore(5, table, 0, nullptr, 0, nUpdated);
  table->FStatus = rsInactive;
  tables_->NotifyAfter(5, table, 0, nullptr, 0, nUpdated);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(1, nDeleted));
  EXPECT_EQ(plan->GetItems()->Find(5), nullptr);

  notifier.RemoveListeners(&form);
  seen.clear();
  tables_->NotifyAfter(5, table, 0, nullptr, 0, nDeleted);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vq::test
