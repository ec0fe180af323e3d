// The "Reports" submenu: the report groups and the reports the user may run,
// ordered by Code, and the opening of a report or cube (role, privileges,
// the view counter) through a hook the reporting layer fills. GUI thread
// only; the counter is the metrics registry's and safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {

class TReferentItem;
struct tErrorDescr;

extern tErrorDescr eNoReportServerAccess;  // 7032

// Privileges of the reports: run a report, show a cube (or a report's cube view).
inline constexpr int32_t kPrivilegeRunReports = 96;
inline constexpr int32_t kPrivilegeShowCubes = 97;
// System parameter: 2 keeps the checks form of a cube closed.
inline constexpr int32_t kParamChecksForm = 171;

// A report group (a submenu) or a report (a button) of the submenu.
struct TReportsMenuNode {
  bool IsGroup = false;
  int32_t Ident = 0;
  std::string Caption;
  // A report with BeginGroup: a group break before its button.
  bool BeginGroup = false;
  std::vector<TReportsMenuNode> Children;
};

// True for a report group; for a report only with a cube whose EditRight the
// user holds and without NoMenuLink; false for anything else.
bool ReportAllowed(TReferentItem* item);

// The entries below a group (usable children, by ascending Code; groups
// without a report left out) and the number of report buttons among them.
int AddGroupEntries(TReferentItem* group, std::vector<TReportsMenuNode>& entries);

// The whole submenu from the root of the report groups; empty without them.
struct TReportsMenu {
  std::vector<TReportsMenuNode> Entries;
  int Reports = 0;
};
TReportsMenu BuildReportsMenu();

// What the reporting layer opens: a report (with its two flags) or a cube
// shown as a report, on a reporting server.
struct TOlapOpenRequest {
  TReferentItem* Item = nullptr;
  bool IsReport = false;
  int32_t ServerIdent = 0;
  // The cube asks for its checks form and parameter 171 is not 2.
  bool ShowChecks = false;
  // The user holds privilege 97; the layer drops it for layouts that have no cube view.
  bool CubeView = false;
};
// Opens the manager's OLAP report window on the request; false when it did
// not open (hooks/olapwindowhooks.cpp).
bool OpenOlapReportWindow(const TOlapOpenRequest& request);
using TOlapOpener = std::function<bool(const TOlapOpenRequest& request)>;

// Opens a report or a cube (anything else: nothing, false). serverIdent 0
// is the connected reporting server. Raises 7032 when the user's role does
// not list the server, the missing-privilege error without 96 (reports) or
// 97 (cubes). A report counts one view before open shows it. Answers open's
// result.
bool OpenOlapReport(TReferentItem* item, int32_t serverIdent, const TOlapOpener& open = OpenOlapReportWindow);

// The reporting server the program talks to: 1 (the reference server)
// unless a reporting server carries the server's network name.
int32_t ConnectedReportingServerIdent();

// The views counted by the counter "vq7_reports_view_count" for these label
// values (report name, report ident, cube ident, scheme ident).
double ReportViews(const std::vector<std::string>& labels);

}  // namespace vq
