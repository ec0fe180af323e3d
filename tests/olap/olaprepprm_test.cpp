// Report parameters: defaults, what Assign leaves alone, rounding, papers by
// code, and the parameter dialog's model and window.
#include "olap/report/olaprepprm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "../ui/ui_fixture.h"
#include "olap/cube/cubemodel.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "support/scriptedcontext.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// The process-wide parameters as a test found them, restored after it.
class RepParams : public ::testing::Test {
 protected:
  RepParams() { saved_.Assign(&OLAPRepParams()), savedSource_ = OLAPRepParams().FReportSourceType; }
  ~RepParams() override {
    OLAPRepParams().Assign(&saved_);
    OLAPRepParams().FReportSourceType = savedSource_;
  }
  test::TScriptedContext context_;

 private:
  TOLAPRepParams saved_;
  TReportSourceType savedSource_;
};

TEST_F(RepParams, NewParametersAreZeroUntilDefaulted) {
  TOLAPRepParams params;
  EXPECT_EQ(params.FFontSize, 0);
  EXPECT_EQ(params.FFontName, "");
  EXPECT_EQ(params.FGenerateReportType, rtFR2);
  params.FGenerateReportType = rtFR4;
  params.FReportSourceType = stSQLDatabase;
  params.FSBackgound = wintypes::TColor{0x00FFFF};
  params.SetDefaults();
  EXPECT_EQ(params.FCharSet, TFontCharset{1});
  EXPECT_EQ(params.FFontSize, 10);
  EXPECT_EQ(params.FFontName, "Times New Roman");
  EXPECT_EQ(params.FFontColor, wintypes::TColor{kWindowTextColour});
  EXPECT_EQ(params.FTotalsColor, 14737632);
  EXPECT_EQ(params.FColWidth, 85);
  EXPECT_EQ(params.FRowHeight, 15);
  EXPECT_EQ(params.FPaperSize, -1);
  EXPECT_EQ(params.FFldNameCharSet, TFontCharset{1});
  // Not reset.
  EXPECT_EQ(params.FGenerateReportType, rtFR4);
  EXPECT_EQ(params.FReportSourceType, stSQLDatabase);
  EXPECT_EQ(params.FSBackgound, wintypes::TColor{0x00FFFF});
}

TEST_F(RepParams, AssignLeavesSourceAndStripesAlone) {
  TOLAPRepParams source;
  source.SetDefaults();
  source.FReportTitle = "Sales, 2026";
  source.FGenerateReportType = rtFR4;
  source.FReportSourceType = stSQLDatabase;
  source.FSBackgound = wintypes::TColor{0x00FF00};
  TOLAPRepParams target;
  target.FSBackgound = wintypes::TColor{0xFF0000};
  target.Assign(&source);
  EXPECT_EQ(target.FReportTitle, "Sales, 2026");
  EXPECT_EQ(target.FFontName, "Times New Roman");
  EXPECT_EQ(target.FGenerateReportType, rtFR4);
  EXPECT_EQ(target.FReportSourceType, stCubeData);
  EXPECT_EQ(target.FSBackgound, wintypes::TColor{0xFF0000});
  TOlapChartParams unrelated;
  EXPECT_THROW(target.Assign(&unrelated), Exception);
}

TEST_F(RepParams, TextOfTheParametersReadsBack) {
  TOLAPRepParams params;
  params.SetDefaults();
  params.FReportTitle = "Daily";
  params.FPgOr = poLandscape;
  const std::string text = ContainedObjectText(&params);
  EXPECT_NE(text.find("PaperSize = -1"), std::string::npos) << text;
  TOLAPRepParams back;
  ASSERT_TRUE(ReadContainedObject(&back, text));
  EXPECT_EQ(back.FReportTitle, "Daily");
  EXPECT_EQ(back.FPgOr, poLandscape);
  EXPECT_EQ(back.FTotalsColor, kTotalsGrey);
}

