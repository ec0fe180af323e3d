// The printed reports of the pivot as the OLAP report uses them: the tree
// builder on a graphic report document behind the report's builder
// interface, with the report itself as the builder's host. The preview is
// the program's (GraphReportPreviewHook). GUI thread only.
#pragma once

#include <memory>

#include "rtl/hook.h"

namespace vq {

class TGraphReport;
class TOlapReport;
class TOlapReportBuilder;

// Shows a printed document; the manager opens its preview window.
inline Hook<void(TGraphReport&)> GraphReportPreviewHook{[](TGraphReport&) {}};
// Opens the designer on a report's document; false when it was not saved.
class TfrRepBuilder;
inline Hook<bool(TfrRepBuilder&)> GraphReportDesignHook{[](TfrRepBuilder&) { return false; }};

// The builder of the pivot (the report engine rtFR2) for a report.
std::unique_ptr<TOlapReportBuilder> MakeGraphReportBuilder(TOlapReport& report);
// Registers it for rtFR2 reports.
void RegisterGraphReportBuilder();

}  // namespace vq
