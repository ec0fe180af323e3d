// The report filter of a scheduled report: chosen in its OLAP report's
// filter dialog and kept as the report's statement with the period as
// parameters, so each run fills in its own dates.
#pragma once

#include <cstdint>

#include "inspector/editors/stdeditors.h"

namespace vq {

class TScheduledReport;

// Runs the filter dialog of the scheduled report's OLAP report on a
// controller for report server serverIdent and stores what it leaves:
// FiltWhereClause and, when the list ends with a date or date-time filter,
// FilterDateFrom and FilterDateTill. False when the report names no OLAP
// report or the dialog is cancelled (nothing stored); a report that is not
// built by SQL is refused after the dialog. The controller asks through
// dialogs (those of the row that opens it).
bool EditScheduledReportFilters(TScheduledReport& report, int32_t serverIdent, TUserDialogs& dialogs);

// "[Double-Click to Open]"; the button edits the one inspected scheduled
// report's filter on the connected report server.
class TPropEditScheduledReportFilters : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditScheduledReportFilters, TvqStringProperty);
  bool HasAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
};

void RegisterScheduledReportFilterEditor();

}  // namespace vq
