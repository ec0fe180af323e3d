#include "shell/hooks/olapwindowhooks.h"

#include "olap/cube/cubebuilder.h"
#include "olap/cube/cubeengine.h"
#include "olap/report/olapcommands.h"
#include "olap/report/olapwindow.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/vqolapreport.h"
#include "print/viewer/viewreceiptwin.h"
#include "rtl/inifiles.h"
#include "shell/frame/managerini.h"
#include "shell/menus/reportsmenu.h"

namespace vq {

namespace {

void ShowReceipt(const TOlapReceiptRequest& r) {
  TReceiptViewRequest request;
  request.ServerName = r.ServerName;
  request.CashGroup = r.CashGroup;
  request.Receipt = r.CheckNum;
  request.Invoice = r.Invoice;
  request.ShiftDate = r.ShiftDate;
  request.ShiftNumber = r.ShiftNumber;
  request.OrderName = r.OrderName;
  ShowReceiptView(request);
}

}  // namespace

void LoadOlapWindowSettings(const TCustomIniFile& ini) {
  OlapWindowSettings().LongTimeout = ReadManIniInteger(ini, "LongTimeout", TOlapWindowSettings{}.LongTimeout);
  CubeBuilderSettings().WaitLimitMs = OlapWindowSettings().LongTimeout;
  OlapWindowSettings().VideoViewProgram = ReadManIniString(ini, "VideoViewProgram", "");
  PivraViewerProgram() = ReadManIniString(ini, "PivraViewer", "");
}

void InstallOlapReportWindow() {
  OlapOpenHook.Set(
      [](const TOlapOpenRequest& r) { return OpenOlapWindow(r.Item, r.ServerIdent, r.IsReport && r.CubeView); });
  ShowOlapReceiptHook.Set(&ShowReceipt);
  CubeWindowHook.Set(&ShowCubeWindow);
  // The reference editor's OLAP commands open the same window.
  ShowOLAPReportHook.Set([](TReferentItem* item) { return OpenOlapReport(item, 0); });
  ConnectedOlapServerHook.Set(&ConnectedReportingServerIdent);
  RegisterOlapItemCommands();
}

}  // namespace vq
