// The base items on the classifier trees: main parents through the parent
// property and through child helpers, the root rule of usability, the paste
// rules, activation checks, priority defaults, sales periods and currency bans.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "domain/halls/visualitems.h"
#include "domain/meta/reftables.h"
#include "domain/model/prioritycollection.h"
#include "domain/model/tradeobjitem.h"
#include "domain/money/currencybans.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain_fixture.h"
#include "refs/items/leafcollections.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq::test {

// A group of collection 40 that hangs under another group through PARENT.
class TTestGroup : public TNamedClassifierItem {
  VQ_OBJECT(TTestGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  int32_t GetParentRefNo() const override { return 40; }
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
  int32_t Priority = 0;
  int32_t OvalisPreset = pmNone;  // an integer stand-in; only its name matters to the copy rule
};

// An item of collection 41 whose main parent is a group of collection 40.
class TTestMember : public TTestNamed {
  VQ_OBJECT(TTestMember, TTestNamed)

 public:
  using TTestNamed::TTestNamed;
  int32_t GetParentRefNo() const override { return 40; }
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
};

class TTestGroups : public TPriorityCollection {
  VQ_OBJECT(TTestGroups, TPriorityCollection)

 public:
  TTestGroups() : TPriorityCollection(TTestGroup::StaticClass(), 16, 16) {}
  std::string ItemParentFieldName() const override { return "PARENT"; }
  bool CanReplaceDefault(TReferentItem* newDefault, TReferentItem* oldDefault, std::string& reason) override {
    reason = "Locked";
    return !Refuse;
  }
  void DefaultChanged(TReferentItem* item) override { Defaults.push_back(item ? item->GetIdent() : 0); }
  bool DefaultIsSoftLock() override { return SoftLock; }
  bool Refuse = false;
  bool SoftLock = false;
  std::vector<int32_t> Defaults;
};

class TTestMembers : public TReferentCollection {
  VQ_OBJECT(TTestMembers, TReferentCollection)

 public:
  TTestMembers() : TReferentCollection(TTestMember::StaticClass(), 16, 16) {}
};

// An item of a priority collection under the groups, ordered by Priority
// within its group.
class TTestRanked : public TTestMember {
  VQ_OBJECT(TTestRanked, TTestMember)

 public:
  using TTestMember::TTestMember;
  int32_t Priority = 0;
};

class TTestRankedList : public TPriorityCollection {
  VQ_OBJECT(TTestRankedList, TPriorityCollection)

 public:
  TTestRankedList() : TPriorityCollection(TTestRanked::StaticClass(), 16, 16) {}
  std::string ItemParentFieldName() const override { return "PARENT"; }
};

class TTestSales : public TVisualSalesClassifierItem {
  VQ_OBJECT(TTestSales, TVisualSalesClassifierItem)
 public:
  using TVisualSalesClassifierItem::TVisualSalesClassifierItem;
};

class TTestBanned : public TCustomCurrenciesBannedItem {
  VQ_OBJECT(TTestBanned, TCustomCurrenciesBannedItem)
 public:
  using TCustomCurrenciesBannedItem::TCustomCurrenciesBannedItem;
  TCurrencyBanType GetBanType() const override { return cbtCOT; }
};

VQ_BEGIN_CLASS(TTestGroup)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(PARENT, &Self::GetParent, &Self::SetParent);
VQ_PROP(Priority, &Self::Priority, &Self::Priority);
VQ_PROP(OvalisPreset, &Self::OvalisPreset, &Self::OvalisPreset);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestMember)
VQ_PROP(PARENT, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestGroups)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestMembers)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestRanked)
VQ_PROP(Priority, &Self::Priority, &Self::Priority);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestRankedList)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestSales)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestBanned)
VQ_END_CLASS

