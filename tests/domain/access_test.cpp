// Privileges, rights and the preset lock of the logged-in user.
#include <gtest/gtest.h>

#include "domain/staff/access.h"
#include "domain/staff/manuser.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

// An item delivered at a preset level, locked with the full preset set.
class TTestPreset : public TTestNamed, public IPresetItem {
  VQ_OBJECT(TTestPreset, TTestNamed)

 public:
  TvqPresetMode Level = pmNone;
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(Level, caller, lfPresetLocks); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TTestNamed::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TTestNamed::_AddRef(); }
  int32_t _Release() override { return TTestNamed::_Release(); }
};

VQ_BEGIN_CLASS(TTestPreset)
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

class AccessTest : public DomainFixture {
 protected:
  void Grant(std::initializer_list<int32_t> privileges) {
    for (int32_t p : privileges) CurrentManUser().GetPrivileges()->Include(p);
  }
};

TEST_F(AccessTest, PrivilegeAndRightRanges) {
  struct Case {
    int32_t number;
    bool privilege;
    bool right;
  };
  // The user holds privilege 5 and right 2038 only.
  Grant({5});
  CurrentManUser().GetReports()->Include(2038);
  const Case cases[] = {{0, true, true},     {-1, false, false},  {5, true, false},    {6, false, false},
                        {253, false, false}, {254, false, false}, {2038, false, true}, {2039, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(UserHasPrivilege(c.number), c.privilege) << c.number;
    EXPECT_EQ(UserHasRight(c.number), c.right) << c.number;
  }
  // Without the installed hook no privilege is granted but 0; rights are
  // always the current user's.
  PrivilegeHook.Reset();
  EXPECT_FALSE(UserHasPrivilege(5));
  EXPECT_TRUE(UserHasPrivilege(0));
  EXPECT_EQ(CodeOf([] { CheckPrivilege(5); }), 610);
  CurrentManUser().GetReports()->Exclude(2038);
  EXPECT_FALSE(UserHasRight(2038));
}

// Object rights (collection 130) are the user's Reports; the Rights set
// holds the cash-station rights and answers no object right.
TEST_F(AccessTest, ObjectRightsAreAnsweredFromTheReportsSet) {
  struct Case {
    bool inRights, inReports, held;
  } cases[] = {{true, false, false}, {false, true, true}, {true, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    CurrentManUser().GetRights()->SetBit(7, c.inRights);
    CurrentManUser().GetReports()->SetBit(7, c.inReports);
    EXPECT_EQ(UserHasRight(7), c.held) << c.inRights << c.inReports;
  }
  CurrentManUser().GetRights()->Exclude(7);
}

TEST_F(AccessTest, UserWithoutPrivilegeFiveIsRefused) {
  EXPECT_EQ(CodeOf([] { CheckPrivilege(5); }), 610);
  EXPECT_EQ(CodeOf([] { CheckPrivilege(256); }), 0);
  EXPECT_EQ(CodeOf([] { CheckPrivilege(0); }), 0);
  Grant({5});
  EXPECT_EQ(CodeOf([] { CheckPrivilege(5); }), 0);
}

TEST_F(AccessTest, CollectionPrivilegesByAccess) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->ApplyTableSettings({.ViewRight = 10, .UpdateRight = 11, .ChildRight = 0, .DeleteRight = 12});
  Grant({10});
  EXPECT_TRUE(UserHasCollectionPrivilege(c, 0));
  EXPECT_FALSE(UserHasCollectionPrivilege(c, 1));
  EXPECT_FALSE(UserHasCollectionPrivilege(c, 2));
  Grant({11});
  EXPECT_TRUE(UserHasCollectionPrivilege(c, 1));
  EXPECT_FALSE(UserHasCollectionPrivilege(nullptr, 0));
  TTestNamed* item = c->Add(1, "A", 1, rsActive);
  EXPECT_EQ(CodeOf([&] { CheckCollectionAccess(2, item); }), 610);
  EXPECT_EQ(CodeOf([&] { CheckCollectionAccess(0, item); }), 0);
}

TEST_F(AccessTest, PresetLevelsWithAndWithoutPrivilegeOne) {
  TTestPreset dealer;
  dealer.Level = pmDealer;
  TTestPreset maker;
  maker.Level = pmOvalis;
  TTestPreset open;
  TTestNamed plain;
  EXPECT_EQ(IsPresetProtected(&dealer), lfPresetLocks);
  EXPECT_EQ(IsPresetProtected(&maker), lfPresetLocks);
  EXPECT_EQ(IsPresetProtected(&open), 0);
  EXPECT_EQ(IsPresetProtected(&plain), 0);
  EXPECT_EQ(IsPresetProtected(nullptr), 0);
  EXPECT_EQ(CodeOf([&] { CheckPresetAction(2, &dealer); }), 513);
  EXPECT_EQ(CodeOf([&] { CheckPresetAction(3, &dealer); }), 516);
  Grant({1});
  EXPECT_EQ(IsPresetProtected(&dealer), 0);
  EXPECT_EQ(IsPresetProtected(&maker), lfPresetLocks);
  EXPECT_EQ(CodeOf([&] { CheckPresetAction(2, &dealer); }), 0);
  EXPECT_EQ(CodeOf([&] { CheckPresetAction(2, &maker); }), 513);
}

TEST_F(AccessTest, ObjectRights) {
  TTestNamedCollection* rights = NewCollection(kObjectRightsRefNo, "OLAPREPORTRIGHTS");
  TTestNamedCollection* things = NewCollection(30, "THINGS");
  TTestNamed* item = things->Add(1, "A", 1, rsActive);
  rights->Add(7, "Seven", 7, rsInactive);
  CurrentManUser().GetReports()->Include(7);
  CurrentManUser().GetReports()->Include(8);
  EXPECT_EQ(CodeOf([&] { CheckObjectRight(item, 7); }), 611);  // held, but its item is inactive
  EXPECT_EQ(CodeOf([&] { CheckObjectRight(item, 8); }), 0);    // held, item missing: logged only
  EXPECT_EQ(CodeOf([&] { CheckObjectRight(item, 9); }), 611);  // neither
  EXPECT_EQ(CodeOf([&] { CheckObjectRight(item, 0); }), 0);
  rights->FindWait<TTestNamed>(7, true)->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { CheckObjectRight(item, 7); }), 0);
}

