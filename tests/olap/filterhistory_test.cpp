// The process's filter history as a report's old filter dialog uses it:
// what one dialog confirmed the next one shows, by report name in any case,
// also after the history went through "filters.dat" at the program's end
// and start; cancelled dialogs keep nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filterdialog.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olapreport.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// What the dialog showed: the guests' range texts and the sale dates.
struct TShownFilters {
  std::string GuestsFrom, GuestsTo;
  TDateTime SoldFrom{}, SoldTo{};
};

// An engine that holds cubes and nothing else: the report's own life needs
// no more, since the dialog alone sends nothing to it.
int32_t HoldCube(int32_t* handle, IInterface*) {
  *handle = 1;
  return 0;
}
int32_t CubeCallSucceeds(int32_t, int32_t) { return 0; }
int32_t DropCube(int32_t) { return 0; }
int32_t TakeCallbacks(const void*) { return 0; }
void NoEngineText(char* buffer, int32_t size) {
  if (size > 0) buffer[0] = '\0';
}
void Unused() {}

class TCubeHolderScope {
 public:
  TCubeHolderScope() {
    for (const TCubeExport& e : CubeExports()) {
      const std::string name = e.Name;
      TCubeEntry entry = CubeEntry(&Unused);
      if (name == "_CreateCube") entry = CubeEntry(&HoldCube);
      if (name == "_SetCubeIndex") entry = CubeEntry(&CubeCallSucceeds);
      if (name == "_DeleteCube") entry = CubeEntry(&DropCube);
      if (name == "_SetCallbacks") entry = CubeEntry(&TakeCallbacks);
      if (name == "_GetCubeError" || name == "_GetVersionNo") entry = CubeEntry(&NoEngineText);
      library_.Entries.emplace_back(name, entry);
    }
    RegisterCubeLibrary("CubeDLL.dll", &library_);
  }
  ~TCubeHolderScope() {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  }
  TCubeHolderScope(const TCubeHolderScope&) = delete;
  TCubeHolderScope& operator=(const TCubeHolderScope&) = delete;

 private:
  TCubeLibrary library_;
};

class ReportFilterHistory : public ::testing::Test {
 protected:
  ReportFilterHistory() : context_(&dialogs_) {
    SetOlapProgramParams({});
    StartFilterHistory(temp_.Path());
  }
  ~ReportFilterHistory() override {
    try {
      EndFilterHistory();
    } catch (const Exception&) {
      // A test that made the file unwritable has checked that itself.
    }
  }

  // A report over guests (an integer range) and the sale date.
  static std::unique_ptr<TOlapReport> Report(const std::string& name) {
    auto report = std::make_unique<TOlapReport>(ProgramOlapReportContext(ProgramDialogs()));
    report->FRepName = name;
    for (auto [field, type] : {std::pair{"GUESTS", oftInteger}, std::pair{"SOLD", oftDate}}) {
      auto* dim = static_cast<tdCubeDim*>(report->GetCubeStruct()->Dims()->Add());
      dim->FFieldName = field;
      dim->FFieldType = type;
      report->GetFilterFields()->Add(field);
    }
    return report;
  }

  // Opens the report's filter dialog as the program does; user acts on it
  // and answers the button it presses. Answers what the dialog showed first.
  TShownFilters Filter(const std::string& reportName,
                       const std::function<TFilterDialogResult(TFilterDialogModel&)>& user) {
    TShownFilters shown;
    dialogs_.OnModal(&ShowFilterDialog, [&](TFilterDialogModel* model) {
      const auto& rows = model->Rows();
      shown = {rows.at(0).Controls.at(1).Text, rows.at(0).Controls.at(2).Text, rows.at(1).Controls.at(1).Value,
               rows.at(1).Controls.at(2).Value};
      return user(*model) == TFilterDialogResult::Ok;
    });
    const std::unique_ptr<TOlapReport> report = Report(reportName);
    report->ExecuteFilters(false);
    return shown;
  }
  TShownFilters Look(const std::string& reportName) {
    return Filter(reportName, [](TFilterDialogModel& model) { return model.Press(TFilterButtonRole::Cancel); });
  }

  TTempFolder temp_{"vqfilterhistory"};
  TCubeHolderScope engine_;
  TScriptedDialogs dialogs_;
  TProgramContext context_;
};

TEST_F(ReportFilterHistory, TheNextDialogShowsTheConfirmedValuesAlsoAfterARestart) {
  const TDateTime first = EncodeDate(2026, 10, 1), last = EncodeDate(2026, 10, 31);
  const TShownFilters fresh = Look("Daily sales");
  EXPECT_EQ(fresh.GuestsFrom, "0");
  EXPECT_EQ(fresh.SoldTo, Date());

  Filter("Daily sales", [&](TFilterDialogModel& model) {
    model.SetText(0, 1, "2");
    model.SetText(0, 2, "9");
    model.SetValue(1, 2, last);
    model.SetValue(1, 1, first);
    return model.Press(TFilterButtonRole::Ok);
  });
  const auto expectConfirmed = [&](const TShownFilters& shown) {
    EXPECT_EQ(shown.GuestsFrom, "2");
    EXPECT_EQ(shown.GuestsTo, "9");
    EXPECT_EQ(shown.SoldFrom, first);
    EXPECT_EQ(shown.SoldTo, last);
  };
  {
    SCOPED_TRACE("the same report, its name in another case");
    expectConfirmed(Filter("DAILY SALES", [](TFilterDialogModel& model) {
      model.SetText(0, 1, "5");
      return model.Press(TFilterButtonRole::Cancel);
    }));
  }
  {
    SCOPED_TRACE("after a cancelled dialog");
    expectConfirmed(Look("daily sales"));
  }
  EXPECT_EQ(Look("Waiters").GuestsTo, "0") << "another report starts from its own defaults";

  EndFilterHistory();
  EXPECT_EQ(FilterHistory().Count(), 0) << "the history ends with the program";
  ASSERT_TRUE(std::filesystem::exists(temp_.File("filters.dat")));
  StartFilterHistory(temp_.Path());
  SCOPED_TRACE("after a restart");
  expectConfirmed(Look("Daily sales"));
}

TEST_F(ReportFilterHistory, TheFileIsReadAtTheStartAndWrittenAnewAtTheEnd) {
  const std::string file = temp_.File("filters.dat");
  EndFilterHistory();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a resource";
  StartFilterHistory(temp_.Path());
  EXPECT_EQ(FilterHistory().Count(), 0) << "an unreadable file gives an empty history";
  FilterHistory().HistoryStreamFor("Waiters") = "y";
  EndFilterHistory();
  TFilterHistory written;
  written.ReadFromFile(file);
  EXPECT_EQ(written.HistoryStreamFor("Waiters"), "y");

  // Ended once, it writes no more.
  std::filesystem::remove(file);
  EndFilterHistory();
  EXPECT_FALSE(std::filesystem::exists(file));

  // A folder that is gone: the end says so and still empties the history.
  StartFilterHistory(temp_.File("gone"));
  FilterHistory().HistoryStreamFor("Waiters") = "y";
  EXPECT_THROW(EndFilterHistory(), EWriteError);
  EXPECT_EQ(FilterHistory().Count(), 0);
}

}  // namespace
}  // namespace vq::test
