#include "olap/editors/schedfilters.h"

#include "core/text/localize.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "inspector/base/propreg.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olapcommands.h"
#include "olap/report/repbuildersql.h"
#include "olap/report/vqolapreport.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// Writes through the published property so the change is recorded under its name.
void SetScheduledText(TScheduledReport& report, const char* name, const std::string& text) {
  SetStrProp(&report, report.ClassType()->FindProperty(name), text);
}
void SetScheduledDate(TScheduledReport& report, const char* name, TDateTime value) {
  SetFloatProp(&report, report.ClassType()->FindProperty(name), double(value));
}

}  // namespace

bool EditScheduledReportFilters(TScheduledReport& report, int32_t serverIdent, TUserDialogs& dialogs) {
  const int32_t ident = report.FScheduledReport.Value();
  if (ident == 0) return false;
  auto* definition = ObjectAs<Tvq7OlapReport>(FindItemByRefNo(kOlapReportsRefNo, ident, true));
  if (definition == nullptr) return false;
  TvqOLAPReport controller(ProgramOlapReportContext(dialogs), serverIdent);
  controller.SetReport(definition);
  MakeReportFilterItems(controller);
  if (!controller.ExecuteFilters(false)) return false;
  Tfr4RepBuilder* builder = nullptr;
  if (controller.GetRepParams()->FGenerateReportType == rtFR4) builder = SqlReportBuilderOf(controller.GetBuilder());
  if (builder == nullptr) throw Exception("TPropEditScheduledReportFilters.internalEditValue: usupported report kind");
  SetScheduledText(report, "FiltWhereClause", builder->GetReportSQL(true));
  // The dates of the last date filter count, and only when no other kind of
  // filter follows it.
  TDateTime from{0}, till{0};
  bool dated = false;
  TFilterItems* items = controller.FilterItems();
  for (int32_t i = 0; items != nullptr && i < items->Count(); ++i) {
    TFilterItem* item = items->FilterItem(i);
    if (auto* date = ObjectAs<TDateFilterItem>(item)) {
      from = date->FStartDate, till = date->FEndDate, dated = true;
    } else if (auto* dateTime = ObjectAs<TDateTimeFilterItem>(item)) {
      from = dateTime->FStartDateTime, till = dateTime->FEndDateTime, dated = true;
    } else {
      dated = false;
    }
  }
  if (dated) {
    SetScheduledDate(report, "FilterDateFrom", from);
    SetScheduledDate(report, "FilterDateTill", till);
  }
  return true;
}

bool TPropEditScheduledReportFilters::HasAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly) return true;
  if (attribute == paMultiSelect) return false;
  return TvqStringProperty::HasAttribute(attribute);
}

void TPropEditScheduledReportFilters::GetValueText(std::string& text) { text = Translate("[Double-Click to Open]"); }

void TPropEditScheduledReportFilters::ButtonClick(TEditInfo&) {
  if (PropCount > 1)
    throw Exception("TPropEditScheduledReportFilters.internalEditValue: single instance editing supported only");
  auto* report = PropCount > 0 ? ObjectAs<TScheduledReport>(GetComponent(0)) : nullptr;
  if (report == nullptr) return;
  EditScheduledReportFilters(*report, ConnectedOlapServerHook(), Dialogs());
}

void RegisterScheduledReportFilterEditor() {
  RegisterPropertyEditor(VQ_TYPEINFO(TScheduledReportFilt), nullptr, "",
                         TPropEditScheduledReportFilters::StaticEditorClass());
}

}  // namespace vq
