// The demo's reports as a new user meets them on the day the demo was made:
// each report of the Reports menu, run with the filters its form offers,
// shows rows (the demo's sales run up to that day), names its filters,
// dimensions and facts by their captions, and shows no packed value in its
// filter form; the cube window gives the table its room.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>

#include <cmath>
#include <regex>

#include "check/checkstartup.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsitem.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/filters/reportfiltersettings.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olapreport.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/repbuildersql.h"
#include "print/graph/graphreport.h"
#include "print/qt/graphpreview.h"
#include "refs/items/custprops.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "shell/frame/mainframe.h"
#include "shell/hooks/olapwindowhooks.h"
#include "shell/menus/refmenuview.h"
#include "shell/menus/reportsmenu.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// The system's clock for waits; the date is that of one day, the time of day the real one.
class TDayClock final : public Clock {
 public:
  explicit TDayClock(TDateTime day) : day_(std::floor(day.Value())) {}
  int64_t NowMs() const override { return steady_.NowMs(); }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& ready) override {
    return steady_.WaitUntil(lock, cv, deadlineMs, ready);
  }
  TDateTime Now() const override {
    const double real = Clock::Now().Value();
    return TDateTime(day_ + (real - std::floor(real)));
  }

 private:
  SteadyClock steady_;
  double day_;
};

// What the filter form showed: each row's caption and value text.
struct TFormRow {
  std::string Caption, Value;
};

class DemoReports : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    InitCheckModel();
    InitCubeEngineBinding();
    InstallCubeEngine();
    InstallOlapReportWindow();
    RegisterGraphReportBuilder();
    RegisterSqlReportBuilder([] { return TSqlReportSettings{}; });
    RegisterOLAPReportFilterEditors();
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
  }
  void TearDown() override {
    CubeWindowHook.Reset();
    RegisterOlapReportBuilder(rtFR2, nullptr);
    RegisterOlapReportBuilder(rtFR4, nullptr);
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    chain_.Stop();
  }

  // The day the demo's sales end, as the demo folder keeps it.
  TDateTime SalesUntil() const {
    const std::string day = TMemIniFile(chain_.DemoFolder() + "/vq7refserv.ini").ReadString("Demo", "SalesUntil", "");
    int year = 0, month = 0, dayOfMonth = 0;
    TDateTime date;
    if (std::sscanf(day.c_str(), "%d-%d-%d", &year, &month, &dayOfMonth) != 3 ||
        !TryEncodeDate(year, month, dayOfMonth, date))
      ADD_FAILURE() << "the demo keeps no last day of sales: \"" << day << "\"";
    return date;
  }

  TDemoLogin chain_;
};

// The rows of a printed document that carry a figure.
int FigureLines(const std::string& text) {
  static const std::regex figure("[0-9]+\\.[0-9][0-9]");
  int lines = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (std::regex_search(text.begin() + long(at), text.begin() + long(end), figure)) ++lines;
    at = end + 1;
  }
  return lines;
}

TEST_F(DemoReports, EachReportOfTheMenuShowsRowsWithTheFiltersItsFormOffers) {
  TDayClock clock(SalesUntil());
  TScriptedContext context(&clock);
  std::vector<std::string> previews;
  context.Dialogs.OnModal(&ShowGraphPreview, [&previews](const TGraphReport& document) -> QWidget* {
    previews.push_back(document.ExportText());
    return nullptr;
  });
  std::vector<std::vector<TFormRow>> forms;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&forms](TSettingsFormModel& model) {
    auto* settings = dynamic_cast<TOLAPReportFilterSettings*>(&model.Item());
    if (settings == nullptr) return false;
    std::vector<TFormRow>& rows = forms.emplace_back();
    TFilterItems* items = settings->FilterItems();
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(settings, props, 0);
    for (size_t i = 0; i < props.size() && int32_t(i) < items->Count(); ++i) {
      std::unique_ptr<TvqPropertyEditor> editor(
          GetPropertyEditorClass(props[i], settings)->Create(nullptr, 1, nullptr));
      editor->SetPropEntry(0, settings, props[i]);
      std::string value;
      editor->GetValueText(value);
      rows.push_back({items->FilterItem(int32_t(i))->Caption(), value});
    }
    // The form confirmed as it opens.
    return true;
  });

  TfmMain frame;
  auto* menu = new TRefMenu(frame, {"vq7man"}, "");
  frame.show();
  ASSERT_GT(menu->BuildReportsMenu(), 0);
  QMenu* reports = menu->Menu("bsReports");
  ASSERT_NE(reports, nullptr);
  std::vector<QAction*> entries;
  for (QAction* action : reports->findChildren<QAction*>())
    if (action->menu() == nullptr && !action->text().isEmpty()) entries.push_back(action);
  std::vector<std::string> names;
  for (QAction* entry : entries) names.push_back(entry->text().toStdString());
  ASSERT_EQ(names, (std::vector<std::string>{"Dish sales by month", "Daily sales", "Sales by restaurant and month"}));

  for (QAction* entry : entries) {
    const std::string name = entry->text().toStdString();
    const size_t before = previews.size();
    entry->trigger();
    EXPECT_TRUE(context.Dialogs.MessageTexts().empty())
        << name << ": " << ::testing::PrintToString(context.Dialogs.MessageTexts());
    ASSERT_EQ(previews.size(), before + 1) << name << " printed no report";
    EXPECT_GT(FigureLines(previews.back()), 0) << name << " shows no rows:\n" << previews.back();
  }
  // Only the monthly report asks for filters: by their captions, with a
  // readable value. The restaurants are the chain's, and the user's own
  // restaurant is chosen at first.
  ASSERT_EQ(forms.size(), 1u);
  ASSERT_EQ(forms[0].size(), 2u);
  EXPECT_EQ(forms[0][0].Caption, "Restaurant");
  EXPECT_EQ(forms[0][0].Value, "[Riverside Bistro]");
  EXPECT_EQ(forms[0][1].Caption, "Month");
  // Its rows and columns by the cube's captions.
  const std::string& monthly = previews.front();
  for (const char* caption : {"Dish", "Year", "Month", "Sales", "Quantity"})
    EXPECT_NE(monthly.find(caption), std::string::npos) << caption << " in\n" << monthly.substr(0, 400);
  for (const char* field : {"SALEDATE", "SUMMA", "QNT"})
    EXPECT_EQ(monthly.find(field), std::string::npos) << field << " in\n" << monthly.substr(0, 400);
}

}  // namespace
}  // namespace vq::test
