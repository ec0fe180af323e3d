// The cube window in the manager against the demo chain's reference server,
// with the demo's reporting database on a private PostgreSQL cluster
// (vq7refserv --init-reporting): the "Receipts" cube opened through the
// hook the Reports menu calls, and a double-click on a check's figure that
// opens the receipt viewer on that receipt of the Riverside cash server; the
// "Dish sales" cube's months and restaurants pivoted in its window as the
// reporting database groups them, "Dish sales by month" run from the Reports
// menu through its filter form's "Cube" and exported, saved with its pivot
// as a second station reads it, "View as report" on "Sales by day" by its
// days and hours, and the video and external cube viewers started as the
// manager's settings name them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "cashscreen/screenio.h"
#include "check/checkstartup.h"
#include "core/system/servercalls.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/stations.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/settings/settingsform.h"
#include "inspector/settings/settingsitem.h"
#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/memorytable.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olapcommands.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olapreport.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "print_viewer/viewreceipt.h"
#include "print_viewer/viewreceiptwin.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refserv/demo/demodata.h"
#include "refserv/reporting/demo/demoreceiptscube.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "shell/frame/mainframe.h"
#include "shell/hooks/olapwindowhooks.h"
#include "shell/hooks/printhooks.h"
#include "shell/menus/refmenuview.h"
#include "shell/menus/reportsmenu.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/spinuntil.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/qtlauncher.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ_RECORDARGS_PATH[];

namespace vq::test {
namespace {

// A dimension dragged onto a field bar of the cube window, dropped behind
// the fields the bar shows.
void DropField(QListWidget* bar, const std::string& field) {
  QMimeData data;
  data.setData("application/x-vq-cube-field", QByteArray::fromStdString(field));
  const QPoint end = bar->viewport()->rect().bottomRight() - QPoint(1, 1);
  // As a drag does: entering makes the bar the drag's target, then the drop.
  QDragEnterEvent enter(end, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar->viewport(), &enter);
  QDropEvent drop(QPointF(end), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar->viewport(), &drop);
  QApplication::processEvents();
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string XmlText(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, strlen(entity), plain);
  return text;
}

// The first sheet of a workbook as the archive holds it: its rows, each a
// list of cells, a text as "s:<text>" and a number as "n:<digits>", read
// with 7-Zip.
std::vector<std::vector<std::string>> SheetRows(const std::string& file) {
  std::vector<std::string> shared;
  const std::string strings = RunCommand("7zz e -so '" + file + "' xl/sharedStrings.xml 2>/dev/null");
  const std::regex item("<si><t[^>]*>([^<]*)</t></si>");
  for (auto it = std::sregex_iterator(strings.begin(), strings.end(), item); it != std::sregex_iterator(); ++it)
    shared.push_back(XmlText((*it)[1].str()));
  const std::string sheet = RunCommand("7zz e -so '" + file + "' xl/worksheets/sheet1.xml 2>/dev/null");
  std::vector<std::vector<std::string>> rows;
  const std::regex row("<row [^>]*>(.*?)</row>"), cell("<c r=\"([A-Z]+)[0-9]+\"([^>]*?)(?:/>|>(.*?)</c>)"),
      number("<v>([^<]*)</v>"), text("<t[^>]*>([^<]*)</t>");
  for (auto r = std::sregex_iterator(sheet.begin(), sheet.end(), row); r != std::sregex_iterator(); ++r) {
    rows.emplace_back();
    const std::string cells = (*r)[1].str();
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
      const std::string column = (*c)[1].str(), kind = (*c)[2].str(), inner = (*c)[3].str();
      const size_t index = size_t(column[0] - 'A');  // the pivots here stay within 26 columns
      if (rows.back().size() <= index) rows.back().resize(index + 1);
      std::smatch found;
      if (std::regex_search(inner, found, text))
        rows.back()[index] = "s:" + XmlText(found[1].str());
      else if (std::regex_search(inner, found, number))
        rows.back()[index] = kind.find("t=\"s\"") != std::string::npos ? "s:" + shared.at(std::stoul(found[1].str()))
                                                                       : "n:" + found[1].str();
    }
  }
  return rows;
}

std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of what a started viewer recorded; fails the test when nothing
// came within half a minute.
std::vector<std::string> RecordedArguments(const std::string& record, std::string& cubeInfo) {
  const bool written = SpinUntil([&record] { return std::filesystem::exists(record); }, std::chrono::seconds(30));
  EXPECT_TRUE(written) << "the viewer recorded nothing in " << record;
  std::vector<std::string> lines;
  std::istringstream in(FileText(record));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("--- ", 0) == 0) {
      cubeInfo = std::string(std::istreambuf_iterator<char>(in), {});
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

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
    // Reports load and print their layouts through the printed reports' builder.
    RegisterGraphReportBuilder();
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
    ShowOlapReceiptHook.Reset();
    CubeFontStyleHook.Reset();
    CubeWindowHook.Reset();
    ShowOLAPReportHook.Reset();
    OpenOLAPReportDesignerHook.Reset();
    ConnectedOlapServerHook.Reset();
    RegisterOlapReportBuilder(rtFR2, nullptr);
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    chain_.Stop();
  }

