// Scripts of type 8, employee-group membership and links to any item.
#include <gtest/gtest.h>

#include "domain/periphery/scripts.h"
#include "found_fixture.h"

namespace vq::test {
namespace {

class ScriptsTest : public FoundFixture {
 protected:
  // Local deletes take a local record lock, which only the reference server keeps.
  ScriptsTest() {
    IsRefServer = true;
    scripts_ = Register(NewScriptCollection(kScriptsRefNo), kScriptsRefNo, "SCRIPTS");
    groups_ = Register(NewScriptCollection(kEmployeeGroupsRefNo), kEmployeeGroupsRefNo, "EMPLOYEEGROUPS");
    details_ =
        Register(NewScriptCollection(kEmployeeGroupDetailsRefNo), kEmployeeGroupDetailsRefNo, "EMPLOYEEGROUPDETAILS");
    details_->SetIdentRange(1, 1 << 20);  // new details take the next free ident
  }
  TVQ7PasScript* Script(int32_t ident, int32_t type) {
    return Item<TVQ7PasScript>(scripts_, ident, [&](TVQ7PasScript* s) {
      s->SetName(dynstr040("S" + std::to_string(ident)));
      s->FCode = ident;
      s->FParent = TLinkToPasScriptType(type);
    });
  }
  TReferentCollection *scripts_, *groups_, *details_;
};

TEST_F(ScriptsTest, OneUsableCardProcessingScript) {
  TVQ7PasScript* first = Script(1, kCardProcessingScriptType);
  TVQ7PasScript* second = Script(2, kCardProcessingScriptType);
  TVQ7PasScript* other1 = Script(3, 5);
  TVQ7PasScript* other2 = Script(4, 5);
  EXPECT_EQ(CodeOf([&] { first->SetStatus(rsActive); }), 0);
  EXPECT_EQ(CodeOf([&] { second->SetStatus(rsActive); }), 5510);
  EXPECT_EQ(second->GetStatus(), rsDraft);
  EXPECT_EQ(CodeOf([&] { other1->SetStatus(rsActive); }), 0);
  EXPECT_EQ(CodeOf([&] { other2->SetStatus(rsActive); }), 0);
  first->SetStatus(rsInactive);
  EXPECT_EQ(CodeOf([&] { second->SetStatus(rsActive); }), 0);
  EXPECT_EQ(first->GetPresetLockFlags(pmNone), lfPresetLocks);
  EXPECT_EQ(Script(10, 5)->GetPresetLockFlags(pmNone), 0);
}

TEST_F(ScriptsTest, GroupMembership) {
  EXPECT_FALSE(EmployeeGroupHasMember(1, 7));
  SetEmployeeGroupMember(1, 7, true);
  SetEmployeeGroupMember(1, 7, true);
  EXPECT_EQ(details_->GetCount(), 1);
  EXPECT_TRUE(EmployeeGroupHasMember(1, 7));
  EXPECT_FALSE(EmployeeGroupHasMember(2, 7));
  SetEmployeeGroupMember(1, 7, false);
  EXPECT_FALSE(EmployeeGroupHasMember(1, 7));
  EXPECT_EQ(details_->GetCount(), 0);
}

TEST_F(ScriptsTest, AnyItemLinks) {
  TVQ7PasScript* s = Script(1, 5);
  TAnyItemLinks links;
  TAnyItemLink* link = links.AddLink(s);
  EXPECT_EQ(link->FRefNo, kScriptsRefNo);
  EXPECT_EQ(link->GetTarget(), s);
  EXPECT_EQ(links.FindLink(s), link);
  // A link by name resolves through the collection name.
  link->FRefNo = 0;
  link->FRefName = "SCRIPTS";
  EXPECT_EQ(link->GetTarget(), s);
  TAnyItemLink* missing = links.AddLink(s);
  missing->FObjID = 99;
  std::vector<TReferentItem*> targets;
  links.GetTargets(targets);
  EXPECT_EQ(targets, (std::vector<TReferentItem*>{s, nullptr}));
  std::vector<TClass> classes;
  links.GetTargetClasses(classes);
  EXPECT_EQ(classes, (std::vector<TClass>{TVQ7PasScript::StaticClass()}));
}

}  // namespace
}  // namespace vq::test
