#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The timer the model starts; the test lets it run out.
struct ManualTimer : TPreviewTimer {
  bool active = false;
  int starts = 0;
  void Start(int32_t ms) override {
    EXPECT_EQ(ms, kPreviewScaleDelayMs);
    active = true;
    ++starts;
  }
  void Stop() override { active = false; }
  bool Active() const override { return active; }
};

// A report over a "Lines" dataset whose master band prints one row per line;
// with pageHeight rows a page, longer data gives more pages.
struct PreviewFixture {
  test::TScriptedContext context;
  TPDReport report;
  TPDDataSource source;
  ManualTimer timer;
  explicit PreviewFixture(int lines = 3, int pageHeight = 40) {
    EnsureApplication();
    TPDDocument* doc = report.AddPage();
    doc->SetHeight(pageHeight);
    report.TwoPasses = false;
    report.SetWidth(24);
    auto* ds = new TPDDataSet;
    ds->SetName("Lines");
    ds->FieldDefs()->AddField(TPDVarType::vtString, "Name");
    ds->SetRawRecCount(lines);
    for (int i = 0; i < lines; ++i) ds->SetValueAt(i, 0, VarFromStr("Line " + std::to_string(i + 1)));
    source.AddDataSet(ds);
    report.SetDataSource(&source);
    auto* band = new TPDBand(doc);
    band->SetBandType(btMasterData);
    band->SetDataSetName("Lines");
    band->StoreTop(1);
    band->SetHeight(1);
    band->Header()->StoreSize(0);
    band->Body()->StoreSize(1);
    band->Footer()->StoreSize(0);
    auto* memo = new TPDMemo(band);
    memo->SetWidth(24);
    memo->Content()->Add("[Name]");
    report.Prepare();
  }
};

TEST(PreviewModel, ClicksStepTheScaleButNotPastItsEnds) {
  struct Case {
    int32_t startIndex;
    TPreviewButton button;
    int32_t scale;  // after the timer ran out
  };
  const Case cases[] = {
      {0, TPreviewButton::Left, 50},   {7, TPreviewButton::Right, 450}, {3, TPreviewButton::Left, 100},
      {3, TPreviewButton::Right, 150}, {3, TPreviewButton::Other, 125},
  };
  for (const Case& c : cases) {
    PreviewFixture f;
    TPreviewModel model(f.report, f.timer, f.context.Dialogs);
    model.Show();
    EXPECT_EQ(model.ScalePercent(), 125);
    model.SelectScale(c.startIndex);
    model.TimerElapsed();
    const int32_t starts = f.timer.starts;
    model.MouseReleased(c.button);
    if (f.timer.Active()) model.TimerElapsed();
    EXPECT_EQ(model.ScalePercent(), c.scale) << c.startIndex;
    const bool stays = c.button == TPreviewButton::Other || c.scale == 50 || c.scale == 450;
    EXPECT_EQ(f.timer.starts, stays ? starts : starts + 1) << c.startIndex;
  }
}

TEST(PreviewModel, QuickScaleChangesDrawOnceAtTheLastScale) {
  PreviewFixture f;
  TPreviewModel model(f.report, f.timer, f.context.Dialogs);
  model.Show();
  const QImage* first = model.Picture();
  ASSERT_NE(first, nullptr);
  const int width125 = first->width();
  const int32_t draws = model.DrawCount();
  for (int32_t index : {4, 5, 6}) model.SelectScale(index);
  EXPECT_EQ(f.timer.starts, 1);
  EXPECT_EQ(model.DrawCount(), draws);
  model.TimerElapsed();
  EXPECT_EQ(model.DrawCount(), draws + 1);
  EXPECT_EQ(model.ScalePercent(), 300);
  EXPECT_GT(model.Picture()->width(), width125 * 2);
}