TEST(RoundUpTo4, Table) {
  const std::pair<int32_t, int32_t> cases[] = {{86, 88}, {88, 88}, {15, 16}, {16, 16}, {1, 4},
                                               {0, 0},   {-3, 0},  {-5, -4}, {19, 20}, {93, 96}};
  for (const auto& [in, out] : cases) EXPECT_EQ(RoundUpTo4(in), out) << in;
  EXPECT_THROW(RoundUpTo4(INT32_MAX - 1), EIntOverflow);
}

TEST(ReportPapersTable, CodesAndTheA4Default) {
  const auto& papers = ReportPapers();
  const int a4 = ReportPaperIndex(-1);
  ASSERT_GE(a4, 0);
  EXPECT_EQ(papers[a4].Code, 9);
  EXPECT_EQ(papers[ReportPaperIndex(11)].Code, 11);
  EXPECT_EQ(ReportPaperIndex(10), a4 + 1) << "A4 Small comes after A4";
  EXPECT_EQ(ReportPaperIndex(999), -1);
  EXPECT_EQ(ReportPaperIndex(0), -1);
}

TEST_F(RepParams, GroupBandsFollowTheVerticalDepth) {
  struct Case {
    int32_t vDrill, stored, max, shown;
    bool enabled;
  };
  const Case cases[] = {
      {1, 2, 0, 0, false}, {4, 5, 3, 3, true}, {4, 2, 3, 2, true}, {0, 0, 0, 0, false}, {-1, 3, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vDrill);
    TOLAPRepParams params;
    params.SetDefaults();
    params.FGroupCount = c.stored;
    TRepParamsModel model(params, nullptr, 1, c.vDrill, ProgramDialogs());
    EXPECT_EQ(model.GroupMax, c.max);
    EXPECT_EQ(model.GroupCount, c.shown);
    EXPECT_EQ(model.GroupEnabled(), c.enabled);
  }
}

TEST_F(RepParams, FontProposesRowAndColumnSizes) {
  TOLAPRepParams params;
  params.SetDefaults();
  TRepParamsModel model(params, nullptr, 1, 2, ProgramDialogs());
  EXPECT_EQ(model.FontText(), "Times New Roman: 10");
  model.ChooseFont("Arial", 12, TFontStyles{fsBold});
  EXPECT_EQ(model.FontText(), "Arial: 12");
  EXPECT_EQ(model.RowHeightText, "20");
  EXPECT_EQ(model.ColumnWidthText, "96");
  model.Store();
  EXPECT_EQ(params.FFontName, "Arial");
  EXPECT_TRUE(params.FFontStyle.Contains(fsBold));
  EXPECT_EQ(params.FRowHeight, 20);
}