  static QWidget* CubeWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow" && w->isVisible()) return w;
    return nullptr;
  }
  static QTableWidget* PivotTable() {
    QWidget* window = CubeWindow();
    return window != nullptr ? window->findChild<QTableWidget*>("PivotTable") : nullptr;
  }
  // The first table row whose caption is caption; -1 for none.
  static int RowCaptioned(QTableWidget* table, const std::string& caption) {
    for (int r = 0; r < table->rowCount(); ++r)
      if (table->item(r, 0) != nullptr && table->item(r, 0)->text().trimmed().toStdString() == caption) return r;
    return -1;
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
  ASSERT_TRUE(OpenOlapReportWindow(open));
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
  ASSERT_TRUE(OpenOlapReportWindow(open));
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

  TMemoryTable grouped = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer,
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

TEST_F(OlapWindowDemo, SaveFromTheLayoutRowKeepsThePivotWhichAnotherStationReadsAndTheReportReopensWith) {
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
  // The report's layout row opens the window without the report's filters.
  OpenOLAPReportDesignerHook(item, OLAPDesignerResourceLibrary());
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
  // Another station of the chain reads the saved layout from the server.
  std::unique_ptr<TChildProcess> station;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "OLAPREADER", station));
  std::string oneLine;
  for (char c : item->GetLayout())
    if (c == '\n')
      oneLine += "\\n";
    else if (c != '\r')
      oneLine += c;
  EXPECT_EQ(station->Ask("blob OLAPREPORTS " + std::to_string(item->GetIdent()) + " Layout"), "OK " + oneLine);
  EXPECT_NE(oneLine.find("FilterFields.Strings"), std::string::npos) << "the filter fields are kept too";

  TvqOLAPReport reopened(ProgramOlapReportContext(ProgramDialogs()), 1);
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

  TMemoryTable grouped = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer,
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

