// The cube window in the manager against the demo chain's reference server,
// with the demo's reporting database on a private PostgreSQL cluster
// (vq7refserv --init-reporting): the "Receipts" cube opened through the
// hook the Reports menu calls, and a double-click on a check's figure that
// opens the receipt viewer on that receipt of the Riverside cash server; the
// "Dish sales" cube's months and restaurants pivoted in its window as the
// reporting database groups them, "Dish sales by month" saved with its pivot,
// and "View as report" on "Sales by day" by its days and hours.
#include <gtest/gtest.h>

#include <QAbstractButton>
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
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/memorytable.h"
#include "olap/report/olapcommands.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olapreport.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "print/viewer/viewreceipt.h"
#include "print/viewer/viewreceiptwin.h"
#include "refedit/window/refeditreg.h"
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

TEST_F(OlapWindowDemo, DishSalesShowsOneMonthOfTheRestaurantsAsTheReportingDatabaseGroupsIt) {
  // The window the engine shows, with its cube's handle.
  int32_t handle = 0;
  CubeWindowHook.Set([&handle](int32_t cube, bool modal) {
    handle = cube;
    ShowCubeWindow(cube, modal);
  });
  TOlapOpenRequest open;
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  ASSERT_NE(cubes, nullptr);
  for (int32_t i = 0; i < cubes->GetCount(); ++i)
    if (cubes->Item(i)->GetItemName() == "Dish sales") open.Item = dynamic_cast<TReferentItem*>(cubes->Item(i));
  ASSERT_NE(open.Item, nullptr);
  open.ServerIdent = 1;
  ASSERT_TRUE(OlapOpenHook(open));
  ASSERT_NE(handle, 0);
  ASSERT_NE(PivotTable(), nullptr);
  EXPECT_TRUE(context_.Dialogs.Questions().empty());

  // Months down, restaurants across with their total, October alone.
  TPivotWindowModel model(handle, [](const std::string&, const std::string& key) { return key; });
  model.SetAreas({"SALEDATE_3"}, {"RESTAURANT"});
  model.SetTotals(true);
  std::vector<std::string> months;
  for (const TPivotWindowModel::TMember& m : model.Members("SALEDATE_3")) months.push_back(m.Key);
  EXPECT_EQ(months, (std::vector<std::string>{"9", "10", "11"}));
  model.SetValueFilter("SALEDATE_3", {"10"});

  TMemoryTable grouped = SQLExecOnServer(TDemoLogin::kServer,
                                         "select restaurant, sum(summa) from sales where extract(month from "
                                         "saledate) = 10 group by restaurant order by restaurant",
                                         "0");
  std::map<std::string, double> expected;
  double total = 0;
  for (grouped.First(); grouped.Next();) {
    expected[grouped.Value(0).AsString()] = grouped.Value(1).AsDouble();
    total += grouped.Value(1).AsDouble();
  }
  ASSERT_EQ(expected.size(), 2u);
  const TPivotView& view = model.View();
  const TPivotView::TRow* october = nullptr;
  for (const TPivotView::TRow& row : view.Rows)
    if (row.Level == 1) {
      EXPECT_EQ(row.Caption, "10") << "the other months are filtered out";
      october = &row;
    }
  ASSERT_NE(october, nullptr);
  int checked = 0;
  const std::string html = PivotViewHtml(view, "Dish sales");
  for (size_t c = 0; c < view.ColumnFacts.size(); ++c) {
    if (view.ColumnFacts[c] != 0) continue;  // SUMMA, the first fact
    const double want = view.TotalColumns[c] ? total : expected[view.ColumnMembers[c].at("RESTAURANT")];
    ASSERT_LT(c, october->Cells.size());
    EXPECT_NEAR(std::stod(october->Cells[c]), want, 1e-6) << view.Headers[c];
    EXPECT_NE(html.find(">" + october->Cells[c] + "<"), std::string::npos)
        << "the HTML export holds " << view.Headers[c];
    ++checked;
  }
  EXPECT_EQ(checked, 3) << "two restaurants and their total";
}

