// Roles, employees and their links: the operation check, one role per
// restaurant, the privilege guards and the remote calls of card codes and
// passwords answered by a loopback station.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/log_capture.h"
#include "core/rpc_support.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employeeroleindex.h"
#include "domain/staff/employees.h"
#include "found_fixture.h"
#include "kernel/errorkernel.h"
#include "refs/items/classprops.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"

namespace vq::test {
namespace {

class EmployeesTest : public FoundFixture {
 protected:
  EmployeesTest() {
    restaurants_ = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    roles_ = Register(new TRoles(), kRolesRefNo, "ROLES");
    employees_ = Register(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
    links_ = Register(new TEmployeeRoleItems(), kEmployeeRolesRefNo, "EMPLOYEEROLES");
    operations_ = Register(new TVQ7Operations(), kOperationsRefNo, "OPERATIONS");
    for (int32_t r : {1, 2, 3}) Item<TVQ7Restaurant>(restaurants_, r, [](TVQ7Restaurant* x) { x->FStatus = rsActive; });
  }
  TRole* Role(int32_t ident, int32_t restaurant, TRecordStatus status = rsActive) {
    return Item<TRole>(roles_, ident, [&](TRole* r) {
      r->SetName(dynstr040("Role " + std::to_string(ident)));
      r->FRestaurant = TLinkToRestaurant(restaurant);
      r->FStatus = status;
    });
  }
  TEmployee* Employee(int32_t ident) {
    return Item<TEmployee>(employees_, ident, [&](TEmployee* e) {
      e->SetName(dynstr040("Emp " + std::to_string(ident)));
      e->FStatus = rsActive;
    });
  }
  TVQ7Operation* Operation(int32_t ident, int16_t right, bool accessControl, TRecordStatus status = rsActive) {
    return Item<TVQ7Operation>(operations_, ident, [&](TVQ7Operation* o) {
      o->SetOpName(TOperationName("Op " + std::to_string(ident)));
      o->FRight = right;
      o->SetSysFlag(ofAccessControl, accessControl);
      o->FStatus = status;
    });
  }
  std::vector<int32_t> RolesOf(TEmployee* e) {
    std::vector<int32_t> result;
    for (TReferentItem* link : e->GetRoleLinks())
      result.push_back(static_cast<TEmployeeRoleItem*>(link)->FParent.Value());
    return result;
  }

  TReferentCollection* restaurants_;
  TRoles* roles_;
  TEmployees* employees_;
  TEmployeeRoleItems* links_;
  TVQ7Operations* operations_;
};

TEST_F(EmployeesTest, CanRunOperationTable) {
  TRole* role = Role(5, 1);
  role->GetOpRights()->Include(7);
  TEmployee* member = Employee(1);
  TEmployee* loner = Employee(2);
  AddEmployeeToRole(role, member);
  Operation(10, 7, true);              // held right
  Operation(11, 8, true);              // right not held
  Operation(12, 8, false);             // access control off
  Operation(13, 0, true);              // no right needed
  Operation(14, 7, true, rsInactive);  // not active
  struct Case {
    TEmployee* employee;
    int32_t operation;
    bool allowed;
  };
  const Case cases[] = {{member, 0, true},   {loner, 0, true},   {loner, 10, false}, {member, 10, true},
                        {member, 11, false}, {member, 12, true}, {member, 13, true}, {member, 14, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.employee->CanRunOperation(c.operation), c.allowed) << c.employee->GetIdent() << "/" << c.operation;
  EXPECT_EQ(CodeOf([&] { member->CanRunOperation(99); }), 466);
}

TEST_F(EmployeesTest, OneRolePerRestaurant) {
  TRole* first = Role(3, 1);
  TRole* second = Role(4, 1);
  TRole* elsewhere = Role(6, 2);
  TEmployee* e = Employee(1);
  AddEmployeeToRole(first, e);
  AddEmployeeToRole(elsewhere, e);
  EXPECT_EQ(RolesOf(e), (std::vector<int32_t>{3, 6}));
  AddEmployeeToRole(second, e);
  EXPECT_EQ(RolesOf(e), (std::vector<int32_t>{4, 6}));
  // Adding again changes nothing.
  AddEmployeeToRole(second, e);
  EXPECT_EQ(links_->GetCount(), 2);
  // Removing a link that is not there is only logged.
  EXPECT_EQ(CodeOf([&] { RemoveEmployeeFromRole(first, e); }), 0);
  RemoveEmployeeFromRole(second, e);
  EXPECT_EQ(RolesOf(e), (std::vector<int32_t>{6}));
}

TEST_F(EmployeesTest, RoleChoiceAndCounts) {
  TEmployee* e = Employee(1);
  EXPECT_EQ(e->GetRole(), nullptr);
  EXPECT_EQ(e->GetRoleIdent(), 0);
  AddEmployeeToRole(Role(5, 1), e);
  AddEmployeeToRole(Role(3, 3), e);
  EXPECT_EQ(e->GetFirstActiveRole()->GetIdent(), 3);
  EXPECT_EQ(e->GetRoleIdent(), 3);
  EXPECT_EQ(e->GetMainParentIdent(), 3);
  AddEmployeeToRole(Role(9, kPreferredRoleRestaurant), e);
  EXPECT_EQ(e->GetRoleIdent(), 9);
  EXPECT_EQ(e->GetRoleCount(), 3);
  EXPECT_EQ(e->GetRoleItem(1)->GetIdent(), 5);
  EXPECT_EQ(e->GetRoleItem(3), nullptr);
  // An inactive first role gives way to an active one.
  TEmployee* other = Employee(2);
  AddEmployeeToRole(Role(20, 1, rsInactive), other);
  AddEmployeeToRole(Role(21, 3), other);
  EXPECT_EQ(other->GetFirstActiveRole()->GetIdent(), 21);
}

TEST_F(EmployeesTest, PrivilegesOneAndEightGuardMembers) {
  TRole* guarded = Role(5, 1);
  guarded->GetPrivileges()->Include(8);
  TEmployee* e = Employee(1);
  EXPECT_EQ(CodeOf([&] { AddEmployeeToRole(guarded, e); }), 610);
  Grant({8});
  AddEmployeeToRole(guarded, e);
  EXPECT_EQ(CodeOf([&] { e->CheckEditKind(0); }), 0);
  guarded->GetPrivileges()->Include(1);
  // Both checks run: 1 first, then 8.
  for (int32_t kind : {0, 2, 6}) EXPECT_EQ(CodeOf([&] { e->CheckEditKind(kind); }), 610) << kind;
  EXPECT_EQ(CodeOf([&] { e->CheckEditKind(3); }), 0);
  Grant({1});
  EXPECT_EQ(CodeOf([&] { e->CheckEditKind(0); }), 0);
  // While loading nothing is checked.
  CurrentManUser().GetPrivileges()->Clear();
  e->SetFlag(TReferentItem::rfLoading, true);
  EXPECT_EQ(CodeOf([&] { e->CheckEditKind(0); }), 0);
}

TEST_F(EmployeesTest, TheEditPathRunsTheGuardsOfRolesAndMembers) {
  TRole* guarded = Role(5, 1);
  guarded->GetPrivileges()->Include(8);
  TEmployee* e = Employee(1);
  TEmployeeRoleParentIndex index(roles_, links_, employees_);
  // Membership of a role holding privilege 8 changes only for holders of 8.
  EXPECT_EQ(CodeOf([&] { guarded->AddChild(e, 1); }), 610);
  EXPECT_TRUE(RolesOf(e).empty());
  Grant({8});
  guarded->AddChild(e, 1);
  EXPECT_EQ(RolesOf(e), (std::vector<int32_t>{5}));
  CurrentManUser().GetPrivileges()->Clear();
  EXPECT_EQ(CodeOf([&] { guarded->RemoveChild(e, false); }), 610);
  EXPECT_EQ(RolesOf(e), (std::vector<int32_t>{5}));
  // Posting, deleting and attaching a member of that role need it as well.
  for (int32_t kind : {0, 2, 6}) EXPECT_EQ(CodeOf([&] { e->Edit(kind); }), 610) << kind;
  Grant({8});
  EXPECT_EQ(CodeOf([&] { e->Edit(0); }), 0);
  guarded->RemoveChild(e, false);
  EXPECT_TRUE(RolesOf(e).empty());
}

TEST_F(EmployeesTest, AnEmployeePassesTheEditRightOfAnyOfItsRoles) {
  TRole* first = Role(3, 1);
  TRole* second = Role(6, 2);
  first->FEditRight = 50;
  second->FEditRight = 60;
  TEmployee* e = Employee(1);
  TEmployee* loner = Employee(2);
  AddEmployeeToRole(first, e);
  AddEmployeeToRole(second, e);
  struct Case {
    std::vector<int32_t> held;
    TEmployee* employee;
    int32_t error;
  };
  const Case cases[] = {
      {{}, e, 611},    // neither role's right: the first role's refusal
      {{60}, e, 0},    // the second role's right is enough
      {{50}, e, 0},    // the first one's as well
      {{}, loner, 0},  // no roles: nothing to refuse
  };
  for (const Case& c : cases) {
    CurrentManUser().GetReports()->Clear();
    for (int32_t right : c.held) CurrentManUser().GetReports()->Include(right);
    EXPECT_EQ(CodeOf([&] { c.employee->Edit(0); }), c.error) << c.employee->GetIdent() << "/" << c.held.size();
  }
  // Viewing is not an edit.
  CurrentManUser().GetReports()->Clear();
  EXPECT_EQ(CodeOf([&] { employees_->CheckCanEdit(8, e); }), 0);
}

TEST_F(EmployeesTest, EmployeeGroupRowsReadAndWriteMemberships) {
  TReferentCollection* groups =
      Register(NewScriptCollection(kEmployeeGroupsRefNo), kEmployeeGroupsRefNo, "EMPLOYEEGROUPS");
  TReferentCollection* details =
      Register(NewScriptCollection(kEmployeeGroupDetailsRefNo), kEmployeeGroupDetailsRefNo, "EMPLOYEEGROUPDETAILS");
  details->SetIdentRange(1, 1 << 20);
  // Local deletes take a local record lock, which only the reference server keeps.
  IsRefServer = true;
  auto* waiters = Item<TEmployeeGroup>(groups, 4, [](TEmployeeGroup* g) {
    g->SetName(dynstr040("Waiters"));
    g->FStatus = rsActive;
  });
  TEmployee* e = Employee(1);
  TEmployee* other = Employee(2);
  TRefPropTypes types;
  e->GetRefPropTypes(types);
  auto entry =
      std::find_if(types.begin(), types.end(), [](const TRefPropType& t) { return t.RefNo == kEmployeeGroupsRefNo; });
  ASSERT_NE(entry, types.end());
  EXPECT_EQ(entry->ValuesRefNo, kEmployeeGroupDetailsRefNo);
  EXPECT_EQ(entry->TypeInfo, TypeInfoOf<bool>());
  EXPECT_TRUE(entry->ItemFilter(TEmployee::StaticClass(), waiters));
  const TPropInfo* row = MakeRefPropInfo(TEmployee::StaticClass(), &*entry, waiters, "EMPLOYEEGROUPS");
  EXPECT_EQ(GetOrdProp(e, row), 0);
  SetOrdProp(e, row, 1);
  SetOrdProp(e, row, 1);  // already a member: nothing more
  ASSERT_EQ(details->GetCount(), 1);
  EXPECT_EQ(GetOrdProp(e, row), 1);
  EXPECT_EQ(GetOrdProp(other, row), 0);
  EXPECT_TRUE(waiters->HasMember(1));
  SetOrdProp(other, row, 0);  // not a member: nothing to delete
  EXPECT_EQ(details->GetCount(), 1);
  SetOrdProp(e, row, 0);
  EXPECT_EQ(GetOrdProp(e, row), 0);
  EXPECT_EQ(details->GetCount(), 0);
  // A group that no longer exists reads false even with a detail naming it.
  SetOrdProp(e, row, 1);
  groups->DeleteAndFree(waiters);
  EXPECT_EQ(GetOrdProp(e, row), 0);
  // An inactive group is not offered.
  auto* closed = Item<TEmployeeGroup>(groups, 5, [](TEmployeeGroup* g) { g->FStatus = rsInactive; });
  EXPECT_FALSE(entry->ItemFilter(TEmployee::StaticClass(), closed));
}

TEST_F(EmployeesTest, PresetRuleOfRoles) {
  TRole* role = Role(5, 1);
  role->SetPreset(pmOvalis);
  EXPECT_EQ(role->FOvalisPreset, pmNone);
  EXPECT_EQ(CodeOf([&] { role->SetPreset(pmDealer); }), 610);
  Grant({1});
  role->SetPreset(pmDealer);
  EXPECT_EQ(role->FOvalisPreset, pmDealer);
  role->SetFlag(TReferentItem::rfLoading, true);
  role->SetPreset(pmOvalis);
  EXPECT_EQ(role->FOvalisPreset, pmOvalis);
  EXPECT_EQ(role->GetPresetLockFlags(pmNone), lfPresetLocks);
}

TEST_F(EmployeesTest, DealerRoleRightsAndLocks) {
  Item<TVQ7Restaurant>(restaurants_, 4, [](TVQ7Restaurant* r) { r->FRightLvl = 700; });
  TRole* dealer = Role(kDealerRole, 1);
  EXPECT_FALSE(dealer->GetRights()->Contains(700));
  AllReferencesLoaded = true;
  EXPECT_TRUE(dealer->GetRights()->Contains(700));
  TEmployee* e = Employee(1);
  AddEmployeeToRole(dealer, e);
  EXPECT_TRUE(e->FFlags.Contains(efDealerEmployee));
  EXPECT_EQ(e->GetPresetLockFlags(pmNone), lfPresetLocks);
  CurrentManUser().FIdent = 1;
  EXPECT_EQ(e->GetPresetLockFlags(pmNone), lfPresetLocks | 0x20);
}

// A link into the dealer role read from the server marks its employee; the
// links keep an order of (employee, role) pairs, one employee's together.
TEST_F(EmployeesTest, LinksReadFromTheServerAndTheirOrder) {
  TEmployee* dealer = Employee(1);
  TEmployee* other = Employee(2);
  const auto link = [&](int32_t ident, int32_t role, int32_t employee) {
    return Item<TEmployeeRoleItem>(links_, ident, [&](TEmployeeRoleItem* l) {
      l->FParent = TLinkToRoleItem(role);
      l->FChild = TLinkToEmployee(employee);
    });
  };
  link(1, kDealerRole, 1)->EndEdit(true);
  link(2, 5, 2)->EndEdit(true);
  EXPECT_TRUE(dealer->FFlags.Contains(efDealerEmployee));
  EXPECT_FALSE(other->FFlags.Contains(efDealerEmployee));

  TSecondaryOrder* order = links_->Indexes().GetSecondaryOrder(0);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetName(), "TEmployeeRoleItems::Child, Parent");
  // Ascending (employee, role) pairs give ascending keys, negative idents first.
  const std::pair<int32_t, int32_t> pairs[] = {{-1, 9}, {1, -5}, {1, 3}, {1, kDealerRole}, {2, 1}, {300, 0}};
  std::string previous;
  for (auto [employee, role] : pairs) {
    TEmployeeRoleItem l;
    l.FChild = TLinkToEmployee(employee);
    l.FParent = TLinkToRoleItem(role);
    std::string key;
    l.GetSecondaryKey(0, key);
    EXPECT_LT(previous, key) << employee << "," << role;
    previous = key;
  }
}

TEST_F(EmployeesTest, ReadsAndSecrets) {
  TRole* role = Role(5, 1);
  role->FSQLUserName = "sa";
  role->FSQLPassword = TPasswordString("pw");
  role->SetSQLSettings(TRoleSQLSettings("x"));
  EXPECT_EQ(role->GetSQLSettings().Value(), "");
  role->SetExtBaseConf(TLinkToExtBaseConfig(3));
  EXPECT_EQ(role->FSQLUserName, "");
  EXPECT_EQ(role->FSQLPassword.Value(), "");
  EXPECT_TRUE(role->IsProtected("SQLPassword"));
  EXPECT_FALSE(role->IsProtected("SQLUserName"));
  TEmployee* e = Employee(1);
  EXPECT_EQ(e->GetPassData(), "NOT IMPLEMENTED");
  EXPECT_EQ(e->FDefaultRestaurant.Value(), 1);
  EXPECT_TRUE(e->IsProtected("Password"));
  EXPECT_TRUE(e->IsProtected("HTTPSessionPassword"));
  e->SetDBAltLang(true);
  EXPECT_EQ(e->FDBLang, dblAlternative);
  // A copy of a role takes neither the SQL login nor the preset.
  role->FSQLUserName = "sa";
  role->FOvalisPreset = pmDealer;
  TRole copy;
  copy.Assign(role);
  EXPECT_EQ(copy.FSQLUserName, "");
  EXPECT_EQ(copy.FOvalisPreset, pmNone);
}

TEST_F(EmployeesTest, BrokenLinksAreDroppedAfterLoad) {
  Role(5, 1);
  Employee(1);
  Item<TEmployeeRoleItem>(links_, 1, [](TEmployeeRoleItem* l) {
    l->FParent = TLinkToRoleItem(5);
    l->FChild = TLinkToEmployee(1);
  });
  Item<TEmployeeRoleItem>(links_, 2, [](TEmployeeRoleItem* l) {
    l->FParent = TLinkToRoleItem(77);
    l->FChild = TLinkToEmployee(1);
  });
  Item<TEmployeeRoleItem>(links_, 3, [](TEmployeeRoleItem* l) {
    l->FParent = TLinkToRoleItem(5);
    l->FChild = TLinkToEmployee(88);
  });
  links_->AfterLoaded();
  ASSERT_EQ(links_->GetCount(), 1);
  EXPECT_EQ(links_->GetItem(0)->GetIdent(), 1);
  EXPECT_TRUE(links_->IsLoaded());
}

TEST_F(EmployeesTest, OperationRules) {
  TVQ7Operation fresh;
  EXPECT_EQ(fresh.FStatus, rsActive);
  EXPECT_EQ(fresh.GetDetails()->GetCount(), 0);
  EXPECT_TRUE(TVQ7Operation::IsScriptOperationIdent(915));
  EXPECT_FALSE(TVQ7Operation::IsScriptOperationIdent(921));
  EXPECT_TRUE(TVQ7Operation::IsScriptOperationIdent(1020));
  TVQ7Operation* op = Operation(10, 0, false);
  op->SetSysFlag(9, true);
  EXPECT_FALSE(op->GetSysFlag(9));
  op->FParent = TLinkToOperationClass(kDishControlOperationClass);
  EXPECT_EQ(op->GetRealClass(), TVQ7OperationDishControl::StaticClass());
  TVQ7Operation* unnamed = Item<TVQ7Operation>(operations_, 20, [](TVQ7Operation*) {});
  EXPECT_EQ(CodeOf([&] { unnamed->Validate(); }), 533);
  // A picture must be usable; none is not checked.
  TTestNamedCollection* images = NewCollection(kImageNodesRefNo, "IMAGENODES");
  images->Add(1, "pic", 1, rsInactive);
  op->FImageIndex = 1;
  EXPECT_EQ(CodeOf([&] { op->Validate(); }), 608);
  op->FImageIndex = 0;
  EXPECT_EQ(CodeOf([&] { op->Validate(); }), 0);
}

TEST_F(EmployeesTest, OrderTypeUsages) {
  TUnchangeableOrderType uot;
  uot.SetUsage(5, true);
  uot.SetUsage(6, true);
  uot.FDefaultCOT = TLinkToCOT(5);
  uot.SetUsage(6, false);
  EXPECT_EQ(uot.FDefaultCOT.Value(), 5);
  uot.SetUsage(5, false);
  EXPECT_EQ(uot.FDefaultCOT.Value(), 0);
  EXPECT_FALSE(uot.GetUsage(5));
  auto* cots = Register(new TChangeableOrderTypes(), kChangeableOrderTypesRefNo, "CHANGEABLEORDERTYPES");
  auto* fixed = Item<TChangeableOrderType>(cots, kFixedChangeableOrderType,
                                           [](TChangeableOrderType* t) { t->FStatus = rsActive; });
  auto* usual = Item<TChangeableOrderType>(cots, 7, [](TChangeableOrderType* t) { t->FStatus = rsActive; });
  EXPECT_FALSE(TUnchangeableOrderType::IsUsageCandidate(fixed));
  EXPECT_TRUE(TUnchangeableOrderType::IsUsageCandidate(usual));
}

// A synchroniser whose server is the loopback station B.
class TStationBSynchronizer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  std::string GetServerName() const override { return "B"; }
};

// The reference server of these tests: B answers the employee functions.
class EmployeeCallsTest : public EmployeesTest {
 protected:
  EmployeeCallsTest() : log_(std::make_shared<LogCapture>()) {
    ErrorKernel().SetLogFileInterface(0, log_);
    StartStationPair(a_, b_);
    RefServerName = "B";
    employees_->SetSynchronizer(std::make_unique<TStationBSynchronizer>(employees_));
    employees_->SetSyncModeValue(TReferentCollection::smEvents);
  }
  ~EmployeeCallsTest() override {
    StopStationPair(*a_, *b_);
    RefServerName.clear();
    ErrorKernel().Reset();
  }
  std::unique_ptr<TNetKernel> a_, b_;
  std::shared_ptr<LogCapture> log_;
};

TEST_F(EmployeeCallsTest, FindEmployeeSendsAtMostFiftyCharacters) {
  static std::string received;
  RegisterOwnServerFunction("RefFindEmployee", [](const TArrayOfConst& args, TArrayOfConst& results) {
    received = RPCArgToStr(args.at(0));
    results.push_back(TVarRec(received.size() == 50 ? 1 : 99));
  });
  Employee(1);
  const std::string code(60, 'x');
  TEmployee* found = TEmployees::FindEmployee(code);
  EXPECT_EQ(received, code.substr(0, 50));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetIdent(), 1);
  // An unknown ident gives null.
  EXPECT_EQ(TEmployees::FindEmployee("abc"), nullptr);
}

TEST_F(EmployeeCallsTest, CardCodeAndPasswordThroughTheServer) {
  static std::string stored, session;
  static std::atomic<int> calls{0};
  calls = 0;
  stored.clear();
  session.clear();
  RegisterOwnServerFunction("RefGetEmployeeCardCode", [](const TArrayOfConst& args, TArrayOfConst& results) {
    results.push_back(TVarRec("CARD-" + std::to_string(args.at(0).VInteger())));
  });
  RegisterOwnServerFunction("RefSetEmployeePassword", [](const TArrayOfConst& args, TArrayOfConst&) {
    ++calls;
    session = RPCArgToStr(args.at(1));
    stored = RPCArgToStr(args.at(2));
  });
  StationName = "MANAGER-A";
  TEmployee* e = Employee(7);
  EXPECT_EQ(e->GetCardCode(), "CARD-7");
  const std::string secret = "Secr3t-Passw0rd";
  e->SetPassword(secret);
  EXPECT_EQ(stored, secret);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(session, "MANAGER-A") << "the station name that record writes carry";
  // A refused call raises, and neither path writes the password to the log.
  RegisterOwnServerFunction("RefSetEmployeePassword",
                            [](const TArrayOfConst&, TArrayOfConst&) { throw Exception("refused"); });
  EXPECT_THROW(e->SetPassword(secret), EBaseReferentException);
  EXPECT_GT(log_->Lines().size(), 0u);
  EXPECT_EQ(log_->Count(secret), 0);
  // Without a server connection nothing is sent.
  employees_->SetSyncModeValue(TReferentCollection::smNone);
  e->SetPassword("other");
  EXPECT_EQ(stored, secret);
  // A failed card-code call falls back to the default text.
  RegisterOwnServerFunction("RefGetEmployeeCardCode",
                            [](const TArrayOfConst&, TArrayOfConst&) { throw Exception("refused"); });
  EXPECT_EQ(e->GetCardCodeOrDefault("none"), "none");
}

}  // namespace
}  // namespace vq::test
