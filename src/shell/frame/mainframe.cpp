#include "shell/frame/mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>

#include <chrono>
#include <thread>

#include "core/system/rpc.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "olap/cube/cubedll.h"
#include "refedit/tools/findingssetting.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "shell/frame/formmessage.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "ui/about.h"
#include "ui/debugconsole.h"
#include "ui/dialogs.h"
#include "ui/languageevent.h"
#include "ui/loginedit.h"
#include "ui/mdibar.h"
#include "ui/mdiform.h"
#include "ui/propstore.h"
#include "ui/threadstatus.h"

namespace vq {

namespace {

// Boolean system parameter: a menu item the user may not use is hidden, not greyed.
constexpr std::int32_t kParamHideDisabledMenuItems = 84;

std::atomic<bool>& DisconnectedFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

class TConnectionStateEvent : public QEvent {
 public:
  explicit TConnectionStateEvent(bool connected)
      : QEvent(static_cast<QEvent::Type>(QEvent::User + kMsgConnectionState)), Connected(connected) {}
  bool Connected;
};

// "vq::TfmTaxes" shows as "TfmTaxes", as the class is named.
std::string ClassNameOf(const QMetaObject& m) {
  std::string name = m.className();
  const std::size_t at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(at + 2);
}

// Items of the main menu that work without a connection.
bool NeedsNoConnection(const std::string& name) {
  return name == "bsConnect" || name == "bsiDev" || name == "bsiUser" || name == "bsiWindow" || name == "bsiHelp";
}

// One window above another, each as wide as the area; minimised ones stay.
void TileHorizontally(QMdiArea* area) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : area->subWindowList())
    if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
  if (windows.isEmpty()) return;
  const QSize space = area->viewport()->size();
  const int height = std::max(1, space.height() / static_cast<int>(windows.size()));
  for (int i = 0; i < windows.size(); ++i) {
    windows[i]->showNormal();
    windows[i]->setGeometry(0, i * height, space.width(), height);
  }
}

}  // namespace

QIcon ManagerIcon() {
  // Drawn rather than shipped: a blue tile with the product's mark.
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size * 9 / 16);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, "T7");
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

std::string TfmMainComponent::GetShownWarnings() const { return ProgramSettings().Value(kShownFindingsSetting); }

void TfmMainComponent::SetShownWarnings(const std::string& key) {
  ProgramSettings().SetValue(kShownFindingsSetting, key);
}

VQ_BEGIN_CLASS(TfmMainComponent)
VQ_PROP(DoWarnChecks, &Self::FDoWarnChecks, &Self::FDoWarnChecks);
VQ_PROP(ShownWarnings, &Self::GetShownWarnings, &Self::SetShownWarnings);
VQ_PROP(ShowTradeGrp, &Self::FShowTradeGrp, &Self::FShowTradeGrp);
VQ_PROP(RefDockingStyle, &Self::FRefDockingStyle, &Self::FRefDockingStyle);
VQ_PROP(CurrentLangName, &Self::FCurrentLangName, &Self::FCurrentLangName);
VQ_PROP(MenuDockingStyle, &Self::FMenuDockingStyle, &Self::FMenuDockingStyle);
VQ_PROP(MenuLeft, &Self::FMenuLeft, &Self::FMenuLeft);
VQ_PROP(MenuTop, &Self::FMenuTop, &Self::FMenuTop);
VQ_PROP(MenuWidth, &Self::FMenuWidth, &Self::FMenuWidth);
VQ_PROP(MenuHeight, &Self::FMenuHeight, &Self::FMenuHeight);
VQ_END_CLASS

bool TMainFrameModel::SetConnected(bool connected) {
  if (connected == connected_) return false;
  connected_ = connected;
  return true;
}

bool TMainFrameModel::MenuItemEnabled(const std::string& itemName) const {
  if (modalCount_ > 0) return false;
  return NeedsNoConnection(itemName) || connected_;
}

