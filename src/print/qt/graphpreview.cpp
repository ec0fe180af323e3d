#include "print/qt/graphpreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "kernel/programcontext.h"
#include "print/graph/graphreport.h"
#include "print/qt/graphpaint.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

void WriteText(const std::string& fileName, const std::string& text) { WriteFileDurably(fileName, text); }

// What the preview keeps of a report: its pages and their texts.
struct TGraphReportCopy {
  std::vector<TGraphPreparedPage> Pages;
  std::string Text, Csv, Html, Rtf;
};

void ExportCopy(const TGraphReportCopy& copy, const std::string& fileName) {
  const std::string ext = LowerCase(std::filesystem::path(fileName).extension().string());
  if (ext == ".pdf") {
    SaveGraphPdf(copy.Pages, fileName);
  } else if (ext == ".png") {
    const std::filesystem::path path(fileName);
    for (size_t k = 0; k < copy.Pages.size(); ++k) {
      std::filesystem::path target = path;
      if (k) target.replace_filename(path.stem().string() + std::to_string(k + 1) + ".png");
      SaveGraphPagePng(copy.Pages[k], target.string());
    }
  } else if (ext == ".txt") {
    WriteText(fileName, copy.Text);
  } else if (ext == ".csv") {
    WriteText(fileName, copy.Csv);
  } else if (ext == ".html" || ext == ".htm") {
    WriteText(fileName, copy.Html);
  } else if (ext == ".rtf") {
    WriteText(fileName, copy.Rtf);
  } else if (ext == ".xlsx") {
    WriteText(fileName, GraphPagesToXlsx(copy.Pages));
  } else {
    throw Exception("Unknown export kind: " + fileName);
  }
}

TGraphReportCopy CopyOf(const TGraphReport& report) {
  return {report.Prepared(), report.ExportText(), report.ExportCsv(), report.ExportHtml(), report.ExportRtf()};
}

}  // namespace

void ExportGraphReport(const TGraphReport& report, const std::string& fileName) {
  ExportCopy(CopyOf(report), fileName);
}

QWidget* ShowGraphPreview(const TGraphReport& report) {
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Preview"));
  auto* layout = new QVBoxLayout(window);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(QStringLiteral("Save..."), window);
  auto* print = new QPushButton(QStringLiteral("Print..."), window);
  buttons->addWidget(save);
  buttons->addWidget(print);
  buttons->addStretch();
  layout->addLayout(buttons);
  auto* area = new QScrollArea(window);
  auto* pagesWidget = new QWidget;
  auto* pagesLayout = new QVBoxLayout(pagesWidget);
  for (const TGraphPreparedPage& page : report.Prepared()) {
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(GraphPageImage(page)));
    label->setFrameShape(QFrame::Box);
    pagesLayout->addWidget(label);
  }
  area->setWidget(pagesWidget);
  layout->addWidget(area);
  // The window outlives the builder's document: it keeps a copy.
  auto copy = std::make_shared<TGraphReportCopy>(CopyOf(report));
  QObject::connect(save, &QPushButton::clicked, window, [copy] {
    TFileChoice choice;
    choice.Save = true;
    choice.Filter = "PDF|*.pdf|PNG|*.png|Text|*.txt|CSV|*.csv|HTML|*.html|RTF|*.rtf|Excel workbook|*.xlsx";
    choice.DefaultExt = ".pdf";
    const std::string fileName = ProgramDialogs().ChooseFile(choice);
    if (fileName.empty()) return;
    try {
      ExportCopy(*copy, fileName);
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  });
  QObject::connect(print, &QPushButton::clicked, window, [copy, window] {
    QPrinter printer;
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const double scale = printer.resolution() / 96.0;
    for (size_t k = 0; k < copy->Pages.size(); ++k) {
      if (k) printer.newPage();
      PaintGraphPage(painter, copy->Pages[k], scale);
    }
  });
  window->resize(900, 700);
  window->show();
  return window;
}

}  // namespace vq
