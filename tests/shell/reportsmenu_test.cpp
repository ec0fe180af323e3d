// The Reports submenu and the opening of reports over registered report
// collections: groups and reports by Code, the rights that drop a report or
// a whole group, the role's reporting servers, the privileges and the view
// counter the metrics endpoint shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/errors.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "http/metrics.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"
#include "shell/menus/reportsmenu.h"

namespace vq::test {
namespace {

template <class C>
C* Loaded(int32_t refNo, const char* name) {
  RefCollectionNames()[std::size_t(refNo)] = name;
  auto* c = new C;
  c->SetName(name);
  c->MarkLoaded();
  return c;
}

template <class T>
T* Add(TReferentCollection* c, int32_t ident, const std::string& name, int32_t code) {
  auto* item = static_cast<T*>(c->CreateItem(ident));
  item->SetFlag(TReferentItem::rfLoading, true);
  item->SetName(dynstr040(name));
  item->SetCode(code);
  item->SetStatus(rsActive);
  item->SetFlag(TReferentItem::rfLoading, false);
  return item;
}

class ReportsMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "STATION1");
    roles_ = Loaded<TRoles>(kRolesRefNo, "ROLES");
    auto* schemes = Loaded<Tvq7OlapCubeSchemes>(kOlapCubeSchemesRefNo, "OLAPCUBESCHEMES");
    cubes_ = Loaded<Tvq7OlapCubes>(kOlapCubesRefNo, "OLAPCUBES");
    reports_ = Loaded<Tvq7OlapReports>(kOlapReportsRefNo, "OLAPREPORTS");
    groups_ = Loaded<Tvq7OlapReportGroups>(kOlapReportGroupsRefNo, "OLAPREPORTGROUPS");
    // As the loader links them: groups under groups, reports as leaves, both by RepGroup.
    groups_->SetChildMode(2);
    groups_->GetLeafCollections().AddCollection(reports_);
    groups_->CreateItem(0);
    groups_->FindRoot();
    schemes->CreateItem(3);
    role_ = Add<TRole>(roles_, 5, "Manager", 1);
    role_->SetReportServer(1, true);
    user_.FRole = 5;
    CurrentManUser().Assign(&user_);
    // Cube 10 is open to everybody, cube 11 needs right 40.
    for (const auto& [ident, right] : {std::pair{10, 0}, std::pair{11, 40}}) {
      auto* cube = Add<Tvq7OlapCube>(cubes_, ident, "Cube " + std::to_string(ident), ident);
      cube->FScheme = 3;
      cube->FEditRight = right;
    }
    PrivilegeHook.Set([this](int32_t privilege) { return privilege != missingPrivilege_; });
  }

  void TearDown() override {
    PrivilegeHook.Reset();
    TManUserInfo nobody;
    CurrentManUser().Assign(&nobody);
    StopBaseReferenceManager();
  }

  Tvq7OlapReportGroup* Group(int32_t ident, const std::string& name, int32_t code, int32_t parent = 0) {
    auto* group = Add<Tvq7OlapReportGroup>(groups_, ident, name, code);
    group->SetRepGroup(TLinkToOLAPReportGroup(parent));
    return group;
  }

  Tvq7OlapReport* Report(int32_t ident, const std::string& name, int32_t code, int32_t group, int32_t cube) {
    auto* report = Add<Tvq7OlapReport>(reports_, ident, name, code);
    report->SetFlag(TReferentItem::rfLoading, true);
    report->FCube = cube;
    report->SetRepGroup(TLinkToOLAPReportGroup(group));
    report->SetFlag(TReferentItem::rfLoading, false);
    return report;
  }

  static std::vector<std::string> Captions(const std::vector<TReportsMenuNode>& nodes) {
    std::vector<std::string> out;
    for (const TReportsMenuNode& n : nodes) out.push_back(n.Caption);
    return out;
  }

  TManUserInfo user_;
  TRoles* roles_ = nullptr;
  TRole* role_ = nullptr;
  Tvq7OlapCubes* cubes_ = nullptr;
  Tvq7OlapReports* reports_ = nullptr;
  Tvq7OlapReportGroups* groups_ = nullptr;
  int32_t missingPrivilege_ = -1;
  // Opens as the program does, the window replaced by a record of the request.
  bool Open(TReferentItem* item, int32_t serverIdent) {
    return OpenOlapReport(item, serverIdent, [this](const TOlapOpenRequest& request) {
      opened_.push_back(request);
      return true;
    });
  }
  std::vector<TOlapOpenRequest> opened_;
};

