// The report parameters of a printing-scheme detail ("Params editor"): the
// collection editor with the parameter dialog over the report's data source
// that the server builds; the parameters already set keep their fields.
// GUI thread only.
#pragma once

#include <string>

namespace vq {

class TMaketSchemeDetail;
class TUserDialogs;

// True and the new parameters' stream text when confirmed; the editors ask
// through dialogs (those of the row that opens them).
bool EditReportParams(TMaketSchemeDetail* detail, std::string& params, TUserDialogs& dialogs);
// Fills the inspector's report-parameters hook (program start-up).
void InstallReportParamsEditor();

}  // namespace vq
