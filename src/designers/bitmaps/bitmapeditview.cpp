#include "designers/bitmaps/bitmapeditview.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <vector>

#include "core/data/bmppng.h"
#include "core/text/localize.h"
#include "designers/bitmaps/bitmaptext.h"
#include "designers/bitmaps/bmpcodec.h"
#include "kernel/programcontext.h"
#include "rtl/classes.h"
#include "ui/dialogs.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/qtext.h"

namespace vq {

namespace {

QImage ToImage(const TIndexedRaster& raster) {
  QImage image(raster.Width(), raster.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < raster.Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int32_t x = 0; x < raster.Width(); ++x) line[x] = 0xFF000000 | raster.Colour(x, y);
  }
  return image;
}

// A clipboard picture in the palette of the picture it goes into.
TIndexedRaster FromImage(const QImage& image, const TIndexedRaster& like) {
  TIndexedRaster raster(image.width(), image.height(), like.BitsPerPixel());
  raster.SetPalette(like.Palette());
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int32_t y = 0; y < raster.Height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int32_t x = 0; x < raster.Width(); ++x) raster.SetIndex(x, y, raster.NearestIndex(line[x] & 0xFFFFFF));
  }
  return raster;
}

QColor Colour(TRgb c) { return QColor::fromRgb(0xFF000000 | c); }

// The untranslated caption and hint ride on the action, so that a language
// change translates them again.
void Keep(QAction* action, const char* caption, const char* hint = "") {
  if (*caption) action->setProperty(kCaptionKey, caption), action->setText(Tr(caption));
  if (*hint) action->setProperty(kHintKey, hint), action->setStatusTip(Tr(hint)), action->setToolTip(Tr(hint));
}
void KeepHint(QWidget* widget, const char* hint) {
  widget->setProperty(kHintKey, hint);
  widget->setToolTip(Tr(hint));
}

// Picture properties ("Properties"): depth and size; false for Cancel.
bool ShowPictureProperties(TUserDialogs& dialogs, int32_t& width, int32_t& height, int32_t& bits, bool newPicture) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(Translate("Properties")));
  auto* form = new QFormLayout(&dialog);
  auto* depth = new QComboBox(&dialog);
  for (const char* item : {"Black and White", "16 Colors (4 bit)", "256 Colors (8 bit)"})
    depth->addItem(QString::fromStdString(Translate(item)));
  depth->setCurrentIndex(bits == 1 ? 0 : bits == 4 ? 1 : 2);
  auto* w = new QSpinBox(&dialog);
  auto* h = new QSpinBox(&dialog);
  w->setRange(1, kMaxBitmapSide), h->setRange(1, kMaxBitmapSide);
  w->setValue(width), h->setValue(height);
  form->addRow(QString::fromStdString(Translate("Color Quality")), depth);
  form->addRow(QString::fromStdString(Translate("Width:")), w);
  form->addRow(QString::fromStdString(Translate("Height:")), h);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const int32_t chosen = depth->currentIndex() == 0 ? 1 : depth->currentIndex() == 1 ? 4 : 8;
    std::string question;
    if (!newPicture && chosen < bits) question += Translate("Applying less picture colority is irreversible.") + "\r\n";
    if (!newPicture && (w->value() < width || h->value() < height))
      question += Translate("Decreasing picture size results in part of the picture loss.") + "\r\n";
    if (!question.empty() && !dialogs.AskYesNo(question + Translate("Do you really want apply changes?"))) return;
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return false;
  width = w->value(), height = h->value();
  bits = depth->currentIndex() == 0 ? 1 : depth->currentIndex() == 1 ? 4 : 8;
  return true;
}

// A colour box: a press gives its colour to the pen (left) or the brush.
class TColourBox : public QWidget {
 public:
  TColourBox(QWidget* parent, std::function<TRgb()> colour, std::function<void(TRgb, bool)> pick)
      : QWidget(parent), colour_(std::move(colour)), pick_(std::move(pick)) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.fillRect(rect().adjusted(2, 2, -2, -2), Colour(colour_()));
  }
  void mousePressEvent(QMouseEvent* e) override { pick_(colour_(), e->button() == Qt::LeftButton); }

 private:
  std::function<TRgb()> colour_;
  std::function<void(TRgb, bool)> pick_;
};

// The palette strip: adjacent stripes of the sorted palette colours.
class TPaletteStrip : public QWidget {
 public:
  TPaletteStrip(QWidget* parent, const TBitmapEditModel& model, std::function<void(TRgb, bool)> pick)
      : QWidget(parent), model_(model), pick_(std::move(pick)) {
    setMinimumSize(64, 22);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const std::vector<TRgb> strip = model_.PaletteStrip();
    if (strip.empty()) return;
    QPainter p(this);
    const int32_t stripe = std::max(1, width() / int32_t(strip.size()));
    for (size_t i = 0; i < strip.size(); ++i)
      p.fillRect(int32_t(i) * stripe, 2, stripe, height() - 6, Colour(strip[i]));
  }
  void mousePressEvent(QMouseEvent* e) override { Pick(e->position().toPoint(), e->button() == Qt::LeftButton); }
  void mouseMoveEvent(QMouseEvent* e) override {
    const std::vector<TRgb> strip = model_.PaletteStrip();
    const int32_t at = StripeAt(e->position().toPoint(), strip);
    if (at < 0) return;
    const TRgb c = strip[size_t(at)];
    setToolTip(QString("(%1, %2, %3)").arg(c >> 16).arg((c >> 8) & 0xFF).arg(c & 0xFF));
    if (e->buttons() != Qt::NoButton) pick_(c, e->buttons() & Qt::LeftButton);
  }