TEST_F(OlapWindowDemo, DishSalesByMonthRunsFromTheReportsMenuThroughItsFilterFormsCubeAndExportsThePivot) {
  int32_t handle = 0;
  CubeWindowHook.Set([&handle](int32_t cube, bool modal) {
    handle = cube;
    ShowCubeWindow(cube, modal);
  });
  // The manager's frame with its menus; the report's entry in "Sales".
  TfmMain frame;
  auto* menu = new TRefMenu(frame, {"vq7man"}, "");
  frame.show();
  ASSERT_GT(menu->BuildReportsMenu(), 0);
  QMenu* reports = menu->Menu("bsReports");
  ASSERT_NE(reports, nullptr);
  QAction* entry = nullptr;
  for (QAction* action : reports->findChildren<QAction*>())
    if (action->text() == "Dish sales by month") entry = action;
  ASSERT_NE(entry, nullptr);

  // The filter form (the settings form over the report's filters) shows as
  // the program shows it; its "Cube" is pressed.
  context_.Dialogs.ShowWindow(&DefaultRunSettingsDialog);
  std::vector<bool> filterForms;
  QTimer press;
  press.setInterval(10);
  QObject::connect(&press, &QTimer::timeout, [&filterForms] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
      if (button->isVisible() && button->text().remove('&') == "Cube") {
        filterForms.push_back(dynamic_cast<TfmSettingsFormVQ*>(form) != nullptr);
        // The window the user enters in the form's date row: October and
        // November; and every restaurant instead of the user's own.
        for (TOlapReport* r : TOlapReport::Pool()) {
          if (auto* dates = ObjectAs<TDateFilterItem>(r->FilterItems()->FindByFieldName("SALEDATE_3"))) {
            dates->FStartDate = EncodeDate(2026, 10, 1);
            dates->FEndDate = EncodeDate(2026, 11, 30);
          }
          if (auto* restaurants = ObjectAs<TOLAPDictFilterItem>(r->FilterItems()->FindByFieldName("RESTAURANT")))
            restaurants->GetSelectedItems()->Clear();
        }
        button->click();
        return;
      }
    form->reject();
  });
  press.start();
  entry->trigger();
  press.stop();
  EXPECT_EQ(filterForms, std::vector<bool>{true}) << "the filter form offered its Cube once";
  ASSERT_NE(handle, 0) << "the cube window opened";
  QWidget* window = CubeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Dish sales by month");
  // The form asked for the report's filter fields.
  TOlapReport* report = nullptr;
  for (TOlapReport* r : TOlapReport::Pool())
    if (r->CubeHandle() == handle) report = r;
  ASSERT_NE(report, nullptr);
  std::vector<std::string> filtered;
  for (int32_t i = 0; i < report->FilterItems()->Count(); ++i)
    filtered.push_back(report->FilterItems()->FilterItem(i)->FFieldName);
  EXPECT_EQ(filtered, (std::vector<std::string>{"RESTAURANT", "SALEDATE_3"}));
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();

  // Months down, restaurants across with their total, and October alone,
  // as the user lays it out in the window.
  auto* outside = window->findChild<QListWidget*>("FieldsOutside");
  auto* rows = window->findChild<QListWidget*>("FieldsRows");
  auto* columns = window->findChild<QListWidget*>("FieldsColumns");
  ASSERT_TRUE(outside != nullptr && rows != nullptr && columns != nullptr);
  for (const char* field : {"DISH", "SALEDATE_1"}) DropField(outside, field);
  DropField(rows, "SALEDATE_3");
  DropField(columns, "RESTAURANT");
  ASSERT_EQ(rows->count(), 1);
  ASSERT_EQ(columns->count(), 1);
  window->findChild<QCheckBox*>("Totals")->setChecked(true);
  {
    QTableWidget* table = PivotTable();
    ASSERT_NE(table, nullptr);
    EXPECT_GE(RowCaptioned(table, "10"), 0);
    EXPECT_GE(RowCaptioned(table, "11"), 0);
    EXPECT_EQ(RowCaptioned(table, "9"), -1) << "September lies outside the form's date window";
  }
  context_.Dialogs.OnModal(&EditPivotValueFilter,
                           [](QWidget*, const std::string&, const std::vector<TPivotWindowModel::TMember>& members,
                              std::vector<std::string>& keys) {
                             keys.clear();
                             for (const TPivotWindowModel::TMember& m : members)
                               if (m.Key == "10") keys.push_back(m.Key);
                             return true;
                           });
  emit rows->itemClicked(rows->item(0));
  window->findChild<QPushButton*>("ValueFilter")->click();
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();

  TMemoryTable grouped = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer,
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
  // The SUMMA column of each restaurant and of the total, by its header.
  QTableWidget* table = PivotTable();
  ASSERT_NE(table, nullptr);
  const int october = RowCaptioned(table, "10");
  ASSERT_GE(october, 0);
  EXPECT_EQ(RowCaptioned(table, "9"), -1) << "the other months are filtered out";
  std::map<std::string, double> wanted;  // header -> figure
  for (int c = 1; c < table->columnCount(); ++c) {
    const std::string header = table->horizontalHeaderItem(c)->text().toStdString();
    // The sums' columns, by the cube's caption of SUMMA.
    if (header.size() < 5 || header.compare(header.size() - 5, 5, "Sales") != 0) continue;
    double want = total;
    for (const auto& [restaurant, sum] : expected)
      if (header.find(restaurant) != std::string::npos) want = sum;
    wanted[header] = want;
    EXPECT_NEAR(table->item(october, c)->text().toDouble(), want, 1e-6) << header;
  }
  ASSERT_EQ(wanted.size(), 3u) << "two restaurants and their total";

  // The exports hold the same figures: the HTML table and the workbook.
  const std::string html = temp_.File("dishes.html"), xlsx = temp_.File("dishes.xlsx");
  context_.Dialogs.AnswerFile(html);
  window->findChild<QPushButton*>("ExportHtml")->click();
  context_.Dialogs.AnswerFile(xlsx);
  window->findChild<QPushButton*>("ExportXlsx")->click();
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();
  const std::string page = FileText(html);
  for (int c = 1; c < table->columnCount(); ++c) {
    if (wanted.count(table->horizontalHeaderItem(c)->text().toStdString()) == 0) continue;
    EXPECT_NE(page.find(">" + table->item(october, c)->text().toStdString() + "<"), std::string::npos)
        << "the HTML export holds " << table->horizontalHeaderItem(c)->text().toStdString();
  }
  const std::vector<std::vector<std::string>> sheet = SheetRows(xlsx);
  ASSERT_FALSE(sheet.empty()) << "7-Zip reads the workbook";
  const std::vector<std::string>& headers = sheet.front();
  const std::vector<std::string>* octoberCells = nullptr;
  for (const auto& row : sheet)
    if (!row.empty() && row[0] == "s:10") octoberCells = &row;
  ASSERT_NE(octoberCells, nullptr);
  size_t found = 0;
  for (size_t c = 1; c < headers.size() && c < octoberCells->size(); ++c) {
    const auto want = wanted.find(headers[c].substr(2));
    if (want == wanted.end()) continue;
    ASSERT_EQ((*octoberCells)[c].rfind("n:", 0), 0u) << headers[c] << ": a number cell";
    EXPECT_NEAR(std::stod((*octoberCells)[c].substr(2)), want->second, 1e-6) << headers[c];
    ++found;
  }
  EXPECT_EQ(found, wanted.size());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CubeWindow") w->close();
  QApplication::processEvents();
}

