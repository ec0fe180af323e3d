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
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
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
#include "ui/dialogs.h"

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

// Picture properties ("Properties"): depth and size; false for Cancel.
bool ShowPictureProperties(int32_t& width, int32_t& height, int32_t& bits, bool newPicture) {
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
    if (!question.empty() && !ProgramDialogs().AskYesNo(question + Translate("Do you really want apply changes?")))
      return;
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

}  // namespace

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
    p.drawImage(rect(), ToImage(model.Shown()));
    const int32_t s = Scale();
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
  }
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
  }
  void mouseReleaseEvent(QMouseEvent* e) override { form_->ViewRelease(e->button()); }

 private:
  TMForm* form_;
  bool magnified_;
};

TMForm::TMForm(QWidget* parent) : QMainWindow(parent) {
  BuildActions();
  BuildPanels();
  Changed();
}

TMForm::~TMForm() = default;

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
  };
  for (const auto& row : rows) {
    auto* action = new QAction(QString::fromStdString(Translate(row.Caption)), this);
    if (*row.Hint) action->setStatusTip(QString::fromStdString(Translate(row.Hint)));
    if (*row.Shortcut) action->setShortcut(QKeySequence(row.Shortcut));
    actions_[row.Name] = action;
  }
  Action("Grid")->setCheckable(true);
  auto* mags = new QActionGroup(this);
  for (const char* name : {"Mag2", "Mag4", "Mag8", "MagX"}) mags->addAction(Action(name))->setCheckable(true);
  Action("PasteFrom")->setVisible(false);

  connect(Action("New"), &QAction::triggered, this, [this] {
    int32_t w = model_.Picture().Width(), h = model_.Picture().Height(), bits = model_.Picture().BitsPerPixel();
    if (!model_.AskToSave() || !ShowPictureProperties(w, h, bits, true)) return;
    model_.SetModified(false);
    model_.New(w, h, bits);
    Changed();
  });
  connect(Action("Open"), &QAction::triggered, this, [this] {
    if (!model_.AskToSave()) return;
    const std::string name = ProgramDialogs().ChooseFile({.Save = false,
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
    if (!ShowPictureProperties(w, h, bits, false)) return;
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
    connect(Action(name), &QAction::triggered, this, [this, scale] { model_.SetScale(scale), Changed(); });
  connect(Action("MagX"), &QAction::triggered, this, [this] { ChooseMagnification(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Changed(); });

  QMenu* file = menuBar()->addMenu(QString::fromStdString(Translate("File")));
  for (const char* name : {"New", "Open", "Save", "SaveAs"}) file->addAction(Action(name));
  file->addSeparator();
  file->addAction(Action("Print"));
  file->addSeparator();
  exit_ = file->addAction(QString::fromStdString(Translate("Exit")), QKeySequence("Alt+F4"), this, &QWidget::close);
  QMenu* edit = menuBar()->addMenu(QString::fromStdString(Translate("Edit")));
  edit->addAction(Action("Undo"));
  edit->addAction(Action("Redo"));
  edit->addSeparator();
  for (const char* name : {"Cut", "Copy", "Paste", "PasteFrom", "SelectAll"}) edit->addAction(Action(name));
  QMenu* view = menuBar()->addMenu(QString::fromStdString(Translate("View")));
  view->addAction(Action("Grid"));
  view->addSeparator();
  QMenu* scale = view->addMenu(QString::fromStdString(Translate("Scale")));
  for (const char* name : {"Mag2", "Mag4", "Mag8", "MagX"}) scale->addAction(Action(name));
  menuBar()->addMenu(QString::fromStdString(Translate("Picture")))->addAction(Action("Props"));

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
    action->setToolTip(QString::fromStdString(Translate(BitmapToolInfo(firstTool).Hint)));
    action->setData(int(firstTool));
    toolGroup->addAction(action);
    actions_[std::string("Tool") + caption] = action;
    connect(action, &QAction::triggered, this, [this, action] { ChooseTool(TBitmapTool(action->data().toInt())); });
    const auto sub = subTools.find(caption);
    if (sub == subTools.end()) continue;
    auto* menu = new QMenu(this);
    auto* subGroup = new QActionGroup(menu);
    for (auto [tool, name] : sub->second) {
      QAction* choice = menu->addAction(QString::fromStdString(Translate(BitmapToolInfo(tool).Hint)));
      choice->setObjectName(name);
      choice->setCheckable(true);
      choice->setChecked(tool == firstTool);
      subGroup->addAction(choice);
      actions_[name] = choice;
      // The parent button takes the sub tool and its hint, and is chosen.
      connect(choice, &QAction::triggered, this, [this, action, tool] {
        action->setData(int(tool));
        action->setToolTip(QString::fromStdString(Translate(BitmapToolInfo(tool).Hint)));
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
  QToolBar* options = new QToolBar("Options", this);
  options->setOrientation(Qt::Vertical);
  addToolBar(Qt::LeftToolBarArea, options);
  auto* mode = new QComboBox(options);
  mode->addItems({"Copy", "Not", "Xor"});
  mode->setToolTip(QString::fromStdString(Translate("Copy mode - draw with chosen color")));
  connect(mode, &QComboBox::currentIndexChanged, this, [this](int i) { model_.SetPenMode(TPenMode(i)); });
  auto* fill = new QComboBox(options);
  for (const char* item :
       {"No fill", "Horizontal lines fill", "Vertical lines fill", "Crossing vertical and horizontal lines fill",
        "Solid fill", "Rising diagonal lines fill", "Falling diagonal lines fill", "Crossing diagonal lines fill"})
    fill->addItem(QString::fromStdString(Translate(item)));
  connect(fill, &QComboBox::currentIndexChanged, this, [this](int i) { model_.SetFill(TFillStyle(i)); });
  auto* width = new QSpinBox(options);
  width->setRange(1, 6);
  width->setToolTip(QString::fromStdString(Translate("Width - 1 pixel ")));
  connect(width, &QSpinBox::valueChanged, this, [this](int w) { model_.SetWidth(w); });
  auto* spray = new QComboBox(options);
  spray->addItems({QString::fromStdString(Translate("Soft Spray saturation")),
                   QString::fromStdString(Translate("Moderate Spray saturation")),
                   QString::fromStdString(Translate("Intensive Spray saturation"))});
  connect(spray, &QComboBox::currentIndexChanged, this, [this](int i) { model_.SetSpraySize(6 + 4 * i); });
  for (QWidget* w : std::initializer_list<QWidget*>{mode, fill, width, spray}) options->addWidget(w);
  // The pen mode always shows; the fill, width and spray bars with the tools that use them.
  fillBar_ = options->actions().at(1);
  widthBar_ = options->actions().at(2);
  sprayBar_ = options->actions().at(3);
  ShowOptionBars();

  // The two views side by side.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(central);
  auto* smallScroll = new QScrollArea(splitter);
  auto* largeScroll = new QScrollArea(splitter);
  small_ = new TBitmapViewWidget(this, false);
  large_ = new TBitmapViewWidget(this, true);
  smallScroll->setWidget(small_);
  largeScroll->setWidget(large_);
  splitter->setStretchFactor(1, 4);
  layout->addWidget(splitter, 1);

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
  penBox_->setToolTip(QString::fromStdString(Translate("Forecolor (Pen)")));
  brushBox_->setToolTip(QString::fromStdString(Translate("Backcolor (Brush)")));
  row->addWidget(penBox_);
  row->addWidget(brushBox_);
  for (TRgb c : TIndexedRaster::StandardPalette(4))
    row->addWidget(new TColourBox(
        colours, [c] { return c; }, pick));
  auto* trans = new TColourBox(
      colours, [] { return kTransparentColour; }, pick);
  trans->setToolTip(QString::fromStdString(Translate("Transparent color")));
  row->addWidget(trans);
  strip_ = new TPaletteStrip(colours, model_, pick);
  row->addWidget(strip_, 1);
  modalPanel_ = new QWidget(colours);
  auto* modalRow = new QHBoxLayout(modalPanel_);
  auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), modalPanel_);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), modalPanel_);
  ok->setToolTip(QString::fromStdString(Translate("Update picture and exit")));
  cancel->setToolTip(QString::fromStdString(Translate("Exit without picture update")));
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
  strip_->setVisible(model_.Picture().BitsPerPixel() == 8);
  statusPoints_->setText(QString::fromStdString(model_.PointsStatus()));
  penBox_->update(), brushBox_->update(), strip_->update();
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
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
  Changed();
}

void TMForm::ChooseMagnification() {
  const int32_t scale = ProgramDialogs().RunModal(&ShowPictureScale, model_.Scale());
  if (scale > 0) model_.SetScale(scale);
  Changed();
}

QRectF PrintRectMillimetres(QSize picture, int32_t scale, int32_t leftMargin, int32_t topMargin) {
  // Margins and pixels are counted in 0.1 mm, as the print options apply them.
  return {leftMargin / 10.0, topMargin / 10.0, picture.width() * scale / 10.0, picture.height() * scale / 10.0};
}

void TMForm::Print() {
  model_.EndOperation();
  const TPrintOptions options = ProgramDialogs().RunModal(&ShowPrintOptions);
  if (options.Scale == 0) return;
  QPrinter printer;
  if (!ProgramDialogs().RunModal(&ShowPrinterDialog, printer)) return;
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
  model_.Move(point, shift);
  statusPoint_->setText(QString::fromStdString(model_.PointStatus(over)));
  small_->update(), large_->update();
}

void TMForm::ViewRelease(Qt::MouseButton button) {
  model_.Release(button == Qt::LeftButton);
  if (model_.Tool() == TBitmapTool::Text && text_->isVisible()) text_->Memo()->setFocus();
  Changed();
}

void TMForm::closeEvent(QCloseEvent* event) {
  if (modalPanel_->isHidden() && !model_.AskToSave()) {
    event->ignore();
    return;
  }
  model_.EndOperation();
  event->accept();
}

}  // namespace vq
