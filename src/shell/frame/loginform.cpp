#include "shell/frame/loginform.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <filesystem>

#include "core/values/version.h"
#include "designers/bitmaps/pictureeditor.h"
#include "domain/model/nameditems.h"
#include "domain/staff/manuser.h"
#include "kernel/programcontext.h"
#include "localdb/base/odbcsql.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbkinds.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsyncboot.h"
#include "refs/server/refserver.h"
#include "refs/sync/logindigest.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "ui/dialogs.h"
#include "ui/propstore.h"

namespace vq {

namespace {

std::string WithSeparator(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}
}  // namespace

void ShowShellError(std::exception_ptr error) { ShowErrorMessage(nullptr, error, "", false); }

void PrepareManagerLocalDatabases(const std::string& iniFile, const std::function<void(const std::string&)>& showStep,
                                  const std::function<bool()>& keepAlive) {
  TMemIniFile ini(iniFile);
  const std::string common =
      WithSeparator(ini.ReadString("REFEDIT", "CommonBasePath", ShellState().StartFolder + "/manDB"));
  std::string base = WithSeparator(ini.ReadString("REFEDIT", "BasePath", common + ShellState().ServerName));
  ShellState().BasePath = WithSeparator(std::filesystem::absolute(base).lexically_normal().string());
  if (CurrentDBSyncSession()) return;
  TDBSyncLoginArgs args;
  args.BasePath = ShellState().BasePath;
  args.ClientName = ShellState().ClientName;
  args.ServerName = ShellState().ServerName;
  args.DataBaseKind = ini.ReadString("REFEDIT", "DataBaseKind", kDefaultDataBaseKind);
  args.Uplink = ResolveManagerUplink;
  args.ShowStep = showStep;
  args.KeepAlive = keepAlive;
  // Without the DB-sync configuration (UseDBSync off) nothing more is prepared here.
  CurrentDBSyncSession() = PrepareDBSyncDatabases(ini, args);
}

// -- the controller ------------------------------------------------------------------

bool TLoginController::Create(const std::vector<std::string>& args, const std::string& restoredAccount) {
  view_.SetCaption(QApplication::translate("vq", "Login ").toStdString() + kManagerAppTitle + " " + kProgramVersion);
  try {
    ShellState().StartFolder = std::filesystem::current_path().string();
    iniFile_ = args.size() > 1 && std::filesystem::is_regular_file(args[1]) ? args[1] : "./vq7man.ini";
    SetProgramIniFileName(iniFile_);
    TMemIniFile ini(iniFile_);
    settings_ = ReadLoginSettings(ini, restoredAccount);
    ReadLocalDBKeySetting(ini, std::filesystem::absolute(iniFile_).parent_path().string());
    SetOdbcProviderDrivers(ReadOdbcProviderDrivers(ini));
    // "S&ys Edit..." of the picture editor runs this command; none leaves the picture as it is.
    ProgramSettings().SetValue(kSysPictureEditorSetting, ini.ReadString("REFEDIT", "PictureEditCommand", ""));
    TShellState& state = ShellState();
    state.IniFileName = iniFile_;
    state.ServerName = settings_.Server.substr(0, 31);
    state.ShortTimeout = settings_.ShortTimeout;
    state.LongTimeout = settings_.LongTimeout;
    state.ShowItemsAlways = settings_.ShowItemsAlways;
    state.LockOnEdit = settings_.LockOnEdit;
    state.ManualPriceSave = settings_.ManualPriceSave;
    state.SecretFilterSwitch = settings_.SecretFilterSwitch;
    state.ProductWebAddress = settings_.ProductWebAddress;
    SetAsteriskAsEmptyName(settings_.AsteriskAsEmptyName);
    state.CommandLine = args;
    serverName_ = settings_.Server;
    if (settings_.AutoLogin) SetOptions({lfoAutoLogin, lfoNameFixed, lfoPassFixed});
    if (settings_.CustomServers) {
      serverName_.clear();
      ToggleServerBox();
    }
    // A relative stack file lies beside the ini file (for the run command,
    // in the user's data folder), not wherever the program was started.
    if (!settings_.StackFile.empty()) {
      std::string name = settings_.StackFile;
      for (char& c : name)
        if (c == '\\') c = '/';
      std::filesystem::path stack(name);
      if (stack.is_relative()) stack = std::filesystem::absolute(iniFile_).parent_path() / stack;
      SetManagerErrorFiles(stack.lexically_normal().string(), settings_.ErrorLogSize, settings_.MaxArchiveLogs,
                           settings_.LogLevel);
    }
    if (steps_.NetKernelInit) steps_.NetKernelInit(settings_.Client, iniFile_);
    LoadManagerIniSettings(ini);
    return true;
  } catch (...) {
    view_.ShowError(std::current_exception());
    return false;
  }
}

void TLoginController::SetOptions(TLoginFormOptions options) {
  options_ = options;
  loginRequested_ = options.Contains(lfoAutoLogin);
  view_.SetAccountEnabled(!options.Contains(lfoNameFixed));
  view_.SetPasswordEnabled(!options.Contains(lfoPassFixed));
}

bool TLoginController::OkEnabled() const {
  if (busy_) return false;
  return options_.Contains(lfoAutoLogin) || (ready_ && !view_.PasswordText().empty() && !view_.AccountText().empty());
}

int TLoginController::ImagesLoaded() {
  ready_ = true;
  return loginRequested_ ? Execute() : kLoginResultNone;
}

bool TLoginController::EnterPressed(bool inAccountEdit) {
  if (busy_) return false;
  if (inAccountEdit) {
    view_.FocusPassword();
    return false;
  }
  loginRequested_ = true;
  return true;
}

bool TLoginController::ExitPressed() {
  if (busy_) {
    if (!abort_ && view_.ConfirmAbort()) abort_ = true;
    return false;
  }
  abort_ = true;
  return true;
}

void TLoginController::ToggleServerBox() {
  if (serverName_.empty() && view_.ServerBoxVisible()) return;
  const bool show = !view_.ServerBoxVisible();
  std::vector<std::string> servers;
  if (show) {
    TMemIniFile ini(iniFile_);
    servers = ReadCustomServers(ini);
  }
  view_.ShowServerBox(show, ShellState().ServerName, servers);
}

bool TLoginController::Progress(int step, int count) {
  if (step == 1)
    view_.SetProgress(count, step);
  else
    view_.SetProgress(-1, step);
  view_.ProcessMessages();
  return !abort_;
}

void TLoginController::PrepareLocalDatabases() {
  PrepareManagerLocalDatabases(
      iniFile_,
      [this](const std::string& text) {
        view_.ShowBootstrapStep(text);
        view_.ProcessMessages();
      },
      // A long or failed first download leaves the window working: Exit
      // (confirmed) gives the login up.
      [this] {
        view_.ProcessMessages();
        return !abort_;
      });
}

int TLoginController::Execute() {
  if (!OkEnabled()) return kLoginResultNone;
  const std::string server = view_.ServerBoxVisible() ? view_.ServerText() : serverName_;
  ShellState().ServerName = server.substr(0, 31);
  busy_ = true;
  // Until this try's login holds, a new connection (to the server just
  // chosen) must not log in again with an earlier try's account: its
  // challenge would be taken from under this login.
  ShellState().LoginSucceeded = false;
  const std::string account = view_.AccountText(), password = view_.PasswordText();
  try {
    if (steps_.Login) steps_.Login(account, password, CurrentManUser());
    ShellState().UserName = account;
    ShellState().UserPassword = password;
    ShellState().PasswordDigest = StoredPasswordDigest(CurrentManUser().FIdent, password);
  } catch (...) {
    busy_ = false;
    view_.ShowError(std::current_exception());
    view_.FocusPassword();
    return kLoginResultNone;
  }
  ShellState().LoginSucceeded = true;
  // A login lasts as long as its connection: each new connection to the
  // server logs in again with the stored account before it synchronises.
  // A copy of the step: the reconnection may come after the form is gone.
  ServerReloginHook.Set([login = steps_.Login](const std::string& reconnected) {
    if (!ShellState().LoginSucceeded || !SameText(reconnected, ShellState().ServerName)) return;
    if (login) login(ShellState().UserName, ShellState().UserPassword, CurrentManUser());
    ShellState().PasswordDigest = StoredPasswordDigest(CurrentManUser().FIdent, ShellState().UserPassword);
  });
  view_.SetLoading(true);
  struct EndLoading {
    ILoginView& view;
    bool& busy;
    ~EndLoading() {
      view.SetLoading(false);
      view.SetProgress(0, 0);
      busy = false;
    }
  } end{view_, busy_};
  try {
    if (sessionStarted_) {
      // An earlier try made and loaded collections, maybe from another
      // server: this one starts from empty ones, all from its own server.
      sessionStarted_ = false;
      CloseLoginSession();
    }
    // Read again for this try: the file cache's folder is the chosen server's.
    LoadManagerIniSettings(TMemIniFile(iniFile_));
    abort_ = false;
    PrepareLocalDatabases();
    if (abort_) return kLoginResultAbort;
    sessionStarted_ = true;
    if (steps_.LocalDBPrepared) steps_.LocalDBPrepared();
    abort_ = false;
    if (steps_.ReferenceLoader) steps_.ReferenceLoader([this](int step, int count) { return Progress(step, count); });
    if (abort_) return kLoginResultAbort;
    if (steps_.SyncAfterLogin) {
      view_.SetLoadText("Synchronizing...");
      steps_.SyncAfterLogin([this](int step, int count) { return Progress(step, count); });
    }
    if (steps_.UserAndLanguages) steps_.UserAndLanguages();
    // The copies loaded from now follow the server's journals.
    StartDBSyncAppliers();
    view_.SetExitEnabled(false);
    {
      TMemIniFile ini(iniFile_);
      SaveCustomServers(ini, view_.ServerBoxItems(), server);
      ini.UpdateFile();
    }
    if (steps_.Preparation) {
      view_.SetLoadText("Preparing...");
      view_.ProcessMessages();
      steps_.Preparation();
    }
  } catch (...) {
    // Given up on the question "Abort loading and quit the program?".
    if (abort_) return kLoginResultAbort;
    view_.ShowError(std::current_exception());
    return kLoginResultNone;
  }
  return abort_ ? kLoginResultAbort : kLoginResultOk;
}

// -- the window ----------------------------------------------------------------------------

VQ_BEGIN_CLASS(TvqEditComponent)
VQ_PROP(Text, &Self::GetText, &Self::SetText);
VQ_END_CLASS

std::string TvqEditComponent::GetText() const {
  auto* edit = qobject_cast<QLineEdit*>(Window());
  return edit ? edit->text().toStdString() : "";
}
void TvqEditComponent::SetText(const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(Window())) edit->setText(QString::fromStdString(text));
}