bool ManagerDisconnected() { return DisconnectedFlag(); }
void SetManagerDisconnected(bool value) { DisconnectedFlag() = value; }

namespace {
// The collection's view test; a classifier passes through any of its leaf
// collections, searched through leaf classifiers too.
bool CollectionOrLeafViewable(TReferentCollection* collection, int depth) {
  if (UserHasCollectionPrivilege(collection, 1)) return true;
  auto* classifier = dynamic_cast<TClassifier*>(collection);
  if (classifier == nullptr || depth > 16) return false;
  TLeafCollections& leaves = classifier->GetLeafCollections();
  for (std::int32_t i = 0; i < leaves.Count(); ++i) {
    TReferentCollection* leaf = leaves.GetCollection(i);
    if (leaf != nullptr && leaf != collection && CollectionOrLeafViewable(leaf, depth + 1)) return true;
  }
  return false;
}
}  // namespace

bool CollectionViewable(std::int32_t refNo) {
  // A number that names no collection (65535 among them) leaves the privilege alone to decide.
  TReferentCollection* collection = CollectionByRefNo(refNo);
  return collection == nullptr || CollectionOrLeafViewable(collection, 0);
}

bool MenuTagAllowed(std::uint32_t tag) {
  if (tag == 0) return true;
  const auto privilege = static_cast<std::int32_t>(tag >> 16);
  const auto refNo = static_cast<std::int32_t>(tag & 0xFFFF);
  return UserHasPrivilege(privilege) && CollectionViewableHook(refNo);
}

bool ManagerServerReachable() { return RPCPing(ShellState().ServerName); }