TEST(PreviewModel, PagingStaysInsideThePages) {
  PreviewFixture f;
  for (const char* text : {"Page 2", "Page 3"}) {
    auto page = std::make_unique<TOutBuffer>(24, 1);
    page->PutText(0, 0, text);
    f.report.Printer()->OutBufList()->Add(std::move(page));
  }
  TPreviewModel model(f.report, f.timer, f.context.Dialogs);
  model.Show();
  ASSERT_EQ(model.PageCount(), 3);
  EXPECT_FALSE(model.CanGoPrevious());
  for (int i = 1; i < model.PageCount(); ++i) model.NextPage();
  EXPECT_EQ(model.PageIndex(), model.PageCount() - 1);
  EXPECT_FALSE(model.CanGoNext());
  model.NextPage();
  EXPECT_EQ(model.PageIndex(), model.PageCount() - 1);
  model.PreviousPage();
  EXPECT_EQ(model.PageIndex(), model.PageCount() - 2);

  // An empty output shows nothing and pages nowhere.
  TPDReport empty;
  TPreviewModel none(empty, f.timer, f.context.Dialogs);
  none.Show();
  EXPECT_EQ(none.Picture(), nullptr);
  EXPECT_FALSE(none.CanGoNext());
  EXPECT_FALSE(none.CanGoPrevious());
}

TEST(PreviewModel, SaveWritesEveryPageAndExportPreparesAgain) {
  test::TTempFolder dir("preview");
  PreviewFixture f(30, 10);
  TPreviewModel model(f.report, f.timer, f.context.Dialogs);
  model.Show();
  const std::string pages = f.report.Printer()->OutBufList()->GetText();
  f.context.Dialogs.AnswerFile(dir.File("pages.txt"));
  EXPECT_TRUE(model.Save());
  EXPECT_EQ(ReadAll(dir.File("pages.txt")), pages);
  EXPECT_NE(pages.find("Line 30"), std::string::npos);
  EXPECT_EQ(f.context.Dialogs.FileChoices().back().Filter, "Text files|*.txt|All files|*.*");
  // Cancelled: nothing is written.
  EXPECT_FALSE(model.Save());

  f.context.Dialogs.AnswerFile(dir.File("report.xml"));
  ASSERT_TRUE(model.ExportToXml());
  EXPECT_EQ(f.context.Dialogs.FileChoices().back().Filter, "XML files|*.xml|All files|*.*");
  EXPECT_NE(ReadAll(dir.File("report.xml")).find("Line 30"), std::string::npos);
  // The pages are back for the next drawing.
  EXPECT_EQ(f.report.Printer()->OutBufList()->GetText(), pages);
  ASSERT_NE(model.Picture(), nullptr);

  // A file that cannot be written raises and the model stays usable.
  f.context.Dialogs.AnswerFile(dir.File("missing/pages.txt"));
  EXPECT_THROW(model.Save(), std::exception);
}

TEST(PreviewModel, PrintScaleShrinksWhereTheFormulaGivesZero) {
  struct Case {
    int32_t length, width, scale, expected;
  };
  const Case cases[] = {
      {9000, 1000, 125, 375},  // three pictures fit: 3 x 125 %
      {2000, 1000, 125, 83},   // wider than a third of the page: fit to it
      {10, 1000, 50, 1},       // never below 1 %
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPreviewModel::PrintScale(c.length, c.width, c.scale), c.expected) << c.length << "/" << c.width;
}

