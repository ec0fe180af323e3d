// The cube window in the manager against the demo chain's reference server,
// with the demo's reporting database on a private PostgreSQL cluster
// (vq7refserv --init-reporting): the "Receipts" cube opened through the
// hook the Reports menu calls, and a double-click on a check's figure that
// opens the receipt viewer on that receipt of the Riverside cash server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTableWidget>

#include "cashscreen/screenio.h"
#include "check/checkstartup.h"
#include "domain/olap/olapitems.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/report/olapcommands.h"
#include "olap/report/vqolapreport.h"
#include "print/viewer/viewreceipt.h"
#include "print/viewer/viewreceiptwin.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refserv/reporting/demoreceiptscube.h"
#include "rtl/scopeguard.h"
#include "shell/hooks/olapwindowhooks.h"
#include "shell/hooks/printhooks.h"
#include "shell/menus/reportsmenu.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class OlapWindowDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    // As the manager's start-up: the receipts' classes, the viewers'
    // statements, the cube engine and the report window's hooks.
    InitCheckModel();
    RegisterCashScreenClasses();
    InstallViewerStatements();
    InitCubeEngineBinding();
    InstallCubeEngine();
    InstallOlapReportWindow();
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
    RefServerName = TDemoLogin::kServer;
    SetCubeBufferPath(temp_.File("cubes") + "/");
    base_ = StoreBaseFolder();
    SetStoreBaseFolder(temp_.Path());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow") w->close();
    QApplication::processEvents();
    SetStoreBaseFolder(base_);
    SetCubeBufferPath("Cubes/");
    OlapOpenHook.Reset();
    ShowOlapReceiptHook.Reset();
    CubeWindowHook.Reset();
    ShowOLAPReportHook.Reset();
    ConnectedOlapServerHook.Reset();
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    chain_.Stop();
  }

  static QTableWidget* PivotTable() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow" && w->isVisible()) return w->findChild<QTableWidget*>("PivotTable");
    return nullptr;
  }

  TTempFolder temp_{"vqolapwindow"};
  std::string base_;
  TDemoLogin chain_{"MANR"};
  TScriptedContext context_;
};

TEST_F(OlapWindowDemo, ADoubleClickInReceiptsOpensTheReceiptViewerOnThatReceipt) {
  // The viewer the manager's hook opens, caught before it is shown.
  std::vector<std::string> viewers;
  ShowOlapReceiptHook.Set([&viewers](const TOlapReceiptRequest& r) {
    TReceiptViewRequest request;
    request.ServerName = r.ServerName;
    request.CashGroup = r.CashGroup;
    request.Receipt = r.CheckNum;
    request.Invoice = r.Invoice;
    request.ShiftDate = r.ShiftDate;
    request.ShiftNumber = r.ShiftNumber;
    request.OrderName = r.OrderName;
    std::unique_ptr<TReceiptServer> server = RemoteReceiptServer(request.ServerName);
    viewers.push_back(BuildReceiptView(*server, request)->windowTitle().toStdString());
  });
  TOlapOpenRequest open;
  open.Item = dynamic_cast<TReferentItem*>(FindItemByRefNo(kOlapCubesRefNo, kDemoReceiptsCube, true));
  ASSERT_NE(open.Item, nullptr);
  open.ServerIdent = 1;
  ASSERT_TRUE(OlapOpenHook(open));
  QTableWidget* table = PivotTable();
  ASSERT_NE(table, nullptr);
  int row = -1;
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 0)->text().trimmed() == "1002") row = r;
  ASSERT_GE(row, 0);
  emit table->cellDoubleClicked(row, 1);
  EXPECT_EQ(viewers, (std::vector<std::string>{"Receipt #1002 (Riverside cash server)"}));
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty());
}

}  // namespace
}  // namespace vq::test