TfmEnter::TfmEnter(const std::vector<std::string>& args, TLoginSteps steps, QWidget* parent)
    : QDialog(parent), controller_(*this, std::move(steps)) {
  setObjectName("fmEnter");
  meAcnt_ = new QLineEdit(this);
  meAcnt_->setObjectName("meAcnt");
  mePass_ = new QLineEdit(this);
  mePass_->setObjectName("mePass");
  mePass_->setEchoMode(QLineEdit::Password);
  cbServer_ = new QComboBox(this);
  cbServer_->setObjectName("cbServer");
  cbServer_->setEditable(true);
  cbServer_->hide();
  pbLoad_ = new QProgressBar(this);
  pbLoad_->setObjectName("pbLoad");
  pbLoad_->setValue(0);
  lbLoad_ = new QLabel(tr("Loading..."), this);
  lbAcnt_ = new QLabel(tr("Account"), this);
  lbPass_ = new QLabel(tr("Password"), this);
  btnOK_ = new QPushButton(tr("OK"), this);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnExit_ = new QPushButton(tr("Exit"), this);
  btnExit_->setObjectName("btnExit");
  btnExit_->setAutoDefault(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(lbAcnt_, 0, 0);
  grid->addWidget(meAcnt_, 0, 1, 1, 2);
  grid->addWidget(lbPass_, 1, 0);
  grid->addWidget(mePass_, 1, 1, 1, 2);
  grid->addWidget(cbServer_, 2, 1, 1, 2);
  grid->addWidget(lbLoad_, 3, 0);
  grid->addWidget(pbLoad_, 3, 1, 1, 2);
  grid->addWidget(btnOK_, 4, 1);
  grid->addWidget(btnExit_, 4, 2);
  SetLoading(false);

  component_ = new TvqFormComponent(nullptr, this);
  component_->SetName("fmEnter");
  component_->Centered = true;
  component_->Sizeable = false;
  account_ = new TvqEditComponent(component_, meAcnt_);
  account_->SetName("meAcnt");
  store_ = new TvqPropertiesStore(component_);
  store_->SetName("Store");
  store_->SetStorageName(".\\common.ini");
  store_->Options = {};
  store_->AddEntry(account_, {"Text"});
  store_->Loaded();
  TvqCustomPropertiesStore::OwnerCreated(component_);

  connect(btnOK_, &QPushButton::clicked, this, &TfmEnter::LoginOk);
  connect(btnExit_, &QPushButton::clicked, this, [this] {
    if (controller_.ExitPressed()) done(kLoginResultCancel);
  });
  connect(meAcnt_, &QLineEdit::textChanged, this, &TfmEnter::UpdateOk);
  connect(mePass_, &QLineEdit::textChanged, this, &TfmEnter::UpdateOk);
  auto* custom = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), this);
  connect(custom, &QShortcut::activated, this, [this] { controller_.ToggleServerBox(); });

  createdOk_ = controller_.Create(args, account_->GetText());
  if (createdOk_ && !controller_.Settings().UserName.empty())
    meAcnt_->setText(QString::fromStdString(controller_.Settings().UserName));
  if (!meAcnt_->text().isEmpty() && mePass_->isEnabled()) mePass_->setFocus();
  if (controller_.Steps().FormConstructed) controller_.Steps().FormConstructed(*this);
  UpdateOk();
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

