// Creating the collections from the creation table and loading them in the
// load order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>
#include "domain/halls/selectors.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/nameditems.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/employees.h"
#include "domain/sync/domainsync.h"

#include "loader_classes.h"
#include "loader_fixture.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/colxml.h"
#include "refload/reftable.h"
#include "refload/sqlcustprp.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/sync/netsync.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TReferentCollection* Named(const std::string& name) { return FindCollectionByName(name, false, false); }

// A SQLite references base in a temporary folder with the given tables,
// installed as the references base until the end of the scope.
class TTestReferencesBase {
 public:
  explicit TTestReferencesBase(const std::vector<TSchemaTable>& tables) {
    driver_.createVQDataBase(folder_.File("refs.db"), "");
    driver_.OpenDBAlias(folder_.File("refs.db"), "", TRefsBaseIntf::GetAlias());
    CreateSchema(driver_, TRefsBaseIntf::GetAlias(), tables, "vq7.abs", 806050010);
    TRefsBaseIntf::Reset();
    TRefsBaseIntf::SetDBIntfClass(&driver_);
    TRefsBaseIntf::CreateItemSaveLoad(nullptr);
  }
  ~TTestReferencesBase() {
    TRefsBaseIntf::Reset();
    driver_.CloseDBAlias(TRefsBaseIntf::GetAlias());
  }
  const TVQDBIntf& Driver() const { return driver_; }

 private:
  TTempFolder folder_;
  const TVQDBIntf& driver_ = TvqdbSQLiteCMN::Class();
};

// The reference server's collections of table (Remote = false).
void CreateServerSide(std::span<const TRefCreationEntry> table) {
  TRefCreationOptions options;
  options.Remote = false;
  options.Table = table;
  CreateReferencesEx(options);
}

