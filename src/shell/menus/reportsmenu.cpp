#include "shell/menus/reportsmenu.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/system/errors.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "http/metrics.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/items/specialitems.h"
#include "refs/sync/refremote.h"
#include "shell/frame/currentrest.h"

namespace vq {

tErrorDescr eNoReportServerAccess{
    .Code = 7032, .Raise = 1, .NoLastError = 1, .Format = "Role '%S': no access to reports server '%S'"};

namespace {

Tvq7OlapCube* CubeOf(Tvq7OlapReport* report) {
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  return cubes != nullptr ? cubes->Find<Tvq7OlapCube>(report->FCube) : nullptr;
}

int32_t CodeOf(TReferentItem* item) {
  auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
  return named != nullptr ? named->GetCode() : 0;
}

std::string DisplayName(int32_t refNo, int32_t ident) {
  TReferentCollection* collection = CollectionByRefNo(refNo);
  TReferentItem* item = collection != nullptr ? collection->Find(ident) : nullptr;
  return item != nullptr ? item->GetItemName() : std::to_string(ident);
}

std::shared_ptr<TPrometheusCounter> ViewCounter() {
  static std::once_flag once;
  static std::shared_ptr<TPrometheusCounter> counter;
  std::call_once(once, [] {
    TMetricConfiguration configuration;
    configuration.LabelNames = {"report_name", "report_id", "cube_id", "scheme_id"};
    counter = TPrometheusMetrics::Factory().NewCounter("vq7_reports_view_count", "Reports: view count", &configuration);
  });
  return counter;
}

std::vector<std::string> ViewLabels(Tvq7OlapReport* report, Tvq7OlapCube* cube) {
  return {report->GetItemName(), std::to_string(report->GetIdent()), std::to_string(report->FCube),
          std::to_string(cube != nullptr ? cube->FScheme : 0)};
}

}  // namespace

bool ReportAllowed(TReferentItem* item) {
  if (dynamic_cast<Tvq7OlapReportGroup*>(item) != nullptr) return true;
  auto* report = dynamic_cast<Tvq7OlapReport*>(item);
  if (report == nullptr) return false;
  Tvq7OlapCube* cube = CubeOf(report);
  return cube != nullptr && UserHasRight(cube->FEditRight) && !report->FFlags.Contains(rfNoMenuLink);
}

int AddGroupEntries(TReferentItem* group, std::vector<TReportsMenuNode>& entries) {
  if (group == nullptr || (group->GetIdent() > 0 && !IsItemUsable(group))) return 0;
  std::vector<TReferentItem*> children;
  GetChildItemsList(group, children);
  std::erase_if(children, [](TReferentItem* child) {
    return dynamic_cast<Tvq7OlapReport*>(child) != nullptr && !ReportAllowed(child);
  });
  std::stable_sort(children.begin(), children.end(),
                   [](TReferentItem* a, TReferentItem* b) { return CodeOf(a) < CodeOf(b); });
  int reports = 0;
  for (TReferentItem* child : children) {
    if (!IsItemUsable(child)) continue;
    TReportsMenuNode node;
    node.Ident = child->GetIdent();
    node.Caption = child->GetItemName();
    if (dynamic_cast<Tvq7OlapReportGroup*>(child) != nullptr) {
      node.IsGroup = true;
      const int below = AddGroupEntries(child, node.Children);
      if (below == 0) continue;
      reports += below;
    } else if (auto* report = dynamic_cast<Tvq7OlapReport*>(child)) {
      node.BeginGroup = report->FFlags.Contains(rfBeginGroup);
      ++reports;
    } else {
      continue;
    }
    entries.push_back(std::move(node));
  }
  return reports;
}

TReportsMenu BuildReportsMenu() {
  TReportsMenu menu;
  auto* groups = dynamic_cast<TClassifier*>(CollectionByRefNo(kOlapReportGroupsRefNo));
  if (groups != nullptr) menu.Reports = AddGroupEntries(groups->GetRoot(), menu.Entries);
  return menu;
}

int32_t ConnectedReportingServerIdent() {
  if (CollectionByRefNo(kReportServersRefNo) == nullptr) return 1;
  TReferentItem* server = FindItemWithFilterByRefNo(
      kReportServersRefNo, MakeItemFilter<TFindByNetName>(true, {TVarRec(RefServerName)}).Get());
  return server == nullptr ? 1 : server->GetIdent();
}

bool OpenOlapReport(TReferentItem* item, int32_t serverIdent, const TOlapOpener& open) {
  auto* report = dynamic_cast<Tvq7OlapReport*>(item);
  auto* cube = dynamic_cast<Tvq7OlapCube*>(item);
  if (report == nullptr && cube == nullptr) return false;
  if (serverIdent == 0) serverIdent = ConnectedReportingServerIdent();
  TManUserInfo& user = CurrentManUser();
  TReferentCollection* roles = CollectionByRefNo(kRolesRefNo);
  auto* role = roles != nullptr ? roles->Find<TRole>(user.FRole) : nullptr;
  if (role == nullptr || !role->HasReportServer(serverIdent))
    ProcessErrorDescr(eNoReportServerAccess, {TVarRec(DisplayName(kRolesRefNo, user.FRole)),
                                              TVarRec(DisplayName(kReportServersRefNo, serverIdent))});
  TOlapOpenRequest request;
  request.Item = item;
  request.ServerIdent = serverIdent;
  if (report != nullptr) {
    CheckPrivilege(kPrivilegeRunReports);
    Tvq7OlapCube* reportCube = CubeOf(report);
    request.IsReport = true;
    // A missing parameter 171 reads as "not 2".
    request.ShowChecks =
        reportCube != nullptr && reportCube->FShowChecksForm == 1 && GetParameterShortValue(kParamChecksForm, 0) != 2;
    request.CubeView = UserHasPrivilege(kPrivilegeShowCubes);
    ViewCounter()->Labels(ViewLabels(report, reportCube))->Inc(1.0);
  } else {
    CheckPrivilege(kPrivilegeShowCubes);
  }
  return open(request);
}

double ReportViews(const std::vector<std::string>& labels) { return ViewCounter()->Labels(labels)->GetValue(); }

}  // namespace vq