TfmEnter::~TfmEnter() {
  TvqCustomPropertiesStore::OwnerDestroying(component_);
  component_->Free();
}

void TfmEnter::UpdateOk() { btnOK_->setEnabled(controller_.OkEnabled()); }

void TfmEnter::LoginOk() {
  const int result = controller_.Execute();
  UpdateOk();
  if (result != kLoginResultNone) done(result);
}

namespace {
bool IsEnterKey(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}
}  // namespace

bool TfmEnter::eventFilter(QObject* watched, QEvent* event) {
  // The server box's list pops up as a window of its own and keeps its Enter.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (IsEnterKey(event) && widget && widget->window() == this) {
    if (controller_.EnterPressed(watched == meAcnt_)) LoginOk();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfmEnter::keyPressEvent(QKeyEvent* event) {
  if (IsEnterKey(event)) {
    if (controller_.EnterPressed(false)) LoginOk();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfmEnter::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(QEvent::User + 1025)) {
    const int result = controller_.ImagesLoaded();
    UpdateOk();
    if (result != kLoginResultNone) done(result);
    return true;
  }
  return QDialog::event(event);
}

void TfmEnter::reject() {
  if (controller_.ExitPressed()) QDialog::reject();
}

std::string TfmEnter::AccountText() const { return meAcnt_->text().toStdString(); }
std::string TfmEnter::PasswordText() const { return mePass_->text().toStdString(); }
std::string TfmEnter::ServerText() const { return cbServer_->currentText().toStdString(); }
void TfmEnter::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
void TfmEnter::SetAccountEnabled(bool enabled) { meAcnt_->setEnabled(enabled); }
void TfmEnter::SetPasswordEnabled(bool enabled) { mePass_->setEnabled(enabled); }

void TfmEnter::SetLoading(bool loading) {
  if (loading) {
    // The fields about to be disabled would hand the focus on to Exit; the
    // progress bar holds it instead, and the form keeps its size.
    setFixedSize(size());
    pbLoad_->setFocus();
    btnExit_->setFocusPolicy(Qt::NoFocus);
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    btnExit_->setFocusPolicy(Qt::StrongFocus);
  }
  lbLoad_->setEnabled(loading);
  pbLoad_->setEnabled(loading);
  for (QWidget* w : std::initializer_list<QWidget*>{meAcnt_, mePass_, lbAcnt_, lbPass_, btnOK_, cbServer_})
    w->setEnabled(!loading);
  if (!loading) {
    meAcnt_->setEnabled(!controller_.Options().Contains(lfoNameFixed));
    mePass_->setEnabled(!controller_.Options().Contains(lfoPassFixed));
    lbLoad_->setText(tr("Loading..."));
    UpdateOk();
  }
}

void TfmEnter::SetExitEnabled(bool enabled) { btnExit_->setEnabled(enabled); }
void TfmEnter::SetProgress(int maximum, int position) {
  if (maximum >= 0) pbLoad_->setMaximum(std::max(1, maximum));
  pbLoad_->setValue(position);
}
void TfmEnter::SetLoadText(const std::string& text) { lbLoad_->setText(TranslateToWide(text)); }

void TfmEnter::ShowServerBox(bool visible, const std::string& current, const std::vector<std::string>& servers) {
  cbServer_->setVisible(visible);
  if (!visible) return;
  cbServer_->clear();
  for (const auto& s : servers) cbServer_->addItem(QString::fromStdString(s));
  cbServer_->setCurrentText(QString::fromStdString(current));
  cbServer_->setFocus();
}
bool TfmEnter::ServerBoxVisible() const { return !cbServer_->isHidden(); }
std::vector<std::string> TfmEnter::ServerBoxItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < cbServer_->count(); ++i) items.push_back(cbServer_->itemText(i).toStdString());
  return items;
}
void TfmEnter::ShowError(std::exception_ptr error) { ReportShellError(error); }
void TfmEnter::FocusPassword() {
  mePass_->setFocus();
  mePass_->selectAll();
}
bool TfmEnter::ConfirmAbort() {
  // No is the default: a stray Enter on the question goes on loading.
  return QueryDlgEx("Abort loading and quit the program?", mtConfirmation, {"&Yes", "&No"}, 1, 1) == 0;
}
void TfmEnter::ProcessMessages() { QCoreApplication::processEvents(); }

void TfmEnter::ShowBootstrapStep(const std::string& text) {
  lbPass_->setText(TranslateToWide(text));
  mePass_->setVisible(false);
}

}  // namespace vq