int PdfPages(const std::string& file) {
  FILE* p = ::popen(("pdfinfo '" + file + "' 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[1024];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  const size_t at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

// The text pdftotext reads from a PDF file, its lines' blanks squeezed.
std::string PdfText(const std::string& file) {
  FILE* p = ::popen(("pdftotext -raw '" + file + "' - 2>/dev/null").c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[1024];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The page's lines as a printer keeps them: their text without the codes,
// blanks at the ends trimmed.
std::vector<std::string> PageLines(const TOutBuffer& page) {
  std::vector<std::string> lines;
  for (int i = 0; i < page.LineCount(); ++i) {
    std::string line = page.GetLineText(i);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) lines.push_back(line.substr(first));
  }
  return lines;
}

TEST(PreviewModel, PrintsThePageShownOnOnePage) {
  test::TTempFolder dir("preview");
  for (int resolution : {1200, 30}) {  // at 30 dpi the picture is wider than a third of the page
    PreviewFixture f(30, 10);
    TPreviewModel model(f.report, f.timer, f.context.Dialogs);
    model.Show();
    model.NextPage();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(resolution);
    const std::string file = dir.File("page" + std::to_string(resolution) + ".pdf");
    printer.setOutputFileName(QString::fromStdString(file));
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    EXPECT_EQ(page.width() / (model.Picture()->width() * 3) == 0, resolution == 30) << page.width();
    model.Print(printer);
    EXPECT_EQ(PdfPages(file), 1) << resolution;
    // A PDF carries the page's text, not only its picture.
    const std::vector<std::string> shown = PageLines(*f.report.Printer()->OutBufList()->Items(model.PageIndex()));
    ASSERT_FALSE(shown.empty());
    const std::string text = PdfText(file);
    for (const std::string& line : shown) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_FALSE(std::filesystem::exists("preview.bmp"));
  }
}

TEST(PreviewModel, APrintThatCannotStartRaisesAndRestoresTheCursor) {
  test::TTempFolder dir("preview");
  PreviewFixture f;
  TPreviewModel model(f.report, f.timer, f.context.Dialogs);
  model.Show();
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.File("missing/page.pdf")));
  EXPECT_THROW(model.Print(printer), Exception);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing/page.pdf")));
}

TEST(PreviewModel, PreviewReportShowsAFreshCopyOfTheLayout) {
  PreviewFixture f(2);
  f.report.MaketName = "Lines";
  std::string shown, name;
  f.context.Dialogs.OnModal(&ShowPreviewWindow, [&](TPDReport* copy) {
    EXPECT_NE(copy, &f.report);
    name = copy->MaketName;
    shown = copy->Printer()->OutBufList()->GetText();
  });
  PreviewReport(f.report);
  EXPECT_EQ(name, "Lines");
  EXPECT_EQ(shown, f.report.Printer()->OutBufList()->GetText());
  PreviewText(f.report, "first\r\nsecond\r\n");
  EXPECT_EQ(shown.substr(0, 5), "first");
}

TEST(PreviewModel, TheWindowShowsThePageAndCloses) {
  PreviewFixture f(12);
  f.context.Dialogs.ShowWindow(&ShowPreviewWindow);
  bool grabbed = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "TPreview");
    grabbed = window->grab().save("preview.png", "PNG");
    window->close();
  });
  PreviewReport(f.report);
  EXPECT_TRUE(grabbed);
}

// A save or export into a folder that does not exist is shown as an error
// and the preview stays open for another try.
TEST(PreviewModel, TheWindowShowsAFailedSaveAndStaysOpen) {
  test::TTempFolder dir("preview");
  PreviewFixture f(3);
  f.context.Dialogs.ShowWindow(&ShowPreviewWindow);
  std::vector<std::string> open;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    for (const char* button : {"Save", "Export to XML"}) {
      QAction* action = nullptr;
      for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == button) action = a;
      ASSERT_NE(action, nullptr) << button;
      f.context.Dialogs.AnswerFile(dir.File("missing/out.txt"));
      EXPECT_NO_THROW(action->trigger()) << button;
      if (window->isVisible()) open.push_back(button);
    }
    window->close();
  });
  PreviewReport(f.report);
  EXPECT_EQ(open, (std::vector<std::string>{"Save", "Export to XML"}));
  const auto messages = f.context.Dialogs.Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) EXPECT_EQ(m.Kind, TMessageKind::Error) << m.Text;
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

}  // namespace
}  // namespace vq