// An item is accessible when it is usable and, restricted by an edit right,
// the user holds that right.
TEST_F(AccessTest, AccessibleItemsAreUsableAndTheirEditRightHeld) {
  TTestNamedCollection* things = NewCollection(30, "THINGS");
  TTestNamed* open = things->Add(1, "Open", 1, rsActive);
  TTestNamed* restricted = things->Add(2, "Restricted", 2, rsActive);
  restricted->EditRight = 7;
  TTestNamed* inactive = things->Add(3, "Inactive", 3, rsInactive);
  EXPECT_TRUE(IsItemAccessible(open));
  EXPECT_FALSE(IsItemAccessible(restricted));
  EXPECT_FALSE(IsItemAccessible(inactive));
  EXPECT_FALSE(IsItemAccessible(nullptr));
  CurrentManUser().GetReports()->Include(7);
  EXPECT_TRUE(IsItemAccessible(restricted));
  inactive->EditRight = 7;
  EXPECT_FALSE(IsItemAccessible(inactive));
}

TEST_F(AccessTest, StatusTestsAreNullSafe) {
  EXPECT_FALSE(IsItemUsable(nullptr));
  EXPECT_FALSE(IsOwnStatusActive(nullptr));
  EXPECT_FALSE(IsItemDeleted(nullptr));
  TTestNamed deleted;
  deleted.FStatus = rsDeleted;
  EXPECT_TRUE(IsItemDeleted(&deleted));
  EXPECT_EQ(GetItemStatus(&deleted), rsDeleted);
  TNamedItem noStatus;
  EXPECT_TRUE(IsItemUsable(&noStatus));
  EXPECT_EQ(GetItemStatus(&noStatus), rsActive);
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  EXPECT_EQ(GetParentRefNo(c), 0);
  EXPECT_EQ(GetParentRefNo(nullptr), 0);
}

TEST_F(AccessTest, UserAssignmentCopiesEverything) {
  TManUserInfo a;
  a.FIdent = 3;
  a.FName = "Ann";
  a.FPassword = String50(std::string(50, 'p'));
  a.GetPrivileges()->Include(9);
  a.GetRights()->Include(2000);
  TManUserInfo b;
  b.Assign(&a);
  EXPECT_EQ(b.FIdent, 3);
  EXPECT_EQ(b.FName, "Ann");
  EXPECT_EQ(b.FPassword.Value().size(), 50u);
  EXPECT_TRUE(b.GetPrivileges()->Contains(9));
  EXPECT_TRUE(b.GetRights()->Contains(2000));
  EXPECT_NE(b.GetPrivileges(), a.GetPrivileges());
}

}  // namespace

}  // namespace vq::test