TEST_F(OlapWindowDemo, SaveKeepsThePivotOfDishSalesByMonthWhichReopensWithIt) {
  int32_t handle = 0;
  CubeWindowHook.Set([&handle](int32_t cube, bool modal) {
    handle = cube;
    ShowCubeWindow(cube, modal);
  });
  TReferentCollection* reports = CollectionByRefNo(kOlapReportsRefNo);
  ASSERT_NE(reports, nullptr);
  Tvq7OlapReport* item = nullptr;
  for (int32_t i = 0; i < reports->GetCount(); ++i)
    if (reports->Item(i)->GetItemName() == "Dish sales by month")
      item = dynamic_cast<Tvq7OlapReport*>(reports->Item(i));
  ASSERT_NE(item, nullptr);
  // As the manager's start-up: saving asks the printed report's builder too.
  RegisterGraphReportBuilder();
  ScopeExit unregister([] { RegisterOlapReportBuilder(rtFR2, nullptr); });
  // The window frees its report when it closes.
  auto* report = new TvqOLAPReport(1);
  report->SetReport(item);
  report->Show(false, true);
  ASSERT_NE(handle, 0);
  TPivotWindowModel model(handle, [](const std::string&, const std::string& key) { return key; });
  model.SetAreas({"SALEDATE_3"}, {"RESTAURANT"});
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CubeWindow" && w->isVisible()) window = w;
  ASSERT_NE(window, nullptr);
  auto* save = window->findChild<QAbstractButton*>("CubeButton101");
  ASSERT_NE(save, nullptr);
  save->click();
  QApplication::processEvents();
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();
  EXPECT_NE(item->GetLayout().find("SALEDATE_3"), std::string::npos) << "the layout is kept with the report";

  TvqOLAPReport reopened(1);
  reopened.SetReport(item);
  tdCubeStruct& structure = *reopened.GetCubeStruct();
  const auto axis = [&structure](const char* name) {
    const int index = structure.Dims()->IndexOfName(name);
    return index < 0 ? daNone : structure.Dims()->Field(index)->FDimAxis;
  };
  EXPECT_EQ(axis("SALEDATE_3"), daVertDim);
  EXPECT_EQ(axis("RESTAURANT"), daHorDim);
  EXPECT_EQ(axis("DISH"), daOutDim);
  EXPECT_EQ(axis("SALEDATE_1"), daOutDim);
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
}

TEST_F(OlapWindowDemo, ViewAsReportShowsSalesByDayAcrossItsHoursAsTheReportingDatabaseGroupsThem) {
  int32_t handle = 0;
  CubeWindowHook.Set([&handle](int32_t cube, bool modal) {
    handle = cube;
    ShowCubeWindow(cube, modal);
  });
  // The manager's role lists the demo's report server, the one "View as
  // report" connects to.
  auto* role = ObjectAs<TRole>(static_cast<TObject*>(FindItemByRefNo(kRolesRefNo, CurrentManUser().FRole, false)));
  ASSERT_NE(role, nullptr);
  const bool listed = role->HasReportServer(1);
  role->SetReportServer(1, true);
  ScopeExit restore([role, listed] { role->SetReportServer(1, listed); });
  TRefEditActionCommon* view = nullptr;
  for (TRefEditActionCommon* action : GetRefEditActions())
    if (action->ActionClassName() == "TOLAPCubeViewAsReport") view = action;
  ASSERT_NE(view, nullptr);
  TRefEditActionInfo info;
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  ASSERT_NE(cubes, nullptr);
  for (int32_t i = 0; i < cubes->GetCount(); ++i)
    if (cubes->Item(i)->GetItemName() == "Sales by day") info.Items.push_back(cubes->Item(i));
  ASSERT_EQ(info.Items.size(), 1u);
  view->Execute(info);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(CubeWindowCaption(handle), u"Sales by day");

  // Days down, their hours across: the date and hour splits of the sale date.
  TPivotWindowModel model(handle, [](const std::string&, const std::string& key) { return key; });
  model.SetAreas({"SALEDATE_8"}, {"SALEDATE_9"});
  const TPivotView& shown = model.View();
  std::vector<const TPivotView::TRow*> days;
  for (const TPivotView::TRow& row : shown.Rows)
    if (row.Level == 1) days.push_back(&row);
  ASSERT_EQ(days.size(), 90u);
  EXPECT_EQ(days.front()->Caption, "2026-09-01");
  EXPECT_EQ(days.back()->Caption, "2026-11-29");

  TMemoryTable grouped = SQLExecOnServer(TDemoLogin::kServer,
                                         "select cast(extract(hour from saledate) as integer), sum(summa) from sales "
                                         "where cast(saledate as date) = date '2026-09-01' group by 1",
                                         "0");
  std::map<std::string, double> byHour;
  for (grouped.First(); grouped.Next();) byHour[grouped.Value(0).AsString()] = grouped.Value(1).AsDouble();
  ASSERT_FALSE(byHour.empty());
  size_t checked = 0;
  for (size_t c = 0; c < shown.ColumnFacts.size(); ++c) {
    if (shown.ColumnFacts[c] != 0 || shown.TotalColumns[c]) continue;  // SUMMA of each hour
    const std::string hour = shown.ColumnMembers[c].at("SALEDATE_9");
    const std::string& cell = days.front()->Cells.at(c);
    if (byHour.count(hour) == 0) {
      EXPECT_EQ(cell, "") << "no sale at " << hour;
      continue;
    }
    EXPECT_NEAR(std::stod(cell), byHour[hour], 1e-6) << hour;
    ++checked;
  }
  EXPECT_EQ(checked, byHour.size());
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
