#include "designers/remoteview/spyform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <mutex>

#include "core/system/errors.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "designers/remoteview/localaddr.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "inspector/settings/inspsettingsview.h"
#include "kernel/programcontext.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/views/itemstate.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refeditview.h"
#include "rtl/scopeguard.h"
#include "ui/loadicons.h"

namespace vq {

namespace {

tErrorDescr eSpyModuleRequired{
    .Code = 5097, .Raise = 1, .NoLastError = 1, .Format = "Module '%s' required for this functionality"};

// The toolbar's picture of a name; the style's standard one when the
// program's image lists have none.
QIcon ToolIcon(const std::string& name, QStyle::StandardPixmap standard) {
  if (const QImage image = ToolImageHook(ToolImageIndexHook(name)); !image.isNull())
    return QIcon(QPixmap::fromImage(image));
  return QApplication::style()->standardIcon(standard);
}

// A station's class icon in its state, as the editors' trees show it (the
// root's for ident 0); a computer from the style when the image list has none.
QIcon StationIcon(TCashStation* station) {
  QImage image = station->GetIdent() == 0 ? TreeRootImageHook() : ObjectTypeImageHook(station->ClassName());
  if (image.isNull()) image = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(16, 16).toImage();
  image = image.convertToFormat(QImage::Format_ARGB32);
  ApplyImageStyle(image, GetItemStateIndex(station, false));
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// The station's screen: the decoder's picture, the clicks on it and the
// focus the key filter looks for.
class TSpyMonitor : public QWidget {
 public:
  explicit TSpyMonitor(TSpyViewModel& model) : model_(model) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    std::lock_guard<std::mutex> hold(model_.Decoder().DrawLock());
    if (!model_.Picture().isNull()) painter.drawImage(0, 0, model_.Picture());
  }
  // Positions are the monitor's own, so the station's top-left pixel is
  // (0, 0) however the box is scrolled.
  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) model_.SendMouse(At(event), true);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) model_.SendMouse(At(event), false);
  }
  // The application's key filter sends the keys; they stop here.
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }
  bool focusNextPrevChild(bool) override { return false; }

 private:
  static TSpyPoint At(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
  }
  TSpyViewModel& model_;
};