TEST_F(RepParams, SizesAreStoredRoundedUp) {
  struct Case {
    const char* width;
    const char* height;
    int32_t storedWidth, storedHeight;
  };
  const Case cases[] = {
      {"86", "15", 88, 16},
      {"abc", "", 88, 16},  // not numbers: the previous 85 and 15, rounded
      {" 100 ", "20", 100, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TOLAPRepParams params;
    params.SetDefaults();
    TRepParamsModel model(params, nullptr, 1, 2, ProgramDialogs());
    model.ColumnWidthText = c.width;
    model.RowHeightText = c.height;
    model.Store();
    EXPECT_EQ(params.FColWidth, c.storedWidth);
    EXPECT_EQ(params.FRowHeight, c.storedHeight);
  }
}

TEST_F(RepParams, EngineAndSourceComeFromTheParameters) {
  struct Case {
    TGenerateReportType engine;
    TReportSourceType source;
    TGenerateReportType storedEngine;
    TReportSourceType storedSource;
  };
  const Case cases[] = {
      {rtFR2, stCubeData, rtFR2, stCubeData},
      {rtFR4, stSQLDatabase, rtFR4, stSQLDatabase},
      // An FR4 report keeps its engine whatever source was chosen last.
      {rtFR4, stCubeData, rtFR4, stSQLDatabase},
  };
  for (const Case& c : cases) {
    TOLAPRepParams params;
    params.SetDefaults();
    params.FGenerateReportType = c.engine;
    params.FReportSourceType = c.source;
    TRepParamsModel model(params, nullptr, 1, 2, ProgramDialogs());
    ASSERT_TRUE(model.CanClose());
    model.Store();
    EXPECT_EQ(params.FGenerateReportType, c.storedEngine);
    EXPECT_EQ(params.FReportSourceType, c.storedSource);
  }
}

TEST_F(RepParams, SourceDecidesEngineAndStripes) {
  TOLAPRepParams params;
  params.SetDefaults();
  TRepParamsModel model(params, nullptr, 1, 2, ProgramDialogs());
  EXPECT_FALSE(model.BackgroundEnabled());
  model.SetSourceIndex(1);
  EXPECT_EQ(model.EngineIndex, 1);
  EXPECT_TRUE(model.BackgroundEnabled());
  model.Background = 0xF0CAA6;
  model.EngineIndex = 0;
  EXPECT_THROW(model.CanClose(), ERepParamsException);
  model.EngineIndex = 1;
  model.Store();
  EXPECT_EQ(params.FSBackgound, wintypes::TColor{0xF0CAA6});
}

TEST_F(RepParams, NoPaperWarnsAndStaysOpen) {
  TOLAPRepParams params;
  params.SetDefaults();
  params.FPaperSize = 999;
  TRepParamsModel model(params, nullptr, 1, 2, ProgramDialogs());
  EXPECT_EQ(model.PaperIndex, -1);
  EXPECT_FALSE(model.CanClose());
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  EXPECT_EQ(context_.Dialogs.MessageTexts()[0], "The size of paper is not selected! Select the size of the paper.");
  model.PaperIndex = ReportPaperIndex(8);
  EXPECT_TRUE(model.CanClose());
  model.Store();
  EXPECT_EQ(params.FPaperSize, 8);
}

TEST_F(RepParams, TotalsBoxAndFilterRowShapeTheDialog) {
  TStringList fields;
  int edits = 0;
  TRepParamsReport report{&fields, [&] {
                            ++edits;
                            fields.Add("DISH");
                            fields.Add("HALL");
                          }};
  TOLAPRepParams params;
  params.SetDefaults();
  params.FTotalsColor = kNoColour;
  {
    TRepParamsModel model(params, &report, 2, 3, ProgramDialogs());
    EXPECT_TRUE(model.TotalsColorVisible);
    EXPECT_FALSE(model.TotalsColorChecked);
    EXPECT_TRUE(model.ReportFiltersVisible());
    EXPECT_EQ(model.ReportFiltersText(), "");
    EXPECT_EQ(model.ClientHeight(), TRepParamsModel::kClientHeight);
    model.EditReportFilters();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(model.ReportFiltersText(), "2 items");
  }
  TRepParamsModel flat(params, nullptr, 0, 3, ProgramDialogs());
  EXPECT_FALSE(flat.TotalsColorVisible);
  EXPECT_TRUE(flat.TotalsColorChecked);
  EXPECT_FALSE(flat.ReportFiltersVisible());
  EXPECT_EQ(flat.ClientHeight(),
            TRepParamsModel::kClientHeight - TRepParamsModel::kCheckBoxHeight - TRepParamsModel::kFilterRowHeight);
  flat.Store();
  EXPECT_EQ(params.FTotalsColor, kTotalsGrey);
}

TEST_F(RepParams, ExecuteStoresOnlyOnOk) {
  OLAPRepParams().SetDefaults();
  context_.Dialogs.OnModal(&ShowRepParamsDialog, [](TRepParamsModel& model) {
    model.ReportTitle = "Cancelled";
    return false;
  });
  EXPECT_FALSE(ExecuteRepParams(nullptr, 1, 2, context_.Dialogs));
  EXPECT_EQ(OLAPRepParams().FReportTitle, "");
  context_.Dialogs.OnModal(&ShowRepParamsDialog, [](TRepParamsModel& model) {
    model.ReportTitle = "Week";
    model.Portrait = false;
    return true;
  });
  EXPECT_TRUE(ExecuteRepParams(nullptr, 1, 2, context_.Dialogs));
  EXPECT_EQ(OLAPRepParams().FReportTitle, "Week");
  EXPECT_EQ(OLAPRepParams().FPgOr, poLandscape);
  EXPECT_EQ(OLAPRepParams().FPaperSize, 9);
}

TEST_F(RepParams, TheWindow) {
  EnsureApplication();
  TStringList fields;
  fields.Add("DISH");
  TRepParamsReport report{&fields, nullptr};
  TOLAPRepParams params;
  params.SetDefaults();
  params.FGenerateReportType = rtFR4;
  params.FPaperSize = 999;
  TRepParamsModel model(params, &report, 1, 3, ProgramDialogs());
  std::unique_ptr<QWidget> view = MakeRepParamsView(model);
  auto* dialog = qobject_cast<QDialog*>(view.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Params");
  EXPECT_EQ(dialog->height(), model.ClientHeight());
  QComboBox *engine = nullptr, *paper = nullptr;
  for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
    if (box->itemText(0) == "Fast Report v. 2") engine = box;
    if (box->count() == static_cast<int>(ReportPapers().size())) paper = box;
  }
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(engine->currentText().toStdString(), "Fast Report v. 4");
  QPushButton* ok = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "OK") ok = b;
  ASSERT_NE(ok, nullptr);
  // No paper: the dialog stays open and says why.
  ok->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  paper->setCurrentIndex(ReportPaperIndex(-1));
  dialog->show();
  EXPECT_TRUE(uitest::SaveScreenshot(*dialog, "report_params"));
  ok->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  model.Store();
  EXPECT_EQ(params.FPaperSize, 9);
  EXPECT_EQ(params.FGenerateReportType, rtFR4);
}