namespace {

class BaseItemsTest : public DomainFixture {
 protected:
  // Groups 40 (root 0, 1 under the root, 2 under 1) and members 41 under them.
  void MakeTree() {
    RefCollectionNames()[40] = "GROUPS";
    RefCollectionNames()[41] = "MEMBERS";
    groups_ = new TTestGroups;
    groups_->SetName("GROUPS");
    groups_->SetChildMode(2);
    members_ = new TTestMembers;
    members_->SetName("MEMBERS");
    groups_->GetLeafCollections().AddCollection(members_);
    root_ = AddGroup(0, 0, 10);
    g1_ = AddGroup(1, 0, 10);
    g2_ = AddGroup(2, 1, 10);
    groups_->FindRoot();
    member_ = static_cast<TTestMember*>(members_->CreateItem(7));
    member_->FStatus = rsActive;
    member_->SetParent(2);
    groups_->MarkLoaded();
    members_->MarkLoaded();
    groups_->RebuildOrder();
  }
  TTestGroup* AddGroup(int32_t ident, int32_t parent, int32_t priority) {
    auto* g = static_cast<TTestGroup*>(groups_->CreateItem(ident));
    g->Parent = parent;
    g->Priority = priority;
    g->FStatus = rsActive;
    g->FName = dynstr040("G" + std::to_string(ident));
    return g;
  }
  TTestGroups* groups_ = nullptr;
  TTestMembers* members_ = nullptr;
  TTestGroup *root_ = nullptr, *g1_ = nullptr, *g2_ = nullptr;
  TTestMember* member_ = nullptr;
};

TEST_F(BaseItemsTest, MainParentThroughTheParentPropertyAndTheChildHelper) {
  MakeTree();
  EXPECT_EQ(g2_->GetMainParent(), g1_) << "own classifier: the parent property";
  EXPECT_EQ(g2_->GetMainParentIdent(), 1);
  EXPECT_EQ(member_->GetMainParent(), g2_) << "leaf collection: the helper's link";
  EXPECT_EQ(root_->GetMainParent(), nullptr) << "ident 0 has none";
  const TPropInfo* prop = TReferentItem::FindItemProperty(TTestMember::StaticClass(), "MainParentIdent");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(GetOrdProp(member_, prop), 2);
}

TEST_F(BaseItemsTest, UsabilityFollowsTheHierarchyWithTheRootRule) {
  MakeTree();
  EXPECT_TRUE(g1_->IsUsable()) << "under the root of its own classifier";
  EXPECT_TRUE(member_->IsUsable());
  g1_->FStatus = rsInactive;
  EXPECT_FALSE(g2_->IsUsable()) << "an inactive parent, although active itself";
  EXPECT_TRUE(g2_->IsUsable() == g2_->GetActiveHierarchy());
  g1_->FStatus = rsActive;
  member_->SetParent(0);
  EXPECT_FALSE(member_->IsUsable()) << "under another classifier the root does not count";
  EXPECT_FALSE(member_->IsLinkUnusable(g2_));
}

TEST_F(BaseItemsTest, PastedItemsAreDraftsWithFreshCodesAndNoPreset) {
  MakeTree();
  g1_->FCode = 5;
  g1_->FExtCode = 6;
  g1_->OvalisPreset = pmDealer;
  TTestGroup* copy = AddGroup(9, 0, 20);
  copy->FStatus = rsDraft;
  {
    TPasteScope pasting(groups_);
    copy->Assign(g1_);
  }
  EXPECT_EQ(copy->GetStatus(), rsDraft);
  EXPECT_EQ(copy->GetCode(), 9) << "the next free code, preferring the ident";
  EXPECT_EQ(copy->FExtCode, 9);
  EXPECT_EQ(copy->OvalisPreset, pmNone);
  EXPECT_EQ(copy->FName.Value(), "G1");
  EXPECT_FALSE(TPasteScope::IsPasting(groups_));
  // Outside a paste every property but the preset is copied.
  TTestGroup loose;
  loose.Assign(g1_);
  EXPECT_EQ(loose.GetStatus(), rsActive);
  EXPECT_EQ(loose.GetCode(), 5);
  EXPECT_EQ(loose.OvalisPreset, pmNone);
}

// A group copied with its children (as the server copies a station's
// pasted group) makes the copies of a priority collection's children in
// the children's priority order, so the copies line up as their sources.
TEST_F(BaseItemsTest, AGroupCopiedWithItsChildrenCopiesThemInTheirPriorityOrder) {
  MakeTree();
  RefCollectionNames()[42] = "RANKED";
  ScopeExit forget([] {
    RefCollectionNames()[42].clear();
    RefCollectionTable()[42] = nullptr;
  });
  auto* ranked = new TTestRankedList;
  ranked->SetName("RANKED");
  ranked->SetIdentRange(100, 200);
  groups_->GetLeafCollections().AddCollection(ranked);
  for (const auto& [ident, priority] : {std::pair{5, 30}, std::pair{6, 10}, std::pair{7, 20}}) {
    auto* r = static_cast<TTestRanked*>(ranked->CreateItem(ident));
    r->FName = dynstr040("R" + std::to_string(ident));
    r->FStatus = rsActive;
    r->Priority = priority;
    r->SetParent(1);
  }
  ranked->MarkLoaded();
  ranked->RebuildOrder();
  groups_->SetIdentRange(1, 99);
  members_->SetIdentRange(1000, 2000);

  // The group itself is pasted as a station pastes it: a fresh code.
  auto* copy = static_cast<TTestGroup*>(groups_->CreateNewItem(0));
  copy->SetAssignChildsOnServer(true);
  {
    TPasteScope pasting(groups_);
    copy->AssignValues(g1_, true);
  }
  // Idents are handed out in the order the copies are made.
  std::vector<int32_t> sources;
  for (int32_t i = 0; i < ranked->GetCount(); ++i) {
    auto* r = static_cast<TTestRanked*>(ranked->Item(i));
    if (r->GetIdent() >= 100) {
      EXPECT_EQ(r->Parent, copy->GetIdent());
      sources.push_back(r->GetSourceIdent());
    }
  }
  EXPECT_EQ(sources, (std::vector<int32_t>{6, 7, 5}));
}

// The flag that asks the server to copy a group's children travels with the
// group's creation: stored while the group is new, and still when its
// creation waits in the transaction after its post; not for a stored group.
TEST_F(BaseItemsTest, TheCopyChildrenFlagTravelsWithTheGroupsCreation) {
  MakeTree();
  const TPropInfo* flag = TReferentItem::FindItemProperty(TTestGroup::StaticClass(), "AssignChildsOnServer");
  ASSERT_NE(flag, nullptr);
  EXPECT_FALSE(IsStoredProp(g1_, flag));
  groups_->SetSyncModeValue(TReferentCollection::smEvents);
  ScopeExit local([this] {
    SetRefTransactionActive(false);
    groups_->SetSyncModeValue(TReferentCollection::smNone);
  });
  SetRefTransactionActive(true);
  auto* copy = static_cast<TTestGroup*>(groups_->CreateNewItem(50));
  copy->FName = dynstr040("Copy");
  EXPECT_TRUE(IsStoredProp(copy, flag)) << "new";
  copy->Post();
  ASSERT_FALSE(copy->HasFlag(TReferentItem::rfNew));
  EXPECT_TRUE(IsStoredProp(copy, flag)) << "its creation waits in the transaction";
}

TEST_F(BaseItemsTest, RequiredPropertiesAskForCodesAndGetReservedOnes) {
  MakeTree();
  TStringList list;
  g1_->FillRequiredProps(list);
  EXPECT_EQ(list.CommaText(), "Code=?,ExtCode=?");
  g1_->ValidateProps(40, list);
  EXPECT_EQ(list.Values("Code"), "1");
  EXPECT_EQ(list.Values("ExtCode"), "1");
  g1_->ValidateProps(40, list);
  EXPECT_EQ(list.Values("Code"), "2");
}

TEST_F(BaseItemsTest, ActivationNeedsActiveLinksAltNamesAndUniqueNames) {
  TTestNamedCollection* items = NewCollection(30, "THINGS");
  TTestNamedCollection* targets = NewCollection(31, "TARGETS");
  AddLinkOfThingsToTargets();
  TTestNamed* target = targets->Add(1, "T", 1, rsInactive);
  TTestNamed* item = items->Add(1, "A", 1, rsActive);
  item->LinkId = 1;
  EXPECT_EQ(CodeOf([&] { item->RefreshDerived(); }), 608);
  target->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { item->RefreshDerived(); }), 0);
  item->LinkId = 99;  // a missing item
  EXPECT_EQ(CodeOf([&] { item->RefreshDerived(); }), 608);
  item->LinkId = 0;

  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  auto* p93 = static_cast<TParameter*>(params->CreateItem(kParamAltNameNotEmpty));
  auto* p81 = static_cast<TParameter*>(params->CreateItem(kParamCheckItemNameUnique));
  params->MarkLoaded();
  p93->FShortValue = 1;
  EXPECT_EQ(CodeOf([&] { item->RefreshDerived(); }), 5059);
  item->FAltName = dynstr040("a");
  EXPECT_EQ(CodeOf([&] { item->RefreshDerived(); }), 0);

  item->FExtCode = 1;
  items->Add(2, "A", 2, rsActive)->FExtCode = 2;
  EXPECT_EQ(CodeOf([&] { item->CheckCodeUnique(false); }), 0);
  p81->FShortValue = 1;
  // Parameter 81 asks the collection's names-unique test, which accepts any
  // name in a collection whose class info does not demand unique names.
  EXPECT_EQ(CodeOf([&] { item->CheckCodeUnique(false); }), 0);
  const int32_t refNo = items->GetRefID();
  NamesUniqueHook.Set([refNo](int32_t number) { return number == refNo; });
  EXPECT_EQ(CodeOf([&] { item->CheckCodeUnique(false); }), 644);
}

