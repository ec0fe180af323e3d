// The cube window in the manager against the demo chain's reference server,
// with the demo's reporting database on a private PostgreSQL cluster
// (vq7refserv --init-reporting): the "Receipts" cube opened through the
// hook the Reports menu calls, and a double-click on a check's figure that
// opens the receipt viewer on that receipt of the Riverside cash server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

#include "cashscreen/screenio.h"
#include "check/checkstartup.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/report/olapcommands.h"
#include "olap/report/vqolapreport.h"
#include "print/viewer/viewreceipt.h"
#include "print/viewer/viewreceiptwin.h"
#include "refs/items/refcollection.h"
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
    CubeFontStyleHook.Reset();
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

// The manager's own hook: without "modalCheckForm" the viewer is a window
// of its own (no Close button) that outlives the report window, and its
// Video button reaches the report's video action while the report lives;
// with the switch it runs modally with its Close button.
TEST_F(OlapWindowDemo, TheReceiptViewerIsModelessUnlessAskedAndItsVideoReachesTheReport) {
  // The manager's frame: a modeless viewer becomes a child of its MDI area.
  QMainWindow frame;
  auto* area = new QMdiArea(&frame);
  frame.setCentralWidget(area);
  frame.show();
  auto viewers = [] {
    std::vector<QDialog*> found;
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QDialog* w : top->findChildren<QDialog*>("TfmViewReceipt"))
        if (w->isVisible()) found.push_back(w);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "TfmViewReceipt" && w->isVisible()) found.push_back(static_cast<QDialog*>(w));
    return found;
  };
  auto button = [](QWidget* window, const QString& caption) -> QPushButton* {
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  };
  // The video parameter, made in the loaded collection: the demo has none.
  TParameter* video = GetParameter(215);
  if (video == nullptr) video = static_cast<TParameter*>(CollectionByRefNo(kParametersRefNo)->CreateItem(215));
  const int32_t videoWas = video->FShortValue;
  video->FShortValue = 1;
  std::vector<QDialog*> shown;
  ScopeExit restore([&] {
    video->FShortValue = videoWas;
    SetOlapProgramParams({});
    for (QDialog* w : viewers()) delete w;
    frame.close();
  });
  auto openAndClick = [&] {
    TOlapOpenRequest open;
    open.Item = dynamic_cast<TReferentItem*>(FindItemByRefNo(kOlapCubesRefNo, kDemoReceiptsCube, true));
    open.ServerIdent = 1;
    ASSERT_TRUE(OlapOpenHook(open));
    QTableWidget* table = PivotTable();
    ASSERT_NE(table, nullptr);
    for (int r = 0; r < table->rowCount(); ++r)
      if (table->item(r, 0)->text().trimmed() == "1002") emit table->cellDoubleClicked(r, 1);
  };

  SetOlapProgramParams({});
  ASSERT_NO_FATAL_FAILURE(openAndClick());
  ASSERT_EQ(viewers().size(), 1u);
  QDialog* viewer = viewers()[0];
  EXPECT_EQ(viewer->windowTitle().toStdString(), "Receipt #1002 (Riverside cash server)");
  EXPECT_FALSE(viewer->isModal());
  auto* sub = qobject_cast<QMdiSubWindow*>(viewer->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), area);
  EXPECT_TRUE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_NE(button(viewer, "Close"), nullptr);
  EXPECT_TRUE(button(viewer, "Close")->isHidden());
  QPushButton* videoButton = button(viewer, "Video");
  ASSERT_NE(videoButton, nullptr);
  ASSERT_TRUE(videoButton->isEnabled());
  // The slice has the cash server but no moment on the table: the report's
  // video action answers 7007.
  videoButton->click();
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  EXPECT_NE(context_.Dialogs.MessageTexts()[0].find("are requried to play video"), std::string::npos)
      << context_.Dialogs.MessageTexts()[0];
  // The report window closes and frees its report; the viewer stays and its
  // Video button no longer reaches the freed report.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CubeWindow") w->close();
  QApplication::processEvents();
  ASSERT_EQ(viewers(), std::vector<QDialog*>{viewer});
  videoButton->click();
  EXPECT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  viewer->close();
  QApplication::processEvents();
  EXPECT_TRUE(viewers().empty());

  SetOlapProgramParams({"-modalCheckForm"});
  std::vector<std::pair<std::string, bool>> modal;
  context_.Dialogs.OnModal(&ExecReceiptView, [&](QDialog* window) {
    modal.emplace_back(window->windowTitle().toStdString(), !button(window, "Close")->isHidden());
  });
  ASSERT_NO_FATAL_FAILURE(openAndClick());
  EXPECT_EQ(modal, (std::vector<std::pair<std::string, bool>>{{"Receipt #1002 (Riverside cash server)", true}}));
  EXPECT_TRUE(viewers().empty());
}

}  // namespace
}  // namespace vq::test
