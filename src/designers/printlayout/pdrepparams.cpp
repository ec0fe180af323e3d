#include "designers/printlayout/pdrepparams.h"

#include "designers/printlayout/pditemdialogs.h"
#include "designers/printlayout/pdtoolwindow.h"
#include "domain/periphery/receipts.h"
#include "inspector/domainrows/dialogeditors.h"
#include "print/pddb.h"
#include "print/pdmain.h"

namespace vq {

bool EditReportParams(TMaketSchemeDetail* detail, std::string& params, TUserDialogs& dialogs) {
  TMaket* layout = detail ? detail->GetMaketItem() : nullptr;
  if (!layout) return false;
  RegisterLayoutClasses();
  RegisterPDDataClasses();
  TPDDataSource source;
  source.LoadFromString(BuildDataSourceOnServerHook(layout));
  TPDReport report;
  report.SetDataSource(&source);
  if (!params.empty()) report.RepParams()->LoadFromString(params);
  for (int i = 0; i < report.RepParams()->Count(); ++i) report.RepParams()->Param(i)->Locked = true;
  if (!TfrmCollEd::EditCollection(dialogs, &report, &TfrmRepParamItem::EditItem, false, "Params editor", "FieldName",
                                  "RepParams"))
    return false;
  params = report.RepParams()->SaveToString();
  return true;
}

void InstallReportParamsEditor() { EditReportParamsHook.Set(&EditReportParams); }

}  // namespace vq