TfmMain::TfmMain(std::function<bool()> serverReachable, QWidget* parent)
    : QMainWindow(parent), serverReachable_(std::move(serverReachable)) {
  setObjectName("fmMain");
  setWindowTitle(TranslateToWide(kManagerAppTitle));
  setWindowIcon(ManagerIcon());
  component_ = new TfmMainComponent(nullptr, this);
  component_->SetName("fmMain");
  component_->MdiFrame = true;
  if (!TvqFormComponent::MainForm()) TvqFormComponent::SetMainForm(component_);
  store_ = new TvqPropertiesStore(component_);
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = "TfmMain";
  store_->AddEntry(component_, {"RefDockingStyle", "CurrentLangName", "MenuDockingStyle", "MenuLeft", "MenuTop",
                                "MenuWidth", "MenuHeight"});
  AddStoredProperty("DoWarnChecks");
  AddStoredProperty("ShownWarnings");
  AddStoredProperty("ShowTradeGrp");

  area_ = new QMdiArea(this);
  setCentralWidget(area_);
  connect(area_, &QMdiArea::subWindowActivated, this, &TfmMain::MdiChildActivated);
  bar_ = new TMDIBar(this);
  status_ = new QLabel(this);
  status_->setObjectName("sbMainPanel0");
  statusBar()->addWidget(status_, 1);
  statusBar()->setObjectName("sbMain");

  // The merge point of the reference-book menus; the state itself shows in
  // the status bar, or in the menu bar's corner while that is hidden.
  bsConnect_ = menuBar()->addAction("Connected");
  bsConnect_->setObjectName("bsConnect");
  bsConnect_->setVisible(false);
  menuStatus_ = new QLabel(this);
  menuStatus_->setObjectName("bsConnectStatus");
  menuStatus_->setContentsMargins(8, 0, 8, 0);
  menuBar()->setCornerWidget(menuStatus_, Qt::TopRightCorner);
  QMenu* user = AddMenu("bsiUser", "&User");
  user->addAction("Change &Password", this, &TfmMain::ChangeOwnPassword)->setObjectName("aChangePass");
  user->addAction("&Exit", this, &QWidget::close)->setObjectName("bbExit");
  QMenu* lang = AddMenu("bsiLang", "&Language");
  QAction* alt = lang->addAction("&Alt Language");
  alt->setObjectName("bbAltLang");
  alt->setCheckable(true);
  alt->setChecked(IsAltLanguageActive());
  connect(alt, &QAction::toggled, this, [this](bool on) {
    SetAltLanguageActive(on, 0);
    // The editors show the names of the other language now.
    for (QMdiSubWindow* sub : area_->subWindowList())
      if (QWidget* form = sub->widget())
        QCoreApplication::postEvent(form, new TFormMessageEvent(kMsgAltLanguageSwitched, 0, 0));
  });
  // Saving the translations is not needed here: the dictionaries are read only.
  lang->addAction("Save &Translations")->setObjectName("bbSaveDicts");
  lang->addSeparator();
  // The interface languages: the built-in one and every language file of the program.
  TDictList& dicts = DictList();
  dicts.Clear();
  dicts.LoadFilesMask(QCoreApplication::applicationDirPath().toStdString() + "/localize/manager7.*.xlf");
  for (int i = 0; i < dicts.GetDictCount(); ++i) {
    QAction* a = lang->addAction(QString::fromStdString(dicts.GetDictLangName(i) + " (" + dicts.GetDictExt(i) + ")"));
    a->setObjectName(QString("aLangAction%1").arg(i));
    a->setCheckable(true);
    a->setChecked(i == dicts.GetActiveDictIndex());
    connect(a, &QAction::triggered, this, [i, lang] {
      ChangeInterfaceLanguage(i);
      for (QAction* other : lang->actions())
        if (other->objectName().startsWith("aLangAction"))
          other->setChecked(other->objectName() == QString("aLangAction%1").arg(i));
    });
  }
  menuBar()->addAction("Server Status", this, &TfmMain::ShowServerStatus)->setObjectName("bbServerStatus");
  // The program's own menus close the bar, Help last, as in every window of
  // the desktop; the reference-book menus merge before them, after "Connected".
  QMenu* dev = AddMenu("bsiDev", "&Dev");
  dev->addAction("&Ping", this, &TfmMain::PingServer)->setObjectName("bbPing");
  QMenu* window = AddMenu("bsiWindow", "&Window");
  window->addAction("&Cascade", area_, &QMdiArea::cascadeSubWindows)->setObjectName("aWinCascade");
  window->addAction("Tile &Horizontally", this, [this] { TileHorizontally(area_); })->setObjectName("aWinTileHorz");
  window->addAction("&Tile Vertically", area_, &QMdiArea::tileSubWindows)->setObjectName("aWinTileVert");
  window->addAction("&Minimize All", bar_, &TMDIBar::MinimizeAll)->setObjectName("aWinMinimizeAll");
  window->addAction("Close &All", bar_, &TMDIBar::CloseAll)->setObjectName("aWinCloseAll");
  // Ctrl+F4 closes the active editor where the platform's own close key is another.
  QAction* closeActive = window->addAction("&Close", area_, &QMdiArea::closeActiveSubWindow);
  closeActive->setObjectName("aWinClose");
  if (!QKeySequence::keyBindings(QKeySequence::Close).contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
    closeActive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  bar_->SetWindowMenu(window);
  QMenu* help = AddMenu("bsiHelp", "&Help");
  // The help itself is the reference-book menu's (SetHelpHandler).
  struct THelpAction {
    const char* Name;
    const char* Caption;
    int Tag;
  };
  for (const THelpAction& h :
       {THelpAction{"aIntfHelp", "&Interface Help", 2}, THelpAction{"aPropHelp", "&Context Help", 1}}) {
    QAction* action = help->addAction(h.Caption, this, [this, tag = h.Tag] {
      if (helpHandler_) helpHandler_(tag);
    });
    action->setObjectName(h.Name);
    if (h.Tag == 1) action->setToolTip("Context Help");
    action->setEnabled(false);
  }
  help->addAction("&About...", this, &TfmMain::ShowAbout)->setObjectName("bbAbout");
  qApp->installEventFilter(this);
}

TfmMain::~TfmMain() {
  qApp->removeEventFilter(this);
  StopWatching();
  if (TvqFormComponent::MainForm() == component_) TvqFormComponent::SetMainForm(nullptr);
  component_->Free();
  // The child windows close after this body and tell their bars, which ask
  // for the component: none is left rather than a freed one.
  component_ = nullptr;
}

QMenu* TfmMain::AddMenu(const char* name, const char* caption) {
  QMenu* menu = menuBar()->addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  return menu;
}

void TfmMain::AddStoredProperty(const std::string& name) {
  for (int i = 0; i < store_->EntryCount(); ++i)
    if (store_->Entry(i)->Component() == component_) {
      store_->Entry(i)->Properties.push_back(name);
      return;
    }
}

void TfmMain::StartWatching(bool showStatusBar) {
  model_.SetConnected(true);
  SetManagerDisconnected(false);
  statusBar()->setVisible(showStatusBar);
  menuStatus_->setVisible(!showStatusBar);
  ShowConnected();
  stopping_ = false;
  watcher_ = NewTask(
      [this] {
        for (;;) {
          TTaskSignal signal;
          const bool event = WaitSignal(kNetEventSignalKind, signal, kWatcherPeriodMs);
          if (stopping_ || Terminated()) return;
          if (event) {
            ServerEvent(signal);
            continue;
          }
          bool reachable;
          {
            TBatonRelease release;
            reachable = serverReachable_();
          }
          // The baton is held again: the frame cannot be going away meanwhile.
          if (stopping_ || Terminated()) return;
          if (reachable == ManagerDisconnected()) {
            SetManagerDisconnected(!reachable);
            QCoreApplication::postEvent(this, new TConnectionStateEvent(reachable));
          }
        }
      },
      32764, nullptr, "ConnectionWatcher");
  // A lost connection tells at once; the watcher's pings tell when it is back.
  if (const std::string own = ThisServer(); !own.empty()) {
    std::int32_t handle = 0;
    ListenEventSignal(kNetEventLost, own, watcher_, handle);
  }
  // The rights follow every change of the roles.
  UnbindRoles();
  if ((roles_ = CollectionByRefNo(kRolesRefNo)) != nullptr)
    roles_->Notifications().AddToList(kNotifySync, NotifyMethod<&TfmMain::RolesChanged>(this));
  ApplyMenuRights();
}

void TfmMain::ServerEvent(const TTaskSignal& signal) {
  const std::shared_ptr<TNetBytes> block = TakeEventBlock(signal);
  if (!block || EventNumber(*block) != kNetEventLost) return;
  // The lost station's name: a short string in the event's data.
  constexpr std::size_t kLostNameAt = kNetEventHeaderSize + 38;
  if (block->size() <= kLostNameAt) return;
  const std::size_t length = std::min<std::size_t>((*block)[kLostNameAt], block->size() - kLostNameAt - 1);
  const std::string lost(reinterpret_cast<const char*>(block->data() + kLostNameAt + 1), length);
  if (!SameText(lost, ShellState().ServerName) || ManagerDisconnected()) return;
  SetManagerDisconnected(true);
  QCoreApplication::postEvent(this, new TConnectionStateEvent(false));
}

void TfmMain::RolesChanged(const TNotifyArgs& args) {
  if (args.Origin < 2) ApplyMenuRights();
}

void TfmMain::UnbindRoles() {
  // Only while the collection bound to still lives.
  if (roles_ != nullptr && CollectionByRefNo(kRolesRefNo) == roles_) roles_->Notifications().RemoveAllOf(this);
  roles_ = nullptr;
}

void TfmMain::StopWatching() {
  UnbindRoles();
  stopping_ = true;
  if (!watcher_) return;
  StopListenTaskEvents(watcher_);
  TerminateEx(watcher_);
  // The task may be in a wait on the clock or in its check: it must be gone
  // before the frame (and whatever clock it waits on) is. A check against a
  // hung server ends with its time-out, well inside the limit.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  TTaskInfo info;
  while (GetTaskInfo(watcher_, info) && std::chrono::steady_clock::now() < limit) {
    TBatonRelease release;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  watcher_ = 0;
}

bool TfmMain::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(QEvent::User + kMsgConnectionState)) {
    if (model_.SetConnected(static_cast<TConnectionStateEvent*>(event)->Connected)) ShowConnected();
    return true;
  }
  if (event->type() == static_cast<QEvent::Type>(kMsgMenuState)) {
    UpdateMenuState();
    return true;
  }
  if (event->type() == static_cast<QEvent::Type>(kMsgAltLanguageSwitched)) {
    // Switched elsewhere (the user's own data language): the button follows.
    if (auto* alt = findChild<QAction*>("bbAltLang")) {
      QSignalBlocker quiet(alt);
      alt->setChecked(IsAltLanguageActive());
    }
    return true;
  }
  return QMainWindow::event(event);
}