 private:
  int32_t StripeAt(QPoint at, const std::vector<TRgb>& strip) const {
    if (strip.empty() || at.y() <= 2 || at.y() >= height() - 4) return -1;
    const int32_t stripe = width() / int32_t(strip.size());
    const int32_t i = stripe == 0 ? at.x() : at.x() / stripe;
    return i >= 0 && i < int32_t(strip.size()) ? i : -1;
  }
  void Pick(QPoint at, bool left) {
    const std::vector<TRgb> strip = model_.PaletteStrip();
    const int32_t i = StripeAt(at, strip);
    if (i >= 0) pick_(strip[size_t(i)], left);
  }
  const TBitmapEditModel& model_;
  std::function<void(TRgb, bool)> pick_;
};

// The picture of the about box, drawn: a palette of the sixteen colours.
QPixmap AboutPicture() {
  QPixmap picture(64, 64);
  picture.fill(Qt::white);
  QPainter p(&picture);
  const std::vector<TRgb> colours = TIndexedRaster::StandardPalette(4);
  for (size_t i = 0; i < colours.size() && i < 16; ++i)
    p.fillRect(int(i % 4) * 16 + 1, int(i / 4) * 16 + 1, 14, 14, Colour(colours[i]));
  return picture;
}

// Escape presses OK.
class TAboutDlg : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override { accept(); }
};

// The mark on the picture's bottom-right corner in the small view.
class TCornerMark : public QWidget {
 public:
  explicit TCornerMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(7, 7);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::SizeFDiagCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
  }
};

}  // namespace

// What the store keeps of the editor: its Scale and the small view's width.
class TMFormSettings : public TComponent {
  VQ_OBJECT(TMFormSettings, TComponent)

 public:
  explicit TMFormSettings(TComponent* owner = nullptr) : TComponent(owner) {}
  TMForm* Form = nullptr;
  std::int32_t GetScale() const { return Form->Model().Scale(); }
  void SetScale(std::int32_t v) {
    Form->Model().SetScale(v);
    Form->Changed();
  }
  std::int32_t GetSmallWidth() const { return Form->SmallWidth(); }
  void SetSmallWidth(std::int32_t v) { Form->SetSmallWidth(v); }
};

VQ_BEGIN_CLASS(TMFormSettings)
VQ_PROP(Scale, &Self::GetScale, &Self::SetScale);
VQ_PROP(SmallWidth, &Self::GetSmallWidth, &Self::SetSmallWidth);
VQ_END_CLASS

