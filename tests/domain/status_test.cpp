// The status machine of named classifier items: draft, inactive, active and
// deleted, with the code checks on activation, the deactivation refusals and
// usability through the main parent.
#include <gtest/gtest.h>

#include "domain/staff/access.h"
#include "domain/staff/manuser.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

// An item delivered at a preset level (none unless the test sets one).
class TTestPresetNamed : public TTestNamed, public IPresetItem {
  VQ_OBJECT(TTestPresetNamed, TTestNamed)

 public:
  using TTestNamed::TTestNamed;
  TvqPresetMode Level = pmNone;
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(Level, caller, lfPresetLocks); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TTestNamed::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TTestNamed::_AddRef(); }
  int32_t _Release() override { return TTestNamed::_Release(); }
};

VQ_BEGIN_CLASS(TTestPresetNamed)
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

class StatusTest : public DomainFixture {
 protected:
  // Collection 30 holds the items; collection 31 refers to them through LinkId.
  void SetUpLinks() {
    items_ = NewCollection(30, "THINGS");
    users_ = NewCollection(31, "USERS");
    ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool) {
      if (refNo == 30) infos.push_back({31, "LinkId"});
      return static_cast<int>(infos.size());
    });
  }
  void Synchronise(TReferentCollection* c) {
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    c->SetSyncMode(TReferentCollection::smEvents);  // leaves it unloaded
    c->MarkLoaded();
  }
  TTestNamedCollection* items_ = nullptr;
  TTestNamedCollection* users_ = nullptr;
};

TEST_F(StatusTest, NewItemsStartAsDrafts) {
  TTestNamed item;
  EXPECT_EQ(item.GetStatus(), rsDraft);
  EXPECT_FALSE(item.IsUsable());
  EXPECT_TRUE(item.IsActive(0));
  item.SetStatus(rsDeleted);  // no collection: nothing to check
  EXPECT_TRUE(item.IsDeleted());
  EXPECT_FALSE(item.IsActive(0));
}

TEST_F(StatusTest, ActivationChecksCodesAndKeepsTheStatusOnRefusal) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(1, "A", 5, rsActive);
  TTestNamed* zero = c->Add(2, "B", 0, rsDraft);
  EXPECT_EQ(CodeOf([&] { zero->SetStatus(rsActive); }), 491);
  EXPECT_EQ(zero->GetStatus(), rsDraft);

  TTestNamed* clash = c->Add(3, "C", 5, rsInactive);
  clash->FExtCode = 9;
  EXPECT_EQ(CodeOf([&] { clash->SetStatus(rsActive); }), 462);
  EXPECT_EQ(clash->GetStatus(), rsInactive);

  clash->SetCode(6);
  EXPECT_EQ(CodeOf([&] { clash->SetStatus(rsActive); }), 0);
  EXPECT_EQ(clash->GetStatus(), rsActive);
  // ExtCode 0 of an active item is invalid as well.
  TTestNamed* noExt = c->Add(4, "D", 7, rsDraft);
  EXPECT_EQ(CodeOf([&] { noExt->SetStatus(rsActive); }), 491);
}

TEST_F(StatusTest, DeactivationRefusedWhileActiveItemsReferToIt) {
  SetUpLinks();
  Synchronise(items_);
  TTestNamed* target = items_->Add(1, "Target", 1, rsActive);
  target->FExtCode = 1;
  TTestNamed* user = users_->Add(1, "User", 1, rsActive);
  user->LinkId = 1;
  EXPECT_EQ(CodeOf([&] { target->SetStatus(rsInactive); }), 525);
  EXPECT_EQ(target->GetStatus(), rsActive);
  EXPECT_EQ(CodeOf([&] { target->SetStatus(rsDeleted); }), 525);

  // An inactive referrer does not hold it.
  user->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { target->SetStatus(rsInactive); }), 0);
  EXPECT_EQ(target->GetStatus(), rsInactive);
}

TEST_F(StatusTest, PresetItemsAreNotDeleted) {
  SetUpLinks();
  Synchronise(items_);
  items_->SetItemClass(TTestPresetNamed::StaticClass());
  auto* topLevel = static_cast<TTestPresetNamed*>(items_->Add(1, "Top level", 1, rsActive));
  topLevel->Level = pmOvalis;
  auto* dealers = static_cast<TTestPresetNamed*>(items_->Add(2, "Dealer's", 2, rsActive));
  dealers->Level = pmDealer;
  // A user without privilege 1 works at no preset level: both stay.
  EXPECT_EQ(CodeOf([&] { dealers->SetStatus(rsDeleted); }), 513);
  EXPECT_EQ(dealers->GetStatus(), rsActive);
  // With it the user works at the dealer's level: the top-level item stays,
  // the dealer's own and a plain one go.
  CurrentManUser().GetPrivileges()->Include(1);
  EXPECT_EQ(CodeOf([&] { topLevel->SetStatus(rsDeleted); }), 513);
  EXPECT_EQ(topLevel->GetStatus(), rsActive);
  EXPECT_EQ(CodeOf([&] { dealers->SetStatus(rsDeleted); }), 0);
  TTestNamed* plain = items_->Add(3, "Plain", 3, rsActive);
  EXPECT_EQ(CodeOf([&] { plain->SetStatus(rsDeleted); }), 0);
}

TEST_F(StatusTest, StationValidatorMayChangeTheNewStatus) {
  SetUpLinks();
  Synchronise(items_);
  StationItemsValidatorHook.Set([](TCustomNamedClassifierItem*, TRecordStatus& s) {
    if (s == rsDeleted) s = rsInactive;
  });
  TTestNamed* item = items_->Add(1, "A", 1, rsActive);
  item->SetStatus(rsDeleted);
  EXPECT_EQ(item->GetStatus(), rsInactive);
}

TEST_F(StatusTest, LoadingBypassesTheChecks) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  TTestNamed* item = c->Add(1, "A", 0, rsActive);  // loaded with code 0
  EXPECT_EQ(item->GetStatus(), rsActive);
  EXPECT_EQ(CodeOf([&] { item->SetCode(-1); }), 491);
  EXPECT_EQ(item->GetCode(), 0);
}

// An item whose main parent lives in collection 40.
class TChildNamed : public TTestNamed {
 public:
  TCustomNamedClassifierItem* Parent = nullptr;
  TCustomNamedClassifierItem* GetMainParent() override { return Parent; }
  int32_t GetParentRefNo() const override { return 40; }
};

TEST_F(StatusTest, AnInactiveMainParentMakesTheChildUnusable) {
  TTestNamed parent;
  TChildNamed child;
  child.FStatus = rsActive;
  child.Parent = &parent;
  parent.FStatus = rsInactive;
  EXPECT_FALSE(child.IsUsable());
  EXPECT_FALSE(child.GetActiveHierarchy());
  // As a link target only its own status counts.
  TTestNamed any;
  EXPECT_FALSE(any.IsLinkUnusable(&child));
  parent.FStatus = rsActive;
  EXPECT_TRUE(child.IsUsable());
  EXPECT_EQ(child.GetMainParentIdent(), parent.GetIdent());
  EXPECT_TRUE(any.IsLinkUnusable(nullptr));
}

}  // namespace
}  // namespace vq::test
