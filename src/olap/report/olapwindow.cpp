#include "olap/report/olapwindow.h"

#include <memory>

#include "domain/olap/olapitems.h"
#include "olap/report/vqolapreport.h"
#include "refs/items/referent.h"

namespace vq {

bool OpenOlapWindow(TUserDialogs& dialogs, TReferentItem* item, int32_t serverIdent, bool cubeView) {
  auto* definition = dynamic_cast<Tvq7OlapReport*>(item);
  auto* cube = dynamic_cast<Tvq7OlapCube*>(item);
  if (definition == nullptr && cube == nullptr) return false;
  auto report = std::make_unique<TvqOLAPReport>(ProgramOlapReportContext(dialogs), serverIdent);
  if (definition != nullptr) {
    report->ShowMode = 2;
    // A run report's window neither saves nor offers to close unsaved.
    report->HideSaveButton = true;
    report->HideCloseButton = true;
    report->SetReport(definition);
    report->BuildReport(cubeView);
    // A cube window that opened frees the report when it closes.
    if (report->CubeViewChosen()) report.release();
    return true;
  }
  report->SetCube(cube);
  report->Show(false, true);
  report.release();
  return true;
}

void OpenOlapReportLayout(TUserDialogs& dialogs, Tvq7OlapReport* report) {
  if (report == nullptr) return;
  constexpr int32_t kLayoutReportServer = 1;
  auto controller = std::make_unique<TvqOLAPReport>(ProgramOlapReportContext(dialogs), kLayoutReportServer);
  controller->SetReport(report);
  controller->Show(false, false);
  // The cube window frees the controller when it closes.
  controller.release();
}

}  // namespace vq