// The viewers the manager's settings name: "View &Video" of the cube window
// and the external cube viewer of the reference editor start them with
// their arguments (a program that records them stands in for both).
TEST_F(OlapWindowDemo, ViewVideoAndTheExternalCubeViewerStartTheProgramsTheSettingsName) {
  TMemIniFile settings(temp_.File("vq7man.ini"));
  settings.WriteString("REFEDIT", "VideoViewProgram", VQ_RECORDARGS_PATH);
  settings.WriteString("REFEDIT", "PivraViewer", VQ_RECORDARGS_PATH);
  LoadOlapWindowSettings(settings);
  // The manager starts other programs; what the test's context starts lives on.
  TQtProgramLauncher launcher;
  TProgramContext starting(&context_.Dialogs, &context_.Random, &context_.Settings, nullptr, &launcher);
  const std::string videoRecord = temp_.File("video.txt"), viewerRecord = temp_.File("viewer.txt");
  ScopeExit restore([this] {
    LoadOlapWindowSettings(TMemIniFile(temp_.File("none.ini")));
    qunsetenv("VQ_RECORD_FILE");
  });
  std::vector<std::string> receipts;
  ShowOlapReceiptHook.Set([&receipts](const TOlapReceiptRequest& r) { receipts.push_back(r.CheckNum); });

  // The receipts with their closing moment across: the figure of check 1002.
  TOlapOpenRequest open;
  open.Item = dynamic_cast<TReferentItem*>(FindItemByRefNo(kOlapCubesRefNo, kDemoReceiptsCube, true));
  ASSERT_NE(open.Item, nullptr);
  open.ServerIdent = 1;
  ASSERT_TRUE(OpenOlapReportWindow(open));
  QWidget* window = CubeWindow();
  ASSERT_NE(window, nullptr);
  auto* video = window->findChild<QAbstractButton*>("CubeButton103");
  ASSERT_NE(video, nullptr) << "the demo records its halls (parameter 215)";
  EXPECT_EQ(video->text().toStdString(), "View &Video");
  DropField(window->findChild<QListWidget*>("FieldsColumns"), "SHIFTDATE");
  QTableWidget* table = PivotTable();
  const int row = RowCaptioned(table, "1002");
  ASSERT_GE(row, 0);
  emit table->cellDoubleClicked(row, 1);
  EXPECT_EQ(receipts, std::vector<std::string>{"1002"});
  qputenv("VQ_RECORD_FILE", QByteArray::fromStdString(videoRecord));
  video->click();
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();
  std::string none;
  const std::vector<std::string> played = RecordedArguments(videoRecord, none);
  // The Riverside cash server's restaurant, its tag at the closing minute
  // (20:15:00), the seconds past it, and the viewer centred on the screen.
  TCashGroup* riverside = nullptr;
  TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
  for (int32_t i = 0; i < groups->GetCount(); ++i)
    if (auto* group = dynamic_cast<TCashGroup*>(groups->Item(i)); group != nullptr && group->FNetName == "RIVERSIDE-CS")
      riverside = group;
  ASSERT_NE(riverside, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(played, (std::vector<std::string>{std::to_string(riverside->FRestaurant.Value()), "0", "",
                                              std::to_string(riverside->GetIdent()) + "_20261120201500", "0",
                                              std::to_string((screen.width() - 640) / 2),
                                              std::to_string((screen.height() - 480) / 2), "640", "480"}));

  // The external viewer gets the cube-info file of the dish cube.
  TRefEditActionCommon* pivra = nullptr;
  for (TRefEditActionCommon* action : GetRefEditActions())
    if (action->ActionClassName() == "TOLAPCubePivraGUI") pivra = action;
  ASSERT_NE(pivra, nullptr);
  TRefEditActionInfo info;
  info.Items.push_back(dynamic_cast<TReferentItem*>(FindItemByRefNo(kOlapCubesRefNo, kDemoFirstCube, true)));
  ASSERT_NE(info.Items.front(), nullptr);
  qputenv("VQ_RECORD_FILE", QByteArray::fromStdString(viewerRecord));
  pivra->Execute(info);
  std::string cubeInfo;
  const std::vector<std::string> viewed = RecordedArguments(viewerRecord, cubeInfo);
  EXPECT_EQ(viewed, std::vector<std::string>{"cubeInfo=" + CubeInfoFileName()});
  EXPECT_EQ(cubeInfo, FileText(CubeInfoFileName())) << "the viewer read the file as it stays";
  std::smatch data;
  ASSERT_TRUE(std::regex_search(cubeInfo, data, std::regex("<cubeDataFileName>([^<]*)</cubeDataFileName>")))
      << cubeInfo;
  EXPECT_TRUE(std::filesystem::path(data[1].str()).is_absolute()) << data[1];
  EXPECT_EQ(std::filesystem::path(data[1].str()).extension(), ".cub");
  EXPECT_TRUE(std::filesystem::exists(data[1].str())) << "the cube's data file is fetched first";
  EXPECT_NE(cubeInfo.find("<cubeUserNameText>Dish sales</cubeUserNameText>"), std::string::npos) << cubeInfo;
  EXPECT_NE(cubeInfo.find("SALEDATE_3"), std::string::npos) << "the structure goes with it";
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
    ASSERT_TRUE(OpenOlapReportWindow(open));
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