// The font and colour windows run through the program's dialogs: what they
// answer reaches the model on OK, and a cancelled one changes nothing.
TEST_F(RepParams, TheFontAndColourWindowsAnswerThroughTheProgramsDialogs) {
  EnsureApplication();
  TStringList fields;
  fields.Add("DISH");
  TRepParamsReport report{&fields, nullptr};
  TOLAPRepParams params;
  params.SetDefaults();
  TRepParamsModel model(params, &report, 1, 3, ProgramDialogs());
  model.SetSourceIndex(1);
  model.FontName = "Arial";
  model.FontSize = 10;
  model.Background = 0xFFFFFF;
  std::unique_ptr<QWidget> view = MakeRepParamsView(model);
  auto* dialog = qobject_cast<QDialog*>(view.get());
  ASSERT_NE(dialog, nullptr);
  QPushButton *fontButton = nullptr, *ok = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->text() == "..." && fontButton == nullptr) fontButton = b;  // the first: the filters' comes later
    if (b->text() == "OK") ok = b;
  }
  QComboBox* background = nullptr;
  for (QComboBox* box : dialog->findChildren<QComboBox*>())
    if (box->findText("Custom...") >= 0) background = box;
  ASSERT_NE(fontButton, nullptr);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(background, nullptr);
  const int custom = background->findText("Custom...");

  // Nothing scripted: both windows cancelled.
  fontButton->click();
  background->setCurrentIndex(custom);
  emit background->activated(custom);
  EXPECT_EQ(model.FontName, "Arial");
  EXPECT_EQ(background->itemData(custom).toInt(), -1);

  context_.Dialogs.OnModal(&ChooseRepParamsFont, [](std::string& name, int32_t& size, TFontStyles& style, QWidget*) {
    EXPECT_EQ(name, "Arial");
    EXPECT_EQ(size, 10);
    name = "Courier";
    size = 12;
    style = TFontStyles{fsBold};
    return true;
  });
  context_.Dialogs.OnModal(&ChooseRepParamsColour, [](int32_t& bgr, QWidget*) {
    EXPECT_EQ(bgr, 0xFFFFFF) << "starts on the model's colour";
    bgr = 0x123456;
    return true;
  });
  fontButton->click();
  EXPECT_EQ(model.FontName, "Courier");
  EXPECT_EQ(model.FontSize, 12);
  EXPECT_TRUE(model.FontStyle.Contains(fsBold));
  EXPECT_EQ(model.RowHeightText, "20");
  emit background->activated(custom);
  ok->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(model.Background, 0x123456);
}

}  // namespace
}  // namespace vq
