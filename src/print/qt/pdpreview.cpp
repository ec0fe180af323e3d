#include "print/qt/pdpreview.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "print/qt/winprnt.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/qtext.h"

namespace vq {

namespace {

void WriteFile(const std::string& fileName, const std::string& text) {
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(text.data(), int64_t(text.size()));
}

// The window's texts through the program's dictionary.
std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

}  // namespace

// --- the model

TPreviewModel::TPreviewModel(TPDReport& report, TPreviewTimer& timer, TUserDialogs& dialogs)
    : report_(report), timer_(timer), dialogs_(dialogs), printer_(std::make_unique<TWinPrinter>()) {
  printer_->Assign(report.Printer());
}

TPreviewModel::~TPreviewModel() = default;

int32_t TPreviewModel::PageCount() const { return report_.Printer()->OutBufList()->Count(); }

void TPreviewModel::Show() {
  pageIndex_ = 0;
  scaleIndex_ = kPreviewStartScaleIndex;
  scalePercent_ = kPreviewScales[scaleIndex_];
  Draw();
}

void TPreviewModel::NextPage() {
  if (!CanGoNext()) return;
  ++pageIndex_;
  Draw();
}

void TPreviewModel::PreviousPage() {
  if (!CanGoPrevious()) return;
  --pageIndex_;
  Draw();
}

void TPreviewModel::SelectScale(int32_t index) {
  if (index < 0 || index >= int32_t(std::size(kPreviewScales))) return;
  scaleIndex_ = index;
  if (!timer_.Active()) timer_.Start(kPreviewScaleDelayMs);
}

void TPreviewModel::TimerElapsed() {
  timer_.Stop();
  scalePercent_ = kPreviewScales[scaleIndex_];
  Draw();
}

void TPreviewModel::MouseReleased(TPreviewButton button) {
  int32_t index = scaleIndex_;
  if (button == TPreviewButton::Left)
    --index;
  else if (button == TPreviewButton::Right)
    ++index;
  else
    return;
  if (index >= 0 && index < int32_t(std::size(kPreviewScales))) SelectScale(index);
}

const QImage* TPreviewModel::Picture() const { return picture_.get(); }

void TPreviewModel::Draw() {
  const TOutBufferList& pages = *report_.Printer()->OutBufList();
  if (pages.Count() == 0) return;
  if (pageIndex_ >= pages.Count()) pageIndex_ = 0;
  picture_.reset();
  auto drawn = printer_->DrawBuffer(*pages.Items(pageIndex_), scalePercent_);
  picture_ = std::make_unique<QImage>(static_cast<TPageImage&>(*drawn).Image());
  ++drawCount_;
  if (OnDrawn) OnDrawn();
}

bool TPreviewModel::Save() {
  TFileChoice choice;
  choice.Save = true;
  choice.Filter = "Text files|*.txt|All files|*.*";
  choice.DefaultExt = "txt";
  choice.Start = ProgramFolder();
  const std::string fileName = dialogs_.ChooseFile(choice);
  if (fileName.empty()) return false;
  WriteFile(fileName, report_.Printer()->OutBufList()->GetText());
  return true;
}

bool TPreviewModel::ExportToXml() {
  TFileChoice choice;
  choice.Save = true;
  choice.Filter = "XML files|*.xml|All files|*.*";
  choice.DefaultExt = "xml";
  const std::string fileName = dialogs_.ChooseFile(choice);
  if (fileName.empty()) return false;
  TStringList lines;
  report_.PrepareXml(&lines, false);
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\r\n";
  WriteFile(fileName, text);
  // The tagged run leaves other pages behind: the shown ones are built again.
  report_.Prepare();
  Draw();
  return true;
}

int32_t TPreviewModel::PrintScale(int32_t pageLength, int32_t pictureWidth, int32_t scalePercent) {
  if (pictureWidth <= 0) return scalePercent;
  const int64_t scale = int64_t(pageLength / (pictureWidth * 3)) * scalePercent;
  if (scale > 0) return int32_t(std::min<int64_t>(scale, INT32_MAX));
  // A picture wider than a third of the page would print at 0 %: shrink it to fit instead.
  return int32_t(std::max<int64_t>(1, int64_t(scalePercent) * pageLength / (3 * int64_t(pictureWidth))));
}

void TPreviewModel::Print(QPrinter& printer) {
  const TOutBufferList& pages = *report_.Printer()->OutBufList();
  if (pages.Count() == 0 || !picture_) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit cursor([] { QGuiApplication::restoreOverrideCursor(); });
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int32_t length = printer.pageLayout().orientation() == QPageLayout::Portrait ? page.width() : page.height();
  const int32_t scale = PrintScale(length, picture_->width(), scalePercent_);
  QPainter painter;
  ScopeFail aborted([&] {
    if (painter.isActive()) painter.end();
    printer.abort();
  });
  auto drawn = printer_->DrawBuffer(*pages.Items(pageIndex_), scale);
  const auto& picture = static_cast<TPageImage&>(*drawn);
  if (!painter.begin(&printer)) throw Exception("The print job could not start");
  painter.drawImage(QPoint(0, 0), picture.Image());
  // A printer that writes a file keeps the text selectable.
  DrawTextLayer(painter, picture.Lines(), printer_->FontName);
  painter.end();
}

// --- the window

namespace {

class TQtPreviewTimer : public TPreviewTimer {
 public:
  explicit TQtPreviewTimer(QObject* parent) : timer_(parent) { timer_.setSingleShot(true); }
  void Start(int32_t ms) override { timer_.start(ms); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }
  QTimer& Timer() { return timer_; }