void TfmMain::ShowWebAddress(const std::string& address) {
  if (webAddress_ == nullptr) {
    webAddress_ = new QLabel(this);
    webAddress_->setObjectName("sbWebAddress");
    webAddress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(webAddress_);
  }
  webAddress_->setText(QString::fromStdString(address));
}

void TfmMain::ShowConnected() {
  const QString text = TranslateToWide(model_.StatusText());
  status_->setText(text);
  // Disconnected stands out: bold red on both places that show the state.
  const QString style = model_.Connected() ? "" : "color: red; font-weight: bold;";
  status_->setStyleSheet(style);
  menuStatus_->setText(text);
  menuStatus_->setStyleSheet(style);
  bsConnect_->setText(text);
  bsConnect_->setProperty("imageIndex", model_.StatusImage());
  UpdateMenuEnabling();
}

void TfmMain::UpdateMenuState() {
  ApplyMenuRights();
  UpdateMenuEnabling();
  if (AfterMenuRights) AfterMenuRights();
}

void TfmMain::UpdateMenuEnabling() {
  for (QAction* a : menuBar()->actions()) a->setEnabled(model_.MenuItemEnabled(a->objectName().toStdString()));
  // The User menu stays open without a server, but a password changes only on it.
  if (auto* change = findChild<QAction*>("aChangePass")) change->setEnabled(model_.MenuItemEnabled("aChangePass"));
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->isWindow() && w != this && w->windowModality() != Qt::NonModal) {
      const bool shown = event->type() == QEvent::Show;
      const int before = model_.ModalCount();
      if (shown)
        model_.ModalBegin();
      else
        model_.ModalEnd();
      if ((shown && before == 0) || (!shown && model_.ModalCount() == 0)) UpdateMenuEnabling();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfmMain::MergeMenu(QMenu* menu) {
  const QList<QAction*> items = menuBar()->actions();
  const int at = static_cast<int>(items.indexOf(bsConnect_));
  if (at < 0) throw EAssertionFailed("bsConnect not found in Main Menu", __FILE__, __LINE__);
  // After the menus merged before it, so the menus keep their table's order.
  int next = at + 1;
  while (next < items.size() && items[next]->property("vqMergedMenu").toBool()) ++next;
  QAction* before = next < items.size() ? items[next] : nullptr;
  menuBar()->insertMenu(before, menu)->setProperty("vqMergedMenu", true);
}

void TfmMain::ApplyMenuRights() {
  const bool hide = GetParamBool(kParamHideDisabledMenuItems, false);
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) walk(a->menu());
      const std::uint32_t tag = a->data().toUInt();
      if (tag == 0) continue;
      const bool allowed = MenuTagAllowed(tag);
      a->setEnabled(allowed);
      a->setVisible(allowed || !hide);
    }
  };
  for (QAction* a : menuBar()->actions())
    if (a->menu()) walk(a->menu());
}

