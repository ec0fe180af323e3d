#include "shell/hooks/olapwindowhooks.h"

#include <QDialog>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPixmap>

#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubebuilder.h"
#include "olap/cube/cubeengine.h"
#include "olap/report/olapcommands.h"
#include "olap/report/olapwindow.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/vqolapreport.h"
#include "print_viewer/viewreceiptwin.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "shell/frame/datamodule.h"
#include "shell/frame/managerini.h"
#include "shell/frame/styleseditor.h"
#include "shell/menus/reportsmenu.h"
#include "ui/mdiform.h"

namespace vq {

namespace {

// The tool picture a modeless receipt window shows as its icon.
constexpr size_t kReceiptToolImage = 3;

void ShowReceipt(const TOlapReceiptRequest& r) {
  TReceiptViewRequest request;
  request.ServerName = r.ServerName;
  request.CashGroup = r.CashGroup;
  request.Receipt = r.CheckNum;
  request.Invoice = r.Invoice;
  request.ShiftDate = r.ShiftDate;
  request.ShiftNumber = r.ShiftNumber;
  request.OrderName = r.OrderName;
  request.Modal = r.Modal;
  if (r.VideoHandler) request.VideoHandler = [video = r.VideoHandler](QWidget*) { video(); };
  std::unique_ptr<QDialog> window = BuildRemoteReceiptView(request);
  if (request.Modal) {
    ProgramDialogs().RunModal(&ExecReceiptView, window.get());
    return;
  }
  // A child of the frame that stays open after the report window closes;
  // it can be minimised but not maximised.
  window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
  const std::vector<QImage>& tools = CommonData().ToolsA.Images;
  if (tools.size() > kReceiptToolImage) window->setWindowIcon(QIcon(QPixmap::fromImage(tools[kReceiptToolImage])));
  QDialog* shown = window.release();
  ShowAsMdiChild(shown);
  // In the frame the child's own frame carries the buttons.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(shown->parentWidget())) {
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
    sub->setWindowIcon(shown->windowIcon());
    sub->show();
  }
}

// A cube window font from the common data module's style repository.
bool CubeFontStyle(const std::string& styleName, TCubeFontStyle& font) {
  for (const TvqStyle& style : CommonData().Styles) {
    if (!SameText(style.Name, styleName)) continue;
    font.Name = style.FontName;
    // A style without its own colour writes in the window text's.
    font.Color = style.FontColor < 0 ? kCubeColorWindowText : style.FontColor;
    font.Size = StrToIntDef(StyleValue(style, "Font.Size"), font.Size);
    font.Style = style.FontStyle;
    return true;
  }
  return false;
}

}  // namespace

void LoadOlapWindowSettings(const TCustomIniFile& ini) {
  OlapWindowSettings().LongTimeout = ReadManIniInteger(ini, "LongTimeout", TOlapWindowSettings{}.LongTimeout);
  CubeBuilderSettings().WaitLimitMs = OlapWindowSettings().LongTimeout;
  OlapWindowSettings().VideoViewProgram = ReadManIniString(ini, "VideoViewProgram", "");
  PivraViewerProgram() = ReadManIniString(ini, "PivraViewer", "");
}

bool OpenOlapReportWindow(const TOlapOpenRequest& r) {
  // Opened from the program's menus and commands: the program's dialogs ask.
  return OpenOlapWindow(ProgramDialogs(), r.Item, r.ServerIdent, r.IsReport && r.CubeView);
}

void InstallOlapReportWindow() {
  ShowOlapReceiptHook.Set(&ShowReceipt);
  CubeFontStyleHook.Set(&CubeFontStyle);
  CubeWindowHook.Set(&ShowCubeWindow);
  // The reference editor's OLAP commands open the same window.
  ShowOLAPReportHook.Set([](TReferentItem* item) { return OpenOlapReport(item, 0); });
  // A report's layout row designs its pivot in the same window.
  OpenOLAPReportDesignerHook.Set(
      [](Tvq7OlapReport* report, const std::string&) { OpenOlapReportLayout(ProgramDialogs(), report); });
  ConnectedOlapServerHook.Set(&ConnectedReportingServerIdent);
  RegisterOlapItemCommands();
}

}  // namespace vq