// The default item of its group is locked: hard (0D hex) or, where the
// collection says so, soft (01 hex); the lock can be asked without it.
TEST_F(BaseItemsTest, AGroupsDefaultItemIsLockedHardOrSoftUnlessSkipped) {
  MakeTree();
  TTestGroup* g3 = AddGroup(3, 1, 20);
  groups_->RebuildOrder();
  struct Case {
    bool soft;
    bool skip;
    TTestGroup* item;
    uint8_t flags;
  };
  const Case cases[] = {{false, false, g2_, 0x0D}, {true, false, g2_, 0x01}, {false, true, g2_, 0},
                        {true, true, g2_, 0},      {false, false, g3, 0},    {true, false, g3, 0}};
  for (const Case& c : cases) {
    groups_->SoftLock = c.soft;
    EXPECT_EQ(GetItemLockFlags(c.item, c.skip), c.flags)
        << "item " << c.item->GetIdent() << " soft " << c.soft << " skip " << c.skip;
  }
  EXPECT_EQ(GetItemLockFlags(nullptr, false), 0);
}

TEST_F(BaseItemsTest, DefaultsPassOnWhenTheFirstItemMovesOrLeaves) {
  MakeTree();
  TTestGroup* g3 = AddGroup(3, 1, 20);
  TTestGroup* g4 = AddGroup(4, 1, 30);
  groups_->RebuildOrder();
  EXPECT_TRUE(groups_->IsDefaultItem(g2_));
  EXPECT_FALSE(groups_->IsDefaultItem(g3));
  // Moving before the default makes the moved item the default.
  groups_->MoveBeforeItem(g4, g2_, true);
  EXPECT_TRUE(groups_->IsDefaultItem(g4));
  EXPECT_EQ(groups_->Defaults, std::vector<int32_t>{4});
  // Moving the default away hands it to the next item.
  groups_->MoveBeforeItem(g4, nullptr, true);
  EXPECT_TRUE(groups_->IsDefaultItem(g2_));
  EXPECT_EQ(groups_->Defaults.back(), 2);
  // A refusal keeps the order and names both items and the reason.
  groups_->Refuse = true;
  EXPECT_EQ(CodeOf([&] { groups_->MoveBeforeItem(g3, g2_, true); }), 536);
  EXPECT_TRUE(groups_->IsDefaultItem(g2_));
  groups_->Refuse = false;
  // A deleted item takes no part; deactivating the default hands it over.
  g2_->FStatus = rsDeleted;
  EXPECT_TRUE(groups_->IsDefaultItem(g3));
  g2_->FStatus = rsActive;
  groups_->Defaults.clear();
  groups_->HandOverDefault(g2_, true);
  EXPECT_EQ(groups_->Defaults, std::vector<int32_t>{3});
}