TfmSpyForm::TfmSpyForm(TSpyViewSetup setup, QWidget* parent)
    : QDialog(parent), model_(std::move(setup), ProgramServerCalls()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  bmTools_ = new QToolBar("MainToolbar", this);
  bmTools_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bmTools_->addWidget(new QLabel(QString::fromStdString(Translate("Cash Station:")), bmTools_));
  bcCashStation_ = new QComboBox(bmTools_);
  bcCashStation_->setToolTip(QString::fromStdString(Translate("Cash Station")));
  bcCashStation_->setMinimumContentsLength(16);
  bmTools_->addWidget(bcCashStation_);
  bmTools_->addWidget(new QLabel(QString::fromStdString(Translate("Local IP:")), bmTools_));
  bcLocalIP_ = new QComboBox(bmTools_);
  bcLocalIP_->setToolTip(QString::fromStdString(Translate("Local IP")));
  bmTools_->addWidget(bcLocalIP_);
  aStartSpy_ = bmTools_->addAction(QString::fromStdString(Translate("Start Spy")));
  bmTools_->addSeparator();
  aTakeShot_ = bmTools_->addAction(QString::fromStdString(Translate("Save To File")));
  aTakeShot_->setIcon(ToolIcon("SAVE_IMAGE", QStyle::SP_DialogSaveButton));
  layout->addWidget(bmTools_);

  pnlMain_ = new QFrame(this);
  pnlMain_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlMain_->setLineWidth(2);
  auto* panelLayout = new QVBoxLayout(pnlMain_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  sbMonitor_ = new QScrollArea(pnlMain_);
  sbMonitor_->setFrameShape(QFrame::NoFrame);
  imgMonitor_ = new TSpyMonitor(model_);
  sbMonitor_->setWidget(imgMonitor_);
  sbMonitor_->setWidgetResizable(true);
  panelLayout->addWidget(sbMonitor_);
  layout->addWidget(pnlMain_, 1);

  aReset_ = new QAction("aReset", this);
  imgMonitor_->addAction(aReset_);
  imgMonitor_->setContextMenuPolicy(Qt::ActionsContextMenu);

  sbMain_ = new QStatusBar(this);
  sbMain_->setSizeGripEnabled(false);
  layout->addWidget(sbMain_);

  connect(aStartSpy_, &QAction::triggered, this, [this] { StartSpyReporting(); });
  connect(aTakeShot_, &QAction::triggered, this, [this] { TakeShot(); });
  connect(aReset_, &QAction::triggered, this, [this] { model_.SendReset(); });
  connect(bcCashStation_, &QComboBox::activated, this, [this](int index) {
    try {
      SelectStation(bcCashStation_->itemData(index).toInt());
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  });
  model_.OnStatusChanged = [this] { sbMain_->showMessage(QString::fromStdString(model_.Status())); };
  model_.OnScreenUpdate = [this] { imgMonitor_->update(); };

  std::vector<std::string> addresses;
  if (ListLocalAddresses(addresses)) SetLocalAddresses(addresses);
  FillStations();
  model_.OnStatusChanged();
  UpdateActions();
  qApp->installEventFilter(this);
}

TfmSpyForm::~TfmSpyForm() {
  qApp->removeEventFilter(this);
  model_.OnStatusChanged = nullptr;
  model_.OnScreenUpdate = nullptr;
}

QWidget* TfmSpyForm::Monitor() const { return imgMonitor_; }

QString TfmSpyForm::StatusText() const { return sbMain_->currentMessage(); }

bool TfmSpyForm::MonitorScrolls() const { return !sbMonitor_->widgetResizable(); }

void TfmSpyForm::SetLocalAddresses(const std::vector<std::string>& addresses) {
  bcLocalIP_->clear();
  for (const std::string& a : addresses) bcLocalIP_->addItem(QString::fromStdString(a));
  if (!addresses.empty()) bcLocalIP_->setCurrentIndex(0);
}

void TfmSpyForm::FillStations() {
  bcCashStation_->clear();
  for (TCashStation* station : RefItemsOf<TCashStation>(kStationsRefNo))
    if (IsItemUsable(station))
      bcCashStation_->addItem(StationIcon(station), QString::fromStdString(station->FName.Value()),
                              station->GetIdent());
}

void TfmSpyForm::SelectStation(int32_t ident) {
  model_.SelectStation(ident);
  setWindowTitle(QString::fromStdString(model_.Caption()));
  SizeMonitorToResolution();
  const int row = bcCashStation_->findData(ident);
  if (row >= 0) bcCashStation_->setCurrentIndex(row);
  UpdateActions();
  if (bcLocalIP_->count() == 1) StartSpy();
}

void TfmSpyForm::SizeMonitorToResolution() {
  const int32_t w = model_.ScreenWidth();
  const int32_t h = model_.ScreenHeight();
  const int32_t frame = sbMonitor_->frameWidth() + pnlMain_->frameWidth();
  const int32_t chrome = bmTools_->sizeHint().height() + sbMain_->sizeHint().height();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const TMonitorFit across = FitMonitorWidth(w, frame, work.width());
  const TMonitorFit down = FitMonitorHeight(h, frame, chrome, work.height());
  if (across.Scrolls || down.Scrolls) {
    sbMonitor_->setWidgetResizable(false);
    imgMonitor_->move(0, 0);
    imgMonitor_->resize(w, h);
  } else {
    sbMonitor_->setWidgetResizable(true);
  }
  resize(across.Client, down.Client);
}

void TfmSpyForm::UpdateActions() {
  const bool spying = model_.Spying();
  aStartSpy_->setEnabled(!spying && model_.Station() != nullptr);
  aTakeShot_->setEnabled(spying);
  bcCashStation_->setEnabled(!spying);
  bcLocalIP_->setEnabled(!spying);
}

void TfmSpyForm::StartSpy() {
  SizeMonitorToResolution();
  // The actions follow whether the start succeeded or raised.
  ScopeExit update([this] { UpdateActions(); });
  model_.StartSpy(bcLocalIP_->currentText().toStdString());
  imgMonitor_->update();
}

void TfmSpyForm::StartSpyReporting() {
  try {
    StartSpy();
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TfmSpyForm::TakeShot() {
  try {
    model_.TakeShot();
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

bool TfmSpyForm::eventFilter(QObject* watched, QEvent* event) {
  // Presses and their repeats on their way to the focused monitor; never
  // releases, and the key goes on to the monitor as usual.
  if (event->type() == QEvent::KeyPress && watched == imgMonitor_ && imgMonitor_->hasFocus()) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    const uint32_t code = SpyVirtualKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    if (code != 0)
      model_.SendKey(code, SpyKeystrokeFlags(code, key->modifiers().testFlag(Qt::AltModifier), key->isAutoRepeat()));
  }
  return QDialog::eventFilter(watched, event);
}

void TfmSpyForm::closeEvent(QCloseEvent* event) {
  model_.StopSpy();
  event->accept();
}

void TfmSpyForm::done(int result) {
  model_.StopSpy();
  QDialog::done(result);
}

bool ShowCashSpy(int32_t ident, const TSpyViewSetup& setup) {
  TfmSpyForm form(setup);
  form.SelectStation(ident);
  form.exec();
  return true;
}

void SpyCashExecute(TReferentItem* item, const TSpyViewSetup& setup, TUserDialogs& dialogs) {
  auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item));
  if (station == nullptr) return;
  if (!station->HasModuleClass(kSpyModuleClass)) ProcessErrorDescr(eSpyModuleRequired, {kSpyModuleFile});
  dialogs.RunModal(&ShowCashSpy, station->GetIdent(), setup);
}

namespace {

class TSpyCashAction : public TRefEditActionCommon {
 public:
  void SetSetup(std::function<TSpyViewSetup()> setup) { setup_ = std::move(setup); }
  uint8_t Flags() const override { return afItems; }
  std::vector<TClass> GetItemClasses() const override { return {TCashStation::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TSpyCashAction"; }
  // The view is never offered, as the devices editor has it.
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Remote &View");
    info.Visible = false;
    info.Enabled = false;
  }
  void Execute(TRefEditActionInfo& info) override {
    // The view opens through the dialogs of the window the action runs in.
    if (info.Items.empty() || info.Dialogs == nullptr) return;
    SpyCashExecute(info.Items.front(), setup_ ? setup_() : TSpyViewSetup{}, *info.Dialogs);
  }

 private:
  std::function<TSpyViewSetup()> setup_;
};

}  // namespace

void RegisterRemoteViewAction(std::function<TSpyViewSetup()> setup) {
  static TSpyCashAction action;
  // A later start-up (a test's, or after the list was cleared) brings its own folders and server.
  action.SetSetup(std::move(setup));
  if (action.Index() < 0) action.Register();
}

}  // namespace vq