 private:
  QTimer timer_;
};

// The page picture, centred in the scroll box when it is smaller.
class TPreviewPicture : public QWidget {
 public:
  TPreviewPicture(TPreviewModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage* picture = model_.Picture();
    if (!picture) return;
    QPainter p(this);
    p.drawImage(QPoint((width() - picture->width()) / 2, (height() - picture->height()) / 2), *picture);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    model_.MouseReleased(e->button() == Qt::LeftButton    ? TPreviewButton::Left
                         : e->button() == Qt::RightButton ? TPreviewButton::Right
                                                          : TPreviewButton::Other);
  }

 private:
  TPreviewModel& model_;
};

class TPreview : public QDialog {
 public:
  explicit TPreview(TPDReport& report) : timer_(this), model_(report, timer_, ProgramDialogs()) {
    setObjectName("TPreview");
    setWindowTitle(Tr("Preview"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    prev_ = bar->addAction(Tr("Prev page"), [this] { model_.PreviousPage(); });
    prev_->setToolTip(Tr("Previous page"));
    next_ = bar->addAction(Tr("Next page"), [this] { model_.NextPage(); });
    next_->setToolTip(Tr("Next page"));
    bar->addSeparator();
    scale_ = new QComboBox(bar);
    scale_->setObjectName("ComboBox1");
    scale_->setToolTip(Tr("Scale"));
    for (int32_t s : kPreviewScales) scale_->addItem(QString("%1%").arg(s));
    scale_->setCurrentIndex(kPreviewStartScaleIndex);
    bar->addWidget(scale_);
    bar->addSeparator();
    bar->addAction(Tr("Close"), [this] { reject(); })->setToolTip(Tr("Close preview window"));
    bar->addAction(Tr("Save"), [this] { Run([this] { model_.Save(); }); })
        ->setToolTip(Tr("Save document to text file"));
    bar->addAction(Tr("Export to XML"), [this] { Run([this] { model_.ExportToXml(); }); })
        ->setToolTip(Tr("Save document to xml file"));
    bar->addAction(Tr("Print"), [this] { Run([this] { PrintPage(); }); })->setToolTip(Tr("Print document"));
    auto* scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignCenter);
    picture_ = new TPreviewPicture(model_, scroll);
    scroll->setWidget(picture_);
    layout->addWidget(scroll, 1);
    resize(800, 600);

    QObject::connect(scale_, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index != model_.ScaleIndex()) model_.SelectScale(index);
    });
    QObject::connect(&timer_.Timer(), &QTimer::timeout, this, [this] { model_.TimerElapsed(); });
    model_.OnDrawn = [this] { Refresh(); };
    model_.Show();
    Refresh();
  }
  TPreviewModel& Model() { return model_; }

 private:
  void Refresh() {
    if (const QImage* picture = model_.Picture()) picture_->setFixedSize(picture->size());
    picture_->update();
    prev_->setEnabled(model_.CanGoPrevious());
    next_->setEnabled(model_.CanGoNext());
    if (scale_->currentIndex() != model_.ScaleIndex()) scale_->setCurrentIndex(model_.ScaleIndex());
  }
  // A failed save, export or print is shown and the preview stays open.
  void Run(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.what());
    }
    Refresh();
  }
  void PrintPage() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    model_.Print(printer);
  }

  TQtPreviewTimer timer_;
  TPreviewModel model_;
  QAction* prev_ = nullptr;
  QAction* next_ = nullptr;
  QComboBox* scale_ = nullptr;
  TPreviewPicture* picture_ = nullptr;
};

// A new report with the given one's restaurant, charsets and font face.
std::unique_ptr<TPDReport> PreviewCopy(TPDReport& report) {
  auto copy = std::make_unique<TPDReport>();
  copy->RestaurantCode = report.RestaurantCode;
  copy->Printer()->MainCharset = report.Printer()->MainCharset;
  copy->Printer()->AltCharset = report.Printer()->AltCharset;
  copy->Printer()->FontName = PreviewFontFaceHook();
  return copy;
}

}  // namespace

void ShowPreviewWindow(TPDReport* report) {
  TPreview window(*report);
  window.exec();
}

void PreviewReport(TPDReport& report) {
  std::unique_ptr<TPDReport> copy = PreviewCopy(report);
  ScopeExit release([&copy] { ReleaseTranslateManager(*copy); });
  copy->SetDataSource(report.DataSource());
  copy->LoadFromString(report.SaveToString());
  copy->MaketName = report.MaketName;
  GetMaketTranslateManager(*copy, 0);
  copy->Prepare();
  ProgramDialogs().RunModal(&ShowPreviewWindow, copy.get());
}

void PreviewText(TPDReport& report, const std::string& text) {
  std::unique_ptr<TPDReport> copy = PreviewCopy(report);
  copy->Printer()->OutBufList()->SetText(text);
  ProgramDialogs().RunModal(&ShowPreviewWindow, copy.get());
}

}  // namespace vq