// Undoing a transaction that made a group's only item (its default) takes
// the item away without asking for a successor: before the transaction there
// was no default to replace, and a refusal here escaped from the undo.
TEST_F(BaseItemsTest, ARolledBackNewDefaultGoesWithoutAHandOver) {
  MakeTree();
  groups_->RebuildOrder();
  groups_->Refuse = true;
  ASSERT_TRUE(groups_->IsDefaultItem(g2_));
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  ASSERT_NE(manager, nullptr);
  groups_->Defaults.clear();
  {
    RestoreOnExit<bool> rolling(manager->RollingBack, true);
    EXPECT_EQ(CodeOf([&] { groups_->AtFree(groups_->IndexOf(g2_)); }), 0);
  }
  EXPECT_TRUE(groups_->Defaults.empty()) << "no default changed hands";
  EXPECT_EQ(groups_->Find(2), nullptr);
  g2_ = nullptr;
  // Outside a rollback the same removal of a default asks, and is refused.
  TTestGroup* g3 = AddGroup(3, 1, 10);
  groups_->RebuildOrder();
  ASSERT_TRUE(groups_->IsDefaultItem(g3));
  EXPECT_EQ(CodeOf([&] { groups_->AtFree(groups_->IndexOf(g3)); }), 536);
}

TEST_F(BaseItemsTest, SalesPeriodIncludesTheStartAndExcludesTheStop) {
  TTestSales item;
  item.FStartSale = TDateTime(100.0);
  item.FStopSale = TDateTime(200.0);
  struct Case {
    bool useStart, useStop;
    double moment;
    bool expected;
  } cases[] = {
      {true, true, 100.0, true}, {true, true, 99.99, false}, {true, true, 200.0, false},  {true, true, 199.99, true},
      {false, true, 1.0, true},  {true, false, 300.0, true}, {false, false, 500.0, true},
  };
  for (const Case& c : cases) {
    item.SetUseStartSale(c.useStart);
    item.SetUseStopSale(c.useStop);
    EXPECT_EQ(item.InSalesPeriod(TDateTime(c.moment)), c.expected) << c.moment;
  }
  EXPECT_EQ(item.FSalesFlag, (TSalesOptions{}));
  // Without a schedule entry only the sales period counts.
  item.SetUseStartSale(true);
  item.SetUseStopSale(true);
  EXPECT_TRUE(item.IsOnSale(1, TDateTime(150.0)));
  EXPECT_FALSE(item.IsOnSale(1, TDateTime(250.0)));
  item.SetUseStartSale(false);
  item.SetUseStopSale(false);
  EXPECT_EQ(item.FBColor.Value(), clNoColor);
  const TPropInfo* color = TReferentItem::FindItemProperty(TTestSales::StaticClass(), "VisualType_BColor");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->PropType->Name, "TColor");
}