QWidget* TfmMain::openMdiWindow(const QMetaObject& formClass, const std::function<QWidget*(QWidget*)>& create,
                                int count) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  const std::string frameClass = "TfmMain", formName = ClassNameOf(formClass);
  TDebugBlock block("%s.openMdiWindow (%s)", {TVarRec(frameClass), TVarRec(formName)});
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit restore([&] { QApplication::restoreOverrideCursor(); });
  if (count == 0) count = kDefaultWindowLimit;
  if (count >= 1) {
    int found = 0;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
      QWidget* form = sub->widget();
      if (form && form->metaObject()->inherits(&formClass) && ++found == count) {
        bar_->ShowForm(form);
        return form;
      }
    }
  }
  QWidget* form = create(this);
  form->setProperty("tag", static_cast<int>(area_->subWindowList().size()));
  if (auto* mdi = dynamic_cast<TMdiForm*>(form)) mdi->WindowNumber = NextFreeWindowNumber(formClass);
  {
    TDebugBlock child("%s.openMdiWindow, fsMDIChild (%s)", {TVarRec(frameClass), TVarRec(formName)});
    QMdiSubWindow* sub = area_->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
  }
  return form;
}

int TfmMain::NextFreeWindowNumber(const QMetaObject& formClass) const {
  for (int n = 1;; ++n) {
    bool taken = false;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
      auto* mdi = dynamic_cast<TMdiForm*>(sub->widget());
      taken = taken || (mdi && mdi->metaObject() == &formClass && mdi->WindowNumber == n);
    }
    if (!taken) return n;
  }
}