// A small table over real fixed numbers with the test's classes: an unknown
// collection class with classifier settings, its leaf, an unknown item class,
// a source-mode-1 row and the collections the load tests count.
constexpr TRefCreationEntry kSmall[] = {
    {102, "REFTABLES", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {199, "EVENTSLOGS", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr,
     cfNotInExchange, piNone},
    {70, "DEVICES", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {33, "TAXES", "TNoSuchTaxesClass", "TLoaderNode", "", 0, 2, 2, 3, true, "Node", 0, piNone},
    {36, "TAXRATES", "TNoSuchRatesClass", "TLoaderLeaf", "", 33, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {9, "KURSES", "TLoaderCounting", "TNoSuchItemClass", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {230, "GLOBALSHIFTS", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr,
     cfSourceMode1, piNone},
    {71, "CASHES", "TLoaderCounting", "TLoaderLeaf", "Cashes", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {77, "SELECTORTYPEVSTRADEOBJ", "TReferentCollection", "TSelectorTypeVSTradeObj", "", 0, kUnset, kUnset, kUnset,
     false, nullptr, 0, piNone},
};

class CreateReferencesTest : public LoaderFixture {
 protected:
  int CreateSmall(bool remote, const std::string& server = "REFSRV", uint8_t flags = 0) {
    TRefCreationOptions options;
    options.ServerName = server;
    options.Flags = flags;
    options.Remote = remote;
    options.Table = kSmall;
    return CreateReferencesEx(options);
  }
};

TEST_F(CreateReferencesTest, EveryRowWithARegisteredItemClassIsCreatedAsTheTableSays) {
  const int skipped = CreateReferences("REFSRV", 0);
  int expectedSkipped = 0;
  for (const TRefCreationEntry& e : RefCreationTable()) {
    if (e.IsLeafOnly()) continue;
    SCOPED_TRACE(e.TableName);
    TReferentCollection* c = Named(e.TableName);
    TClass itemClass = GetClass(e.ItemClass);
    if (itemClass == nullptr) {
      ++expectedSkipped;
      EXPECT_EQ(c, nullptr);
      EXPECT_EQ(log_->Count(std::string("Collection ") + e.TableName + "(#"), 1);
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRefID(), e.RefNo);
    EXPECT_EQ(c->GetItemClass(), itemClass);
    EXPECT_EQ(c->Storage().TableName(), *e.DataName ? e.DataName : e.TableName);
    EXPECT_TRUE(c->IsServerSynchronised());
    EXPECT_EQ(c->GetRemoteServer(), "REFSRV");
    EXPECT_EQ(c->GetSyncMode(), TReferentCollection::smEvents);
    EXPECT_TRUE(c->IsServerCollection());
    EXPECT_NE(dynamic_cast<TVQ7Synchronizer*>(c->GetSynchronizerObject()), nullptr);
    EXPECT_TRUE(c->GetGeneratedProps()) << "its items' generated properties follow their sources";
    if (e.Flags & cfEmptyBlobNames) {
      EXPECT_TRUE(c->GetBlobFields() && c->GetBlobFields()->Count() == 0);
    }
    // A domain collection class is used as it is: none falls back.
    if (TClass registered = GetClass(e.CollectionClass); registered != nullptr) {
      EXPECT_EQ(c->ClassType(), registered);
    }
    if (e.HasClassifierSettings() || RefCreationHasLeaves(e.RefNo)) {
      auto* classifier = dynamic_cast<TClassifier*>(c);
      ASSERT_NE(classifier, nullptr);
      if (e.ChildMode != kUnset) {
        EXPECT_EQ(classifier->OwnChildMode, e.ChildMode);
      }
      if (e.LeafLinkMode != kUnset) {
        EXPECT_EQ(classifier->LeafChildMode, e.LeafLinkMode);
      }
      if (e.HierarchyFlags != kUnset) {
        EXPECT_EQ(classifier->Options, e.HierarchyFlags);
      }
      if (e.FlatTree) {
        EXPECT_TRUE(classifier->FlatTree);
      }
      if (e.ParentPropName) {
        EXPECT_EQ(classifier->ParentFieldName, e.ParentPropName);
      }
    }
  }
  EXPECT_EQ(skipped, expectedSkipped);
  EXPECT_EQ(log_->Count("is not a classifier class"), 0);
  // Every leaf row hangs its collection under its parent, when both exist.
  for (const TRefCreationEntry& e : RefCreationTable()) {
    if (e.Parent == 0) continue;
    auto* parent = dynamic_cast<TClassifier*>(CollectionByRefNo(e.Parent));
    TReferentCollection* leaf = CollectionByRefNo(e.RefNo);
    if (parent == nullptr || leaf == nullptr) continue;
    EXPECT_GE(parent->GetLeafCollections().IndexOf(leaf), 0) << e.TableName << " under " << parent->GetNameText();
  }
  auto* hallPlans = dynamic_cast<TClassifier*>(CollectionByRefNo(59));
  if (hallPlans != nullptr && CollectionByRefNo(55) && CollectionByRefNo(56)) {
    ASSERT_EQ(hallPlans->GetLeafCollections().Count(), 2);
    EXPECT_EQ(hallPlans->GetLeafCollections().GetCollection(0), CollectionByRefNo(55));
  }
}

// Trade groups, documents and report groups name the parent of their own
// items otherwise than their leaves do: both trees are wired.
TEST_F(CreateReferencesTest, OwnTreesAndLeafLinksFollowTheirOwnParentProperties) {
  CreateReferences("REFSRV", 0);
  EXPECT_EQ(log_->Count("CreateReferences: setting up"), 0);
  struct Case {
    int16_t RefNo, LeafRefNo;
    const char* OwnParent;
    std::function<void(TReferentItem* group, int32_t parent)> SetGroupParent;
    std::function<void(TReferentItem* leaf, int32_t parent)> SetLeafParent;
  };
  const Case cases[] = {
      {kTradeGroupsRefNo, kTradeGroupDetailsRefNo, "Ancestor",
       [](TReferentItem* g, int32_t p) { static_cast<TTradeGroup*>(g)->FAncestor = TLinkToTradeGroup(p); },
       [](TReferentItem* l, int32_t p) { static_cast<TTradeGroupDetail*>(l)->FParent = TLinkToTradeGroup(p); }},
      {72, 45, "Document",
       [](TReferentItem* g, int32_t p) { static_cast<TVQ7Document*>(g)->FDocument = TLinkToDocument(p); },
       [](TReferentItem* l, int32_t p) { static_cast<TMaket*>(l)->FDocument = TLinkToDocument(p); }},
      {126, 125, "RepGroup", [](TReferentItem* g, int32_t p) { static_cast<Tvq7OlapReportGroup*>(g)->FRepGroup = p; },
       [](TReferentItem* l, int32_t p) { static_cast<Tvq7OlapReport*>(l)->FRepGroup = p; }},
  };
  for (const Case& c : cases) {
    auto* tree = dynamic_cast<TClassifier*>(CollectionByRefNo(c.RefNo));
    TReferentCollection* leaves = CollectionByRefNo(c.LeafRefNo);
    ASSERT_TRUE(tree && leaves) << c.RefNo;
    SCOPED_TRACE(tree->GetNameText());
    ASSERT_NE(tree->GetParentPropInfo(), nullptr);
    EXPECT_TRUE(SameText(tree->GetParentPropInfo()->Name, c.OwnParent));
    auto* top = static_cast<TReferentItem*>(tree->CreateItem(1));
    auto* sub = static_cast<TReferentItem*>(tree->CreateItem(2));
    c.SetGroupParent(sub, 1);
    auto* leaf = static_cast<TReferentItem*>(leaves->CreateItem(3));
    c.SetLeafParent(leaf, 2);
    leaves->MarkLoaded();
    tree->MarkLoaded();
    EXPECT_EQ(tree->GetParentItem(sub), top);
    EXPECT_EQ(tree->GetParentItem(leaf), sub);
    EXPECT_TRUE(HasChild(top, sub));
    EXPECT_FALSE(HasChild(top, leaf));
  }
}

TEST_F(CreateReferencesTest, RolesShowTheirEmployeesThroughTheLinkIndex) {
  CreateReferences("REFSRV", 0);
  EXPECT_EQ(log_->Count("is not available"), 0);
  auto* roles = dynamic_cast<TClassifier*>(CollectionByRefNo(kRolesRefNo));
  auto* links = dynamic_cast<TEmployeeRoleItems*>(CollectionByRefNo(kEmployeeRolesRefNo));
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  ASSERT_TRUE(roles && links && employees);
  auto* role = static_cast<TReferentItem*>(roles->CreateItem(5));
  auto* other = static_cast<TReferentItem*>(roles->CreateItem(6));
  auto* employee = static_cast<TReferentItem*>(employees->CreateItem(7));
  auto* link = static_cast<TEmployeeRoleItem*>(links->CreateItem(1));
  link->FParent = TLinkToRoleItem(5);
  link->FChild = TLinkToEmployee(7);
  roles->MarkLoaded();
  links->MarkLoaded();
  employees->MarkLoaded();
  EXPECT_EQ(GetChildCount(role), 1);
  EXPECT_EQ(GetChildItem(role, 0), employee);
  EXPECT_TRUE(HasChild(role, employee));
  EXPECT_FALSE(HasChild(other, employee));
  EXPECT_EQ(GetChildCount(other), 0);
}

TEST_F(CreateReferencesTest, UnknownClassesFallBackOrAreReportedAndLeftOut) {
  RefLoader().SourceMode = TReferentCollection::smDBSync;
  RefLoader().LockOnEdit = true;
  EXPECT_EQ(CreateSmall(true), 1);
  EXPECT_EQ(Named("KURSES"), nullptr);
  EXPECT_EQ(log_->Count("Collection KURSES(#9) is not created: its item class TNoSuchItemClass is not registered"), 1);
  // With classifier settings: a classifier; without: a plain collection.
  TReferentCollection* taxes = Named("TAXES");
  ASSERT_NE(taxes, nullptr);
  EXPECT_EQ(taxes->ClassType(), TClassifier::StaticClass());
  TReferentCollection* rates = Named("TAXRATES");
  ASSERT_NE(rates, nullptr);
  EXPECT_EQ(rates->ClassType(), TReferentCollection::StaticClass());
  auto* classifier = static_cast<TClassifier*>(taxes);
  EXPECT_EQ(classifier->GetLeafCollections().IndexOf(rates), 0);
  EXPECT_EQ(classifier->OwnChildMode, 2);
  EXPECT_EQ(classifier->ParentFieldName, "Node");
  EXPECT_TRUE(classifier->FlatTree);
  // The global source mode, except where the table says 1.
  EXPECT_EQ(taxes->GetSyncMode(), TReferentCollection::smDBSync);
  EXPECT_EQ(Named("GLOBALSHIFTS")->GetSyncMode(), TReferentCollection::smEvents);
  EXPECT_TRUE(taxes->GetLockOnEdit());
  EXPECT_EQ(Named("CASHES")->Storage().TableName(), "Cashes");
  auto* net = dynamic_cast<TNetSynchronizer*>(taxes->GetSynchronizerObject());
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(net->AcceptMissingCollection);
  EXPECT_EQ(RefServerName, "REFSRV");
}

TEST_F(CreateReferencesTest, RepeatedCallsAndTheServerSide) {
  CreateSmall(false, "");
  TReferentCollection* taxes = Named("TAXES");
  ASSERT_NE(taxes, nullptr);
  // The reference server's own collections: no server binding, its own name.
  EXPECT_FALSE(taxes->IsServerSynchronised());
  EXPECT_EQ(taxes->GetRemoteServer(), "STATION1");
  try {
    CreateSmall(false, "");
    ADD_FAILURE() << "a second creation passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("CreateReferences: can not call references initialization more than once"),
              std::string::npos);
  }
  // Allowed again, the same collections stay.
  CreateSmall(false, "", crAllowRepeat);
  EXPECT_EQ(Named("TAXES"), taxes);
}

TEST_F(CreateReferencesTest, TheReferencesBaseServesAllButTheNeverBoundNumbers) {
  RegisterSQLiteKinds();
  TRefsBaseIntf::Reset();
  TRefsBaseIntf::SetDBIntfClass(&TvqdbSQLiteCMN::Class());
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);
  CreateSmall(false, "");
  IInterface* base = TRefsBaseIntf::ItemSaveLoad().Get();
  // A classifier binds its leaves first.
  BindToReferencesBase(Named("TAXES"));
  EXPECT_EQ(Named("TAXES")->GetItemSaveLoad().Get(), base);
  EXPECT_EQ(Named("TAXRATES")->GetItemSaveLoad().Get(), base);
  // The global shifts (230) never read the references base.
  BindToReferencesBase(Named("GLOBALSHIFTS"));
  EXPECT_EQ(Named("GLOBALSHIFTS")->GetItemSaveLoad().Get(), nullptr);
  TRefsBaseIntf::Reset();
}

TEST_F(CreateReferencesTest, NoReferenceManagerIs492) {
  StopBaseReferenceManager();
  // The failed start winds its task down in timed pauses.
  std::atomic<bool> done = false;
  std::thread ticker([&] {
    while (!done) {
      clock_.Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(CodeOf([] { CreateReferences("", 0); }), 492);
  done = true;
  ticker.join();
  if (AllReferences() == nullptr) StartBaseReferenceManager(false, "STATION1");
}

class LoadReferencesTest : public CreateReferencesTest {
 protected:
  LoadReferencesTest() {
    CreateSmall(false, "");
    TLoaderCounting::SkipRealLoad = false;
  }
  ~LoadReferencesTest() override { TLoaderCounting::SkipRealLoad = false; }
  TLoaderCounting* Counting(const std::string& name) { return dynamic_cast<TLoaderCounting*>(Named(name)); }
};

TEST_F(LoadReferencesTest, LoadsInOrderWithProgressAndLogLines) {
  std::vector<int> steps;
  int total = 0;
  LoadReferences(false, [&](int done, int count, bool&) {
    steps.push_back(done);
    total = count;
  });
  EXPECT_EQ(total, 109);
  ASSERT_EQ(steps.size(), 109u);
  EXPECT_EQ(steps.back(), 109);
  EXPECT_EQ(log_->Count("LoadReferences started (109 collections)"), 1);
  EXPECT_EQ(log_->Count("LoadReferences finished."), 1);
  EXPECT_EQ(Counting("REFTABLES")->Loads, 1);
  EXPECT_EQ(Counting("DEVICES")->Loads, 2);
  EXPECT_TRUE(Named("TAXES")->IsLoaded());
  EXPECT_TRUE(vq::AllReferencesLoaded);
}

TEST_F(CreateReferencesTest, TheServerSideReadsItsCollectionsFromTheReferencesBase) {
  // The reference server's recipe over a real SQLite references base.
  static constexpr TRefCreationEntry kDevices[] = {
      {70, "DEVICES", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone}};
  TSchemaTable devices;
  devices.TableName = "DEVICES";
  devices.ItemClass = TLoaderLeaf::StaticClass();
  devices.RefNo = 70;
  devices.BlobNames = {"PICTURE"};
  TTestReferencesBase base({devices});
  CreateServerSide(kDevices);
  TReferentCollection* c = Named("DEVICES");
  BindToReferencesBase(c);
  for (int32_t ident : {3, 9}) {
    auto* item = static_cast<TLoaderLeaf*>(c->CreateItem(ident));
    item->FNode = ident * 10;
    TRefsBaseIntf::ItemSaveLoad()->saveItem(item);
  }
  c->FreeAll();
  LoadReferences(false, nullptr);
  EXPECT_TRUE(c->IsLoaded());
  ASSERT_EQ(c->GetCount(), 2);
  EXPECT_EQ(static_cast<TLoaderLeaf*>(c->FindItem(9))->FNode, 90);
  // The XML answer carries the blob in base64 under the item.
  ASSERT_TRUE(TRefsBaseIntf::ItemSaveLoad()->storeBlob(c->Find(9), "PICTURE", std::string("\x01\x02\x03", 3)));
  c->SetXMLExport(true, c->GetXMLMask());
  pugi::xml_document request;
  request.load_string("<VQ7CMD CMD=\"GetRefData\" RefName=\"DEVICES\" WithBlobsData=\"1\"/>");
  pugi::xml_document answer;
  pugi::xml_node result = answer.append_child("CommandResult");
  GetRefData(request.child("VQ7CMD"), result);
  pugi::xml_node ref = result.child("VQ7Reference");
  EXPECT_EQ(std::string(ref.attribute("BlobNames").value()), "PICTURE");
  EXPECT_EQ(ref.attribute("DataVersion").as_uint(), c->GetVersionValue());
  int written = 0;
  for (pugi::xml_node item : ref.child("Items").children("Item")) {
    ++written;
    const std::string blob = item.child("BlobData").child("PICTURE").text().get();
    EXPECT_EQ(blob, item.attribute("Ident").as_int() == 9 ? "AQID" : "") << item.attribute("Ident").value();
  }
  EXPECT_EQ(written, 2);
  // A collection not offered to XML is not found.
  c->SetXMLExport(false, c->GetXMLMask());
  EXPECT_EQ(CodeOf([&] { GetRefData(request.child("VQ7CMD"), result); }), 405);
}

// Data some items keep outside their own rows (here the labels of guest
// types) travel through the store the start-up installs, in the tables the
// schema gets.
TEST_F(CreateReferencesTest, GuestLabelsSaveAndLoadThroughTheReferencesBase) {
  static constexpr TRefCreationEntry kGuests[] = {
      {57, "GUESTTYPES", "TGuestsTypes", "TGuestsType", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone}};
  TSchemaTable guestTable;
  guestTable.TableName = GetTableNameByRefNo(57, "GUESTTYPES");
  guestTable.ItemClass = TGuestsType::StaticClass();
  guestTable.RefNo = 57;
  TTestReferencesBase base({guestTable});
  const TVQDBIntf& driver = base.Driver();
  // Twice: a database that has the tables keeps them.
  for (int round = 0; round < 2; ++round)
    for (const std::string& ddl : CustomPropertyTablesDDL()) driver.executeCommand(TRefsBaseIntf::GetAlias(), ddl, {});
  CreateServerSide(kGuests);
  TReferentCollection* guests = CollectionByRefNo(57);
  ASSERT_NE(guests, nullptr);
  BindToReferencesBase(guests);
  auto* guest = static_cast<TGuestsType*>(guests->CreateItem(4));
  guest->GetLabels()->Add("VIP");
  guest->GetLabels()->Add("Regular");
  TRefsBaseIntf::ItemSaveLoad()->saveItem(guest);
  guests->FreeAll();

  LoadCollection(guests->GetNameText());
  auto* loaded = dynamic_cast<TGuestsType*>(guests->FindItem(4));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetLabels()->CommaText(), "VIP,Regular");
  auto rows = driver.executeQuery(TRefsBaseIntf::GetAlias(),
                                  "SELECT COUNT(*) FROM [GUESTSTYPELABELS] WHERE [GUESTSTYPE] = 4", {});
  rows->First();
  EXPECT_EQ(rows->Fields(0).AsInteger(), 2);
}

TEST_F(LoadReferencesTest, ContinueFalseStopsAfterTheFirstCollection) {
  LoadReferences(false, [&](int, int, bool& go) { go = false; });
  EXPECT_EQ(Counting("REFTABLES")->Loads, 1);
  EXPECT_EQ(Counting("EVENTSLOGS")->Loads, 0);
  EXPECT_EQ(log_->Count("LoadReferences finished."), 1);
  EXPECT_FALSE(vq::AllReferencesLoaded);
}

TEST_F(LoadReferencesTest, AFailingCollectionStopsTheLoadUnlessSkipped) {
  Counting("REFTABLES")->Fail = true;
  EXPECT_THROW(LoadReferences(false, nullptr), EConvertError);
  EXPECT_EQ(log_->Count("LoadCollection REFTABLES error EConvertError(broken REFTABLES)"), 1);
  EXPECT_EQ(Counting("EVENTSLOGS")->Loads, 0);
  RefLoader().CommandLine = {"vq7man.ini", "/skiploadererrors"};
  EXPECT_NO_THROW(LoadReferences(false, nullptr));
  EXPECT_EQ(Counting("EVENTSLOGS")->Loads, 1);
  EXPECT_EQ(Counting("REFTABLES")->Loads, 2);
}

TEST_F(LoadReferencesTest, ALocalClassifierRootIsCalledAll) {
  auto* groups = static_cast<TClassifier*>(
      CreateCollection(TClassifier::StaticClass(), TNameOnlyClassifierItem::StaticClass(), "", 11, false));
  groups->CreateItem(0);
  groups->FindRoot();
  ASSERT_NE(groups->GetRoot(), nullptr);
  LoadCollection("PERIODGROUPS");
  auto* root = dynamic_cast<TNameOnlyClassifierItem*>(groups->GetRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->FName.Value(), "All");
  EXPECT_EQ(root->FAltName.Value(), "All");
}

TEST_F(LoadReferencesTest, TradeObjectZeroAllowsEveryKindButZero) {
  TReferentCollection* links = Named("SELECTORTYPEVSTRADEOBJ");
  ASSERT_NE(links, nullptr);
  auto add = [&](int32_t ident, int type, int trade) {
    auto* item = static_cast<TSelectorTypeVSTradeObj*>(links->CreateItem(ident));
    item->FSelectorType = TSelectorType(uint8_t(type));
    item->FTradeObj = static_cast<TTradeObj>(trade);
  };
  add(1, 5, 0);
  add(2, 6, 3);
  add(3, 255, 27);
  AfterLoadReferences();
  EXPECT_FALSE(SelectorTradeObjAllowed(5, 0));
  for (int k = 1; k < kTradeObjCount; ++k) EXPECT_TRUE(SelectorTradeObjAllowed(5, k)) << k;
  EXPECT_TRUE(SelectorTradeObjAllowed(6, 3));
  EXPECT_FALSE(SelectorTradeObjAllowed(6, 4));
  EXPECT_TRUE(SelectorTradeObjAllowed(255, 27));
  EXPECT_FALSE(SelectorTradeObjAllowed(7, 1));
  EXPECT_FALSE(SelectorTradeObjAllowed(5, 28));
}

}  // namespace
}  // namespace vq::test