TEST_F(BaseItemsTest, CurrencyBansAndDepartmentCodes) {
  TTestBanned item(5);
  EXPECT_TRUE(item.GetCurrencyAllowed(3));
  item.SetCurrencyAllowed(3, false);
  EXPECT_FALSE(item.GetCurrencyAllowed(3));
  ASSERT_EQ(item.GetBans()->GetCount(), 1);
  EXPECT_EQ(item.GetBans()->Find(3)->FBanType, cbtCOT);
  EXPECT_EQ(item.GetBans()->Find(3)->FItemIdent, 5);
  EXPECT_EQ(item.GetBans()->GetFieldName("Ident"), "CURRENCY");
  TTestBanned copy(6);
  copy.Assign(&item);
  EXPECT_FALSE(copy.GetCurrencyAllowed(3)) << "bans are copied";
  item.SetCurrencyAllowed(3, true);
  EXPECT_EQ(item.GetBans()->GetCount(), 0);
  for (int32_t ok : {0, 99}) EXPECT_EQ(CodeOf([&] { item.SetDepartCode(ok); }), 0);
  EXPECT_EQ(CodeOf([&] { item.SetDepartCode(100); }), 5069);
  EXPECT_EQ(item.GetDepartCode(), 99);
}

TEST_F(BaseItemsTest, TradeObjectCaptions) {
  TTestNamedCollection* groups = NewCollection(TradeObjRefNo(toClassifGroup), "CLASSIFGROUPS");
  groups->Add(1, "Drinks", 1, rsActive);
  TTradeObjReferentItem item;
  EXPECT_EQ(item.GetCaption(false), "Undefined Detail");
  EXPECT_EQ(item.GetRefCollName(), "");
  item.FTradeObject = toClassifGroup;
  item.FObjectSifr = 1;
  EXPECT_EQ(item.GetCaption(false), "Category: Drinks");
  EXPECT_EQ(item.GetRefCollName(), "CLASSIFGROUPS");
  item.FObjectSifr = 2;
  EXPECT_EQ(item.GetCaption(false), "Undefined Detail");
}

}  // namespace
}  // namespace vq::test