TEST_F(ReportsMenuTest, GroupsAndReportsByCodeWithoutWhatTheUserMayNotRun) {
  Group(1, "Daily", 20);
  Group(2, "Secret", 10);
  Group(3, "Empty", 5);
  Report(100, "Revenue", 2, 1, 10);
  Report(101, "Guests", 1, 1, 10)->SetReportFlag(rfBeginGroup, true);
  Report(102, "Hidden link", 0, 1, 10)->SetReportFlag(rfNoMenuLink, true);
  Report(103, "No cube", 0, 1, 99);
  Report(104, "Payroll", 1, 2, 11);
  Report(105, "Top", 1, 0, 10);

  TReportsMenu menu = BuildReportsMenu();
  // Without right 40 the "Secret" group has no report and no submenu; "Empty" never has one.
  EXPECT_EQ(Captions(menu.Entries), (std::vector<std::string>{"Top", "Daily"}));
  EXPECT_EQ(menu.Reports, 3);
  ASSERT_EQ(menu.Entries.size(), 2u);
  const TReportsMenuNode& daily = menu.Entries[1];
  EXPECT_TRUE(daily.IsGroup);
  EXPECT_EQ(Captions(daily.Children), (std::vector<std::string>{"Guests", "Revenue"}));
  EXPECT_TRUE(daily.Children[0].BeginGroup);
  EXPECT_EQ(daily.Children[0].Ident, 101);

  CurrentManUser().GetReports()->Include(40);
  menu = BuildReportsMenu();
  EXPECT_EQ(Captions(menu.Entries), (std::vector<std::string>{"Top", "Secret", "Daily"}));
  EXPECT_EQ(menu.Reports, 4);

  // A report left off the menu still opens from the editor.
  EXPECT_FALSE(ReportAllowed(reports_->Find(102)));
  EXPECT_TRUE(ReportAllowed(groups_->Find(3)));
  EXPECT_FALSE(ReportAllowed(cubes_->Find(10)));
  EXPECT_TRUE(Open(reports_->Find(102), 0));
}

TEST_F(ReportsMenuTest, OpeningChecksRoleAndPrivilegesAndCountsEachView) {
  Group(1, "Daily", 1);
  Tvq7OlapReport* report = Report(100, "Revenue", 1, 1, 10);
  cubes_->Find<Tvq7OlapCube>(10)->FShowChecksForm = 1;
  const std::vector<std::string> labels{"Revenue", "100", "10", "3"};
  const double before = ReportViews(labels);

  // Parameter 171 missing reads as "not 2": the checks form is asked for.
  ASSERT_TRUE(Open(report, 0));
  ASSERT_TRUE(Open(report, 0));
  EXPECT_EQ(ReportViews(labels), before + 2);
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_TRUE(opened_[0].IsReport);
  EXPECT_TRUE(opened_[0].ShowChecks);
  EXPECT_TRUE(opened_[0].CubeView);
  EXPECT_EQ(opened_[0].ServerIdent, 1);
  const std::string exposition = TPrometheusMetrics::Serialize();
  EXPECT_NE(exposition.find("# HELP vq7_reports_view_count Reports: view count"), std::string::npos);
  EXPECT_NE(exposition.find("vq7_reports_view_count{report_name=\"Revenue\",report_id=\"100\",cube_id=\"10\","
                            "scheme_id=\"3\"}"),
            std::string::npos)
      << exposition;

  // Parameter 171 at 2 keeps the checks form closed; without 97 there is no cube view.
  auto* parameters = Loaded<TParameters>(kParametersRefNo, "PARAMETERS");
  auto* p = static_cast<TParameter*>(parameters->CreateItem(kParamChecksForm));
  p->FShortValue = 2;
  missingPrivilege_ = kPrivilegeShowCubes;
  ASSERT_TRUE(Open(report, 0));
  EXPECT_FALSE(opened_.back().ShowChecks);
  EXPECT_FALSE(opened_.back().CubeView);
  // A cube needs privilege 97, a report 96; neither opens nor counts without.
  EXPECT_THROW(Open(cubes_->Find(10), 0), Exception);
  missingPrivilege_ = kPrivilegeRunReports;
  EXPECT_THROW(Open(report, 0), Exception);
  EXPECT_EQ(ReportViews(labels), before + 3);
  EXPECT_TRUE(Open(cubes_->Find(10), 0));
  EXPECT_FALSE(opened_.back().IsReport);

  // A server the role does not list: 7032 with both names; nothing opens.
  const size_t opens = opened_.size();
  try {
    Open(report, 7);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Role 'Manager': no access to reports server '7'"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(opened_.size(), opens);
  EXPECT_FALSE(Open(groups_->Find(1), 0)) << "a group opens nothing";
}

}  // namespace
}  // namespace vq::test