void TfmMain::FetchServerSettings() { FetchServerSettingsFiles(); }

std::string TfmMain::Ping() const { return serverReachable_() ? "Ok" : "Error"; }

void TfmMain::PingServer() {
  const std::string answer = Ping();
  MessageDlgW(TranslateToWide(answer), answer == "Ok" ? mtInformation : mtError, MsgButtons({mbOK}));
}

TAboutContext TfmMain::AboutContext() const {
  TAboutContext context;
  context.ConnectionLost = !model_.Connected();
  context.Server = ShellState().ServerName;
  context.StationName = ShellState().ClientName;
  context.IniFile = ShellState().IniFileName;
  if (!ShellState().ProductWebAddress.empty()) context.WebAddress = ShellState().ProductWebAddress;
  context.CubeLibraryLoaded = CubeLibraryLoaded();
  if (context.CubeLibraryLoaded) context.CubeLibraryVersion = GetCubeVersion();
  return context;
}

void TfmMain::ShowAbout() {
  try {
    TfmAbout about(AboutContext(), this);
    about.exec();
  } catch (...) {
    ReportShellError(std::current_exception());
  }
}

void TfmMain::ShowServerStatus() {
  TfmThreadStatus::ShowThreadStatus([server = ShellState().ServerName] { return GetPriceCalcQueueSize(server); });
}

void TfmMain::SetHelpHandler(std::function<void(int tag)> handler) {
  helpHandler_ = std::move(handler);
  for (const char* name : {"aIntfHelp", "aPropHelp"})
    if (auto* action = findChild<QAction*>(name)) action->setEnabled(HasHelpHandler());
}

void TfmMain::ChangeOwnPassword() {
  try {
    ChangePassword(CurrentManUser().FName);
  } catch (...) {
    ReportShellError(std::current_exception());
  }
}

void TfmMain::closeEvent(QCloseEvent* event) {
  if (!ShellState().LoginSucceeded) return QMainWindow::closeEvent(event);
  const std::string question =
      Format("Do you really want to quit %s?", {TVarRec(QApplication::applicationName().toStdString())});
  if (QueryDlgEx(question, mtConfirmation, {"&Yes", "&No"}, 0, 1) == 0)
    QMainWindow::closeEvent(event);
  else
    event->ignore();
}

}  // namespace vq