void ShowAboutVAdavo() {
  TAboutDlg dialog(QApplication::activeWindow());
  dialog.setWindowTitle(Tr("About V - Adavo"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* picture = new QLabel(&dialog);
  picture->setObjectName("imgAbout");
  picture->setPixmap(AboutPicture());
  picture->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(
      Tr("V-Adavo is the station's own paint program for the pictures of cash-station screens, buttons and layouts."),
      &dialog);
  text->setObjectName("lblAbout");
  text->setWordWrap(true);
  auto* ok = new QPushButton(Tr("OK"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(picture);
  layout->addWidget(text);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  dialog.exec();
}

// Picture scale ("Picture Scale"), 1 to 20; 0 for Cancel.
int32_t ShowPictureScale(int32_t scale) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(Translate("Picture Scale")));
  auto* form = new QFormLayout(&dialog);
  auto* value = new QSpinBox(&dialog);
  value->setRange(1, 20);
  value->setValue(scale);
  form->addRow(QString::fromStdString(Translate("Other:")), value);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted ? value->value() : 0;
}

// Print options ("Print Options"): scale 1, 2, 5 or 10 and the margins.
TPrintOptions ShowPrintOptions() {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(Translate("Print Options")));
  auto* form = new QFormLayout(&dialog);
  auto* scale = new QComboBox(&dialog);
  for (const char* item : {"100%", "200%", "500%", "1000%"}) scale->addItem(item);
  auto* left = new QSpinBox(&dialog);
  auto* top = new QSpinBox(&dialog);
  left->setRange(0, 100), top->setRange(0, 100);
  left->setSuffix(" mm"), top->setSuffix(" mm");
  form->addRow(QString::fromStdString(Translate("Scale")), scale);
  form->addRow(QString::fromStdString(Translate("Left margin")), left);
  form->addRow(QString::fromStdString(Translate("Top margin")), top);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return {};
  const int32_t scales[] = {1, 2, 5, 10};
  return {scales[scale->currentIndex()], left->value(), top->value()};
}

// One view of the picture: 1:1 (small) or at the model's scale (large).
class TBitmapViewWidget : public QWidget {
 public:
  TBitmapViewWidget(TMForm* form, bool magnified) : QWidget(form), form_(form), magnified_(magnified) {
    setMouseTracking(true);
  }
  int32_t Scale() const { return magnified_ ? form_->model_.Scale() : 1; }
  void Fit() {
    const TIndexedRaster& shown = form_->model_.Shown();
    setFixedSize(shown.Width() * Scale(), shown.Height() * Scale());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TBitmapEditModel& model = form_->model_;
    QPainter p(this);
    const int32_t s = Scale();
    const TIndexedRaster& shown = model.Shown();
    // 1:1 (times the scale) at the top-left: a view dragged larger shows the new area empty.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.drawImage(QRect(0, 0, shown.Width() * s, shown.Height() * s), ToImage(shown));
    if (magnified_ && model.GridDrawn()) {
      const QColor background = palette().color(QPalette::Window);
      for (int32_t x = s - 1; x < width(); x += s) p.fillRect(x, 0, 1, height(), background);
      for (int32_t y = s - 1; y < height(); y += s) p.fillRect(0, y, width(), 1, background);
    }
    if (model.SelectionExists()) {
      const QRect r = model.SelectionRect();
      QRect frame(r.left() * s, r.top() * s, r.width() * s, r.height() * s);
      frame.adjust(0, 0, -1, -1);
      p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      p.setPen(QPen(Qt::black, 0, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(frame);
    }
    // While an edge of the small view is dragged, both views show a dotted frame.
    if (model.DragEdge() != 0) {
      p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      p.setPen(QPen(Qt::black, 0, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }
  void enterEvent(QEnterEvent*) override { form_->overView_ = true; }
  void leaveEvent(QEvent*) override { form_->overView_ = false; }
  QPoint PicturePoint(QMouseEvent* e) const {
    const QPoint at = e->position().toPoint();
    return {at.x() / Scale(), at.y() / Scale()};
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only the magnified view offers the selection's corners.
    const int32_t corner =
        magnified_ ? form_->model_.SelectionCorner(e->position().toPoint(), form_->model_.Scale()) : 0;
    form_->ViewPress(PicturePoint(e), e->button(), corner);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    form_->ViewMove(PicturePoint(e), e->modifiers() & Qt::ShiftModifier, true);
    const int32_t corner =
        magnified_ ? form_->model_.SelectionCorner(e->position().toPoint(), form_->model_.Scale()) : 0;
    form_->UpdateCursors(this, magnified_, PicturePoint(e), corner);
  }
  void mouseReleaseEvent(QMouseEvent* e) override { form_->ViewRelease(e->button()); }

 private:
  TMForm* form_;
  bool magnified_;
};

TMForm::TMForm(QWidget* parent) : TMForm(ProgramDialogs(), ProgramRandom(), parent) {}

TMForm::TMForm(TUserDialogs& dialogs, TRandomSource& random, QWidget* parent)
    : QMainWindow(parent), model_(dialogs, random) {
  BuildActions();
  BuildPanels();
  BuildStore();
  coordTimer_ = new QTimer(this);
  coordTimer_->setInterval(1000);
  connect(coordTimer_, &QTimer::timeout, this, &TMForm::CoordTick);
  coordTimer_->start();
  drawTimer_ = new QTimer(this);
  drawTimer_->setInterval(5000);
  drawTimer_->setSingleShot(true);
  connect(drawTimer_, &QTimer::timeout, this, &TMForm::DrawTick);
  for (QWidget* view : {small_, large_}) view->setCursor(ToolCursor(model_.Tool()));
  Changed();
}

TMForm::~TMForm() {
  if (store_->Active()) store_->Store();
  // The component owns the store and the settings.
  delete storeComponent_;
}

void TMForm::BuildStore() {
  storeComponent_ = new TvqFormComponent(nullptr, this);
  storeComponent_->SetName("MForm");
  auto* settings = new TMFormSettings(storeComponent_);
  settings->SetName("Settings");
  settings->Form = this;
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName("./user.ini");
  store_->NamePrefix = "TMForm";
  store_->UseFormName = false;
  store_->Options = TvqStorageOptions{};
  store_->AddEntry(settings, {"Scale", "SmallWidth"});
}

void TMForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The kept Scale and width, once the window has its size.
  if (!store_->Active()) store_->SetActive(true);
  Changed();
}

int32_t TMForm::SmallWidth() const { return splitter_->sizes().value(0); }

void TMForm::SetSmallWidth(int32_t width) {
  if (width <= 0) return;
  QList<int> sizes = splitter_->sizes();
  int total = 0;
  for (int size : sizes) total += size;
  // Before the first layout the splitter has no sizes: the window's width serves.
  if (total <= 0) total = splitter_->width() > 0 ? splitter_->width() : this->width();
  splitter_->setSizes({width, std::max(1, total - width)});
}

void TMForm::BuildActions() {
  struct TActionRow {
    const char *Name, *Caption, *Hint, *Shortcut;
  };
  const TActionRow rows[] = {
      {"New", "New", "Create new picture", "Ctrl+N"},
      {"Open", "Open...", "Load picture from disc", "Ctrl+O"},
      {"Save", "Save", "Save picture to disc", "Ctrl+S"},
      {"SaveAs", "Save As...", "", "Ctrl+Shift+S"},
      {"Print", "Print...", "Print picture", "Ctrl+P"},
      {"Props", "Properties", "View / Edit picture properties", "Ctrl+I"},
      {"Undo", "Undo", "Undo last action", "Ctrl+Z"},
      {"Redo", "Redo", "Redo last action undone", "Ctrl+Shift+Z"},
      {"Cut", "Cut", "Move selection to clipboard", "Ctrl+X"},
      {"Copy", "Copy", "Copy selection to clipboard", "Ctrl+C"},
      {"Paste", "Paste", "Paste image from clipboard to picture", "Ctrl+V"},
      {"PasteFrom", "Paste Image...", "Paste image from clipboard to picture", ""},
      {"SelectAll", "Select All", "", "Ctrl+A"},
      {"Grid", "Grid", "", "Ctrl+G"},
      {"Mag2", "Ordinary 200 %", "Set magnification to 200 %", "Ctrl+2"},
      {"Mag4", "Average 400 %", "Set magnification to 400 %", "Ctrl+4"},
      {"Mag8", "Large 800 %", "Set magnification to 800 %", "Ctrl+8"},
      {"MagX", "Other...", "Chose other magnification", "Ctrl+W"},
      {"About", "About...", "", ""},
  };
  for (const auto& row : rows) {
    auto* action = new QAction(this);
    action->setObjectName(row.Name);
    Keep(action, row.Caption, row.Hint);
    if (*row.Shortcut) action->setShortcut(QKeySequence(row.Shortcut));
    actions_[row.Name] = action;
  }
  Action("Grid")->setCheckable(true);
  auto* mags = new QActionGroup(this);
  for (const char* name : {"Mag2", "Mag4", "Mag8", "MagX"}) mags->addAction(Action(name))->setCheckable(true);
  Action("PasteFrom")->setVisible(false);

  connect(Action("New"), &QAction::triggered, this, [this] {
    int32_t w = model_.Picture().Width(), h = model_.Picture().Height(), bits = model_.Picture().BitsPerPixel();
    if (!model_.AskToSave() || !ShowPictureProperties(model_.Dialogs(), w, h, bits, true)) return;
    model_.SetModified(false);
    model_.New(w, h, bits);
    Changed();
  });
  connect(Action("Open"), &QAction::triggered, this, [this] {
    if (!model_.AskToSave()) return;
    const std::string name = model_.Dialogs().ChooseFile({.Save = false,
                                                          .Caption = Translate("Open picture"),
                                                          .Filter = "Bitmap files (*.bmp)|*.bmp|All files (*.*)|*.*",
                                                          .DefaultExt = "bmp",
                                                          .Start = {}});
    if (!name.empty()) OpenFile(name);
  });
  connect(Action("Save"), &QAction::triggered, this, [this] { model_.Save(), Changed(); });
  connect(Action("SaveAs"), &QAction::triggered, this, [this] { model_.SaveAs(), Changed(); });
  connect(Action("Print"), &QAction::triggered, this, [this] { Print(); });
  connect(Action("Props"), &QAction::triggered, this, [this] {
    model_.EndOperation();
    TIndexedRaster picture = model_.Picture();
    int32_t w = picture.Width(), h = picture.Height(), bits = picture.BitsPerPixel();
    if (!ShowPictureProperties(model_.Dialogs(), w, h, bits, false)) return;
    model_.TakeSnapshot();
    picture.Resize(w, h, picture.NearestIndex(0xFFFFFF));
    picture.SetBitsPerPixel(bits);
    model_.SetPicture(picture);
    Changed();
  });
  connect(Action("Undo"), &QAction::triggered, this, [this] { model_.Undo(), Changed(); });
  connect(Action("Redo"), &QAction::triggered, this, [this] { model_.Redo(), Changed(); });
  connect(Action("Copy"), &QAction::triggered, this,
          [this] { QApplication::clipboard()->setImage(ToImage(model_.Floating())); });
  connect(Action("Cut"), &QAction::triggered, this, [this] {
    QApplication::clipboard()->setImage(ToImage(model_.Floating()));
    model_.Cut();
    Changed();
  });
  connect(Action("Paste"), &QAction::triggered, this, [this] {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return;
    model_.Paste(FromImage(image, model_.Picture()));
    Changed();
  });
  connect(Action("PasteFrom"), &QAction::triggered, this, [this] {
    TIndexedRaster piece;
    if (!pastePicture_ || !pastePicture_(piece)) return;
    model_.Paste(piece);
    Changed();
  });
  connect(Action("SelectAll"), &QAction::triggered, this, [this] { model_.SelectAll(), Changed(); });
  connect(Action("Grid"), &QAction::toggled, this, [this](bool on) { model_.SetGrid(on), Changed(); });
  for (auto [name, scale] : {std::pair{"Mag2", 2}, std::pair{"Mag4", 4}, std::pair{"Mag8", 8}})
    connect(Action(name), &QAction::triggered, this, [this, scale = scale] { model_.SetScale(scale), Changed(); });
  connect(Action("MagX"), &QAction::triggered, this, [this] { ChooseMagnification(); });
  connect(Action("About"), &QAction::triggered, this, [this] { model_.Dialogs().RunModal(&ShowAboutVAdavo); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Changed(); });

  const auto menu = [](QMenu* parent, QMenuBar* bar, const char* caption) {
    QMenu* m = parent != nullptr ? parent->addMenu(Tr(caption)) : bar->addMenu(Tr(caption));
    m->menuAction()->setProperty(kCaptionKey, caption);
    return m;
  };
  QMenu* file = menu(nullptr, menuBar(), "File");
  for (const char* name : {"New", "Open", "Save", "SaveAs"}) file->addAction(Action(name));
  file->addSeparator();
  file->addAction(Action("Print"));
  file->addSeparator();
  exit_ = file->addAction(Tr("Exit"), QKeySequence("Alt+F4"), this, &QWidget::close);
  exit_->setProperty(kCaptionKey, "Exit");
  QMenu* edit = menu(nullptr, menuBar(), "Edit");
  edit->addAction(Action("Undo"));
  edit->addAction(Action("Redo"));
  edit->addSeparator();
  for (const char* name : {"Cut", "Copy", "Paste", "PasteFrom", "SelectAll"}) edit->addAction(Action(name));
  QMenu* view = menu(nullptr, menuBar(), "View");
  view->addAction(Action("Grid"));
  view->addSeparator();
  QMenu* scale = menu(view, nullptr, "Scale");
  for (const char* name : {"Mag2", "Mag4", "Mag8", "MagX"}) scale->addAction(Action(name));
  language_ = menu(view, nullptr, "Language");
  FillLanguages();
  menu(nullptr, menuBar(), "Picture")->addAction(Action("Props"));
  menu(nullptr, menuBar(), "Help")->addAction(Action("About"));

  QToolBar* main = addToolBar("MainTools");
  for (const char* name : {"New", "Open", "Save", "Print", "Undo", "Redo", "Grid", "Mag2", "Mag4", "Mag8", "MagX"})
    main->addAction(Action(name));
}

void TMForm::BuildPanels() {
  // The drawing tools and their option bars.
  QToolBar* tools = new QToolBar("DrawTools", this);
  tools->setOrientation(Qt::Vertical);
  addToolBar(Qt::LeftToolBarArea, tools);
  auto* toolGroup = new QActionGroup(this);
  // The buttons; Rectangle and Circle stand for the tool chosen on their sub
  // tool bar, which a press held on them pops up.
  const std::pair<TBitmapTool, const char*> toolNames[] = {
      {TBitmapTool::Pencil, "Pencil"},       {TBitmapTool::Eraser, "Eraser"},  {TBitmapTool::Flood, "Flood"},
      {TBitmapTool::Spray, "Spray"},         {TBitmapTool::Brush, "Brush"},    {TBitmapTool::Text, "Text"},
      {TBitmapTool::Dropper, "Dropper"},     {TBitmapTool::Line, "Line"},      {TBitmapTool::Curve, "Curve"},
      {TBitmapTool::Rectangle, "Rectangle"}, {TBitmapTool::Ellipse, "Circle"}, {TBitmapTool::Select, "Select"},
  };
  const std::map<std::string, std::vector<std::pair<TBitmapTool, const char*>>> subTools = {
      {"Rectangle", {{TBitmapTool::Rectangle, "tbRect"}, {TBitmapTool::RoundRect, "tbRoundRect"}}},
      {"Circle",
       {{TBitmapTool::Ellipse, "tbEllipse"},
        {TBitmapTool::Arc, "tbArc"},
        {TBitmapTool::Pie, "tbPie"},
        {TBitmapTool::Chord, "tbChord"}}},
  };
  for (auto [firstTool, caption] : toolNames) {
    QAction* action = tools->addAction(caption);
    action->setCheckable(true);
    action->setChecked(firstTool == TBitmapTool::Pencil);
    Keep(action, "", BitmapToolInfo(firstTool).Hint);
    action->setData(int(firstTool));
    toolGroup->addAction(action);
    actions_[std::string("Tool") + caption] = action;
    connect(action, &QAction::triggered, this, [this, action] { ChooseTool(TBitmapTool(action->data().toInt())); });
    const auto sub = subTools.find(caption);
    if (sub == subTools.end()) continue;
    auto* menu = new QMenu(this);
    auto* subGroup = new QActionGroup(menu);
    for (auto [tool, name] : sub->second) {
      QAction* choice = menu->addAction(QString());
      Keep(choice, BitmapToolInfo(tool).Hint);
      choice->setObjectName(name);
      choice->setCheckable(true);
      choice->setChecked(tool == firstTool);
      subGroup->addAction(choice);
      actions_[name] = choice;
      // The parent button takes the sub tool and its hint, and is chosen.
      connect(choice, &QAction::triggered, this, [this, action, tool = tool] {
        action->setData(int(tool));
        Keep(action, "", BitmapToolInfo(tool).Hint);
        action->setChecked(true);
        ChooseTool(tool);
      });
    }
    action->setMenu(menu);
    if (auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(action)))
      button->setPopupMode(QToolButton::DelayedPopup);
  }
  text_ = new TfmText(this);
  text_->OnTextChange = [this] {
    model_.SetText(text_->Lines(), text_->Font(), text_->Align());
    Changed();
  };
  // The option bars: grouped buttons, the first of each down at start; the
  // pen mode always shows, the fill, spray and width bars with the tools that use them.
  struct TOption {
    const char* Name;
    const char* Caption;
    const char* Hint;
    std::function<void()> Choose;
  };
  const auto bar = [this](const char* name, std::vector<TOption> options) {
    auto* tools = new QToolBar(name, this);
    tools->setObjectName(name);
    tools->setOrientation(Qt::Vertical);
    addToolBar(Qt::LeftToolBarArea, tools);
    auto* group = new QActionGroup(tools);
    for (size_t i = 0; i < options.size(); ++i) {
      QAction* a = tools->addAction(options[i].Caption);
      a->setObjectName(options[i].Name);
      Keep(a, "", options[i].Hint);
      a->setCheckable(true);
      a->setChecked(i == 0);
      group->addAction(a);
      actions_[options[i].Name] = a;
      connect(a, &QAction::triggered, this, options[i].Choose);
    }
    return tools;
  };
  const auto mode = [this](TPenMode m) { return [this, m] { model_.SetPenMode(m); }; };
  bar("OverTools",
      {{"OverCopy", "Copy", "Copy mode - draw with chosen color", mode(TPenMode::Copy)},
       {"OverNot", "Not", "Not mode - draw with inverse of chosen color", mode(TPenMode::Not)},
       {"OverXor", "Xor", "Xor mode - draw with combination of chosen and background color", mode(TPenMode::Xor)}});
  const auto fill = [this](TFillStyle f) { return [this, f] { model_.SetFill(f); }; };
  fillBar_ = bar("FillTools",
                 {{"FillClear", "Clear", "No fill", fill(TFillStyle::Clear)},
                  {"FillHorz", "Horz", "Horizontal lines fill", fill(TFillStyle::Horizontal)},
                  {"FillVert", "Vert", "Vertical lines fill", fill(TFillStyle::Vertical)},
                  {"FillCrossHV", "Cross", "Crossing vertical and horizontal lines fill", fill(TFillStyle::CrossHV)},
                  {"FillSolid", "Solid", "Solid fill", fill(TFillStyle::Solid)},
                  {"FillDiagBT", "Diag /", "Rising diagonal lines fill", fill(TFillStyle::DiagBT)},
                  {"FillDiagTB", "Diag \\", "Falling diagonal lines fill", fill(TFillStyle::DiagTB)},
                  {"FillCrossDiag", "Diag X", "Crossing diagonal lines fill", fill(TFillStyle::CrossDiag)}});
  const auto spray = [this](int32_t size) { return [this, size] { model_.SetSpraySize(size); }; };
  sprayBar_ = bar("SprayTools", {{"Spray1", "Soft", "Soft Spray saturation", spray(6)},
                                 {"Spray2", "Moderate", "Moderate Spray saturation", spray(10)},
                                 {"Spray3", "Intensive", "Intensive Spray saturation", spray(14)}});
  const auto width = [this](int32_t w) { return [this, w] { model_.SetWidth(w); }; };
  widthBar_ = bar("WidthTools", {{"Width1", "1", "Width - 1 pixel ", width(1)},
                                 {"Width2", "2", "Width - 2 pixels", width(2)},
                                 {"Width3", "3", "Width - 3 pixels", width(3)},
                                 {"Width4", "4", "Width - 4 pixels", width(4)},
                                 {"Width5", "5", "Width - 5 pixels", width(5)},
                                 {"Width6", "6", "Width - 6 pixels", width(6)}});
  ShowOptionBars();

  // The two views side by side.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(central);
  smallBox_ = new QScrollArea(splitter_);
  smallBox_->setObjectName("sbSmall");
  auto* largeScroll = new QScrollArea(splitter_);
  largeScroll->setObjectName("sbLarge");
  small_ = new TBitmapViewWidget(this, false);
  small_->setObjectName("pbSmall");
  large_ = new TBitmapViewWidget(this, true);
  large_->setObjectName("pbLarge");
  smallBox_->setWidget(small_);
  smallBox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  largeScroll->setWidget(large_);
  splitter_->setStretchFactor(1, 4);
  layout->addWidget(splitter_, 1);
  // The edges of the small view are dragged on its scroll box, outside the picture.
  smallBox_->viewport()->setMouseTracking(true);
  smallBox_->viewport()->installEventFilter(this);
  cornerMark_ = new TCornerMark(smallBox_->viewport());
  for (QScrollBar* bar : {smallBox_->horizontalScrollBar(), smallBox_->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { PlaceCornerMark(); });

  // The colour panel.
  auto* colours = new QWidget(central);
  auto* row = new QHBoxLayout(colours);
  const auto pick = [this](TRgb c, bool left) {
    left ? model_.SetPen(c) : model_.SetBrush(c);
    penBox_->update(), brushBox_->update();
  };
  penBox_ = new TColourBox(
      colours, [this] { return model_.Pen(); }, pick);
  brushBox_ = new TColourBox(
      colours, [this] { return model_.Brush(); }, pick);
  KeepHint(penBox_, "Forecolor (Pen)");
  KeepHint(brushBox_, "Backcolor (Brush)");
  row->addWidget(penBox_);
  row->addWidget(brushBox_);
  // The colour groups, shown by the picture's depth (Changed).
  const auto group = [&](const char* name, std::initializer_list<TRgb> boxes) {
    auto* g = new QWidget(colours);
    g->setObjectName(name);
    auto* line = new QHBoxLayout(g);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(1);
    for (TRgb c : boxes)
      line->addWidget(new TColourBox(
          g, [c] { return c; }, pick));
    row->addWidget(g);
    return g;
  };
  colors2_ = group("Colors2", {0x000000, 0xFFFFFF});
  colors16_ = group("Colors16", {0x808080, 0x00FFFF, 0x008080, 0x800080, 0xFF00FF, 0x0000FF, 0x000080, 0x808000,
                                 0xFFFF00, 0x00FF00, 0x008000, 0x800000, 0xFF0000, 0xC0C0C0});
  colorTr_ = group("ColorTr", {kTransparentColour});
  KeepHint(colorTr_->findChild<QWidget*>(), "Transparent color");
  strip_ = new TPaletteStrip(colours, model_, pick);
  strip_->setObjectName("Colors256");
  row->addWidget(strip_, 1);
  modalPanel_ = new QWidget(colours);
  auto* modalRow = new QHBoxLayout(modalPanel_);
  auto* ok = new QPushButton(Tr("OK"), modalPanel_);
  auto* cancel = new QPushButton(Tr("Cancel"), modalPanel_);
  ok->setObjectName("OKBtn");
  cancel->setObjectName("CancelBtn");
  ok->setProperty(kCaptionKey, "OK");
  cancel->setProperty(kCaptionKey, "Cancel");
  KeepHint(ok, "Update picture and exit");
  KeepHint(cancel, "Exit without picture update");
  ok->setDefault(true);
  modalRow->addWidget(ok);
  modalRow->addWidget(cancel);
  connect(ok, &QPushButton::clicked, this, [this] { model_.EndOperation(), result_ = mrOk, close(); });
  connect(cancel, &QPushButton::clicked, this, [this] { result_ = mrCancel, close(); });
  modalPanel_->hide();
  row->addWidget(modalPanel_);
  layout->addWidget(colours);
  setCentralWidget(central);

  statusPoint_ = new QLabel("[---, ---]", this);
  statusPoints_ = new QLabel("(---, ---, ---, ---)", this);
  statusPoint_->setMinimumWidth(150), statusPoints_->setMinimumWidth(250);
  statusBar()->addWidget(statusPoint_);
  statusBar()->addWidget(statusPoints_);
  resize(720, 480);
}

void TMForm::Changed() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  static_cast<TBitmapViewWidget*>(small_)->Fit();
  static_cast<TBitmapViewWidget*>(large_)->Fit();
  Action("Save")->setEnabled(model_.Modified());
  Action("Undo")->setEnabled(model_.CanUndo());
  Action("Redo")->setEnabled(model_.CanRedo());
  Action("Cut")->setEnabled(model_.SelectionExists());
  Action("Copy")->setEnabled(model_.SelectionExists());
  Action("Paste")->setEnabled(QApplication::clipboard()->mimeData() &&
                              QApplication::clipboard()->mimeData()->hasImage());
  Action("Grid")->setChecked(model_.Grid());
  const int32_t s = model_.Scale();
  Action(s == 2 ? "Mag2" : s == 4 ? "Mag4" : s == 8 ? "Mag8" : "MagX")->setChecked(true);
  const int32_t bits = model_.Picture().BitsPerPixel();
  colors16_->setVisible(bits > 1);
  colorTr_->setVisible(bits > 1);
  strip_->setVisible(bits == 8);
  statusPoints_->setText(PointsStatusText());
  penBox_->update(), brushBox_->update(), strip_->update();
  PlaceCornerMark();
}

QString TMForm::PointStatusText() const { return QString::fromStdString(model_.PointStatus(overView_)); }

QString TMForm::PointsStatusText() const { return QString::fromStdString(model_.PointsStatus()); }

void TMForm::CoordTick() { statusPoint_->setText(PointStatusText()); }

void TMForm::DrawTick() { statusPoints_->setText(PointsStatusText()); }

void TMForm::PlaceCornerMark() {
  if (cornerMark_ == nullptr) return;
  cornerMark_->move(small_->width() - smallBox_->horizontalScrollBar()->value(),
                    small_->height() - smallBox_->verticalScrollBar()->value());
  cornerMark_->raise();
}

void TMForm::FillLanguages() {
  language_->clear();
  auto* group = new QActionGroup(language_);
  TDictList& dictionaries = DictList();
  for (int i = 0; i < dictionaries.GetDictCount(); ++i) {
    QAction* item = language_->addAction(
        QString::fromStdString(dictionaries.GetDictLangName(i) + " (" + dictionaries.GetDictExt(i) + ")"));
    item->setObjectName(QString("aLanguage%1").arg(i));
    item->setData(i);
    item->setCheckable(true);
    item->setChecked(i == dictionaries.GetActiveDictIndex());
    group->addAction(item);
    // Every open window, this one too, takes the language's texts.
    connect(item, &QAction::triggered, this, [i] { ChangeInterfaceLanguage(i); });
  }
}

void TMForm::Retranslate() {
  for (QAction* action : findChildren<QAction*>()) {
    const QByteArray caption = action->property(kCaptionKey).toByteArray();
    const QByteArray hint = action->property(kHintKey).toByteArray();
    if (!caption.isEmpty()) action->setText(Tr(caption.constData()));
    if (!hint.isEmpty()) action->setStatusTip(Tr(hint.constData())), action->setToolTip(Tr(hint.constData()));
  }
  for (QWidget* widget : findChildren<QWidget*>()) {
    const QByteArray caption = widget->property(kCaptionKey).toByteArray();
    const QByteArray hint = widget->property(kHintKey).toByteArray();
    if (auto* button = qobject_cast<QPushButton*>(widget); button && !caption.isEmpty())
      button->setText(Tr(caption.constData()));
    if (!hint.isEmpty()) widget->setToolTip(Tr(hint.constData()));
  }
  for (QAction* item : language_->actions()) item->setChecked(item->data().toInt() == DictList().GetActiveDictIndex());
  Changed();
}

bool TMForm::event(QEvent* event) {
  if (event->type() == kLanguageChangedEvent) {
    Retranslate();
    return true;
  }
  return QMainWindow::event(event);
}

bool TMForm::eventFilter(QObject* watched, QEvent* event) {
  if (smallBox_ != nullptr && watched == smallBox_->viewport() && SmallBoxMouse(event)) return true;
  return QMainWindow::eventFilter(watched, event);
}

bool TMForm::SmallBoxMouse(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint content = mouse->position().toPoint() +
                         QPoint(smallBox_->horizontalScrollBar()->value(), smallBox_->verticalScrollBar()->value());
  QWidget* box = smallBox_->viewport();
  if (type == QEvent::MouseButtonPress) {
    if (!model_.StartEdgeDrag(content, small_->size())) return false;
    small_->update(), large_->update();
    return true;
  }
  if (type == QEvent::MouseButtonRelease) {
    if (model_.DragEdge() == 0) return false;
    model_.EndEdgeDrag();
    box->unsetCursor();
    Changed();
    return true;
  }
  if (model_.DragEdge() != 0) {
    // The view follows the mouse; the picture takes the size on release.
    small_->setFixedSize(model_.EdgeDragTo(content));
    setWindowTitle(QString::fromStdString(model_.Caption()));
    PlaceCornerMark();
    small_->update(), large_->update();
    return true;
  }
  if (mouse->buttons() == Qt::NoButton) {
    switch (TBitmapEditModel::EdgeAt(content, small_->size())) {
      case 1:
        box->setCursor(Qt::SizeHorCursor);
        break;
      case 2:
        box->setCursor(Qt::SizeVerCursor);
        break;
      case 3:
        box->setCursor(Qt::SizeFDiagCursor);
        break;
      default:
        box->unsetCursor();
    }
  }
  return false;
}

QCursor TMForm::ToolCursor(TBitmapTool tool) {
  // Drawn once per tool: a cross on the hot spot and the tool's mark beside it.
  static std::map<int, QCursor> cursors;
  const int code = int(tool);
  if (const auto it = cursors.find(code); it != cursors.end()) return it->second;
  static constexpr const char* kMarks[] = {"",   "Pn", "Er", "Fl", "Sp", "Br", "Tx", "Dr", "Ln",
                                           "Cv", "Rc", "RR", "El", "Ar", "Pi", "Ch", "Se"};
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    for (const auto& [colour, width] : {std::pair{Qt::white, 3}, std::pair{Qt::black, 1}}) {
      p.setPen(QPen(colour, width));
      p.drawLine(7, 0, 7, 14);
      p.drawLine(0, 7, 14, 7);
    }
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    const QRect mark(11, 18, 21, 12);
    p.fillRect(mark, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(mark.adjusted(0, 0, -1, -1));
    p.drawText(mark, Qt::AlignCenter, code >= 0 && code < int(std::size(kMarks)) ? kMarks[code] : "");
  }
  return cursors.emplace(code, QCursor(picture, 7, 7)).first->second;
}

void TMForm::UpdateCursors(QWidget* view, bool magnified, QPoint point, int32_t corner) {
  // While the selection moves or stretches, the cursors stay.
  if (model_.MovingSelection() || model_.Resizing()) return;
  if (model_.SelectionExists() && model_.SelectionRect().contains(point)) {
    if (!magnified || corner == 0)
      view->setCursor(Qt::SizeAllCursor);
    else
      view->setCursor(corner == 1 || corner == 3 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    return;
  }
  view->setCursor(ToolCursor(model_.Tool()));
}

void TMForm::SetPicture(const TIndexedRaster& picture) {
  model_.SetPicture(picture);
  modalPanel_->show();
  exit_->setVisible(false);
  Changed();
}

void TMForm::SetPastePicture(std::function<bool(TIndexedRaster&)> paste) {
  pastePicture_ = std::move(paste);
  Action("PasteFrom")->setVisible(bool(pastePicture_));
}

void TMForm::OpenFile(const std::string& fileName) {
  try {
    model_.Load(fileName);
  } catch (const EInvalidGraphic& e) {
    model_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
  Changed();
}

void TMForm::ChooseMagnification() {
  const int32_t scale = model_.Dialogs().RunModal(&ShowPictureScale, model_.Scale());
  if (scale > 0) model_.SetScale(scale);
  Changed();
}

QRectF PrintRectMillimetres(QSize picture, int32_t scale, int32_t leftMargin, int32_t topMargin) {
  // Margins and pixels are counted in 0.1 mm, as the print options apply them.
  return {leftMargin / 10.0, topMargin / 10.0, picture.width() * scale / 10.0, picture.height() * scale / 10.0};
}

void TMForm::Print() {
  model_.EndOperation();
  const TPrintOptions options = model_.Dialogs().RunModal(&ShowPrintOptions);
  if (options.Scale == 0) return;
  QPrinter printer;
  if (!model_.Dialogs().RunModal(&ShowPrinterDialog, printer)) return;
  PrintPicture(printer, model_.Picture(), options);
}

bool ShowPrinterDialog(QPrinter& printer) {
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

void PrintPicture(QPrinter& printer, const TIndexedRaster& picture, const TPrintOptions& options) {
  printer.setFullPage(true);
  QPainter painter(&printer);
  const double dotsPerMm = printer.resolution() / 25.4;
  const QRectF mm = PrintRectMillimetres({picture.Width(), picture.Height()}, options.Scale, options.Left, options.Top);
  painter.drawImage(QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm),
                    ToImage(picture));
}

void TMForm::ChooseTool(TBitmapTool tool) {
  model_.ChooseTool(tool);
  // The text window shows with the text tool only.
  text_->setVisible(tool == TBitmapTool::Text);
  if (tool == TBitmapTool::Text) text_->Clear();
  ShowOptionBars();
  for (QWidget* view : {small_, large_}) view->setCursor(ToolCursor(tool));
  Changed();
}

void TMForm::ShowOptionBars() {
  const TBitmapToolInfo& info = BitmapToolInfo(model_.Tool());
  if (fillBar_ != nullptr) fillBar_->setVisible(info.FillBar);
  if (widthBar_ != nullptr) widthBar_->setVisible(info.WidthBar);
  if (sprayBar_ != nullptr) sprayBar_->setVisible(info.SprayBar);
}

void TMForm::ViewPress(QPoint point, Qt::MouseButton button, int32_t corner) {
  model_.Press(point, button == Qt::LeftButton, corner);
  if (model_.Tool() == TBitmapTool::Text && model_.TextStarted()) text_->Clear();
  Changed();
}

void TMForm::ViewMove(QPoint point, bool shift, bool over) {
  overView_ = over;
  model_.Move(point, shift);
  statusPoint_->setText(PointStatusText());
  small_->update(), large_->update();
}

void TMForm::ViewRelease(Qt::MouseButton button) {
  model_.Release(button == Qt::LeftButton);
  if (model_.Tool() == TBitmapTool::Text && text_->isVisible()) text_->Memo()->setFocus();
  Changed();
  drawTimer_->start();
}

void TMForm::closeEvent(QCloseEvent* event) {
  if (modalPanel_->isHidden() && !model_.AskToSave()) {
    event->ignore();
    return;
  }
  model_.EndOperation();
  if (store_->Active()) store_->Store();
  event->accept();
}

}  // namespace vq
