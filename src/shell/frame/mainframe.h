// The main frame of the manager station: the MDI window that opens every
// editor through openMdiWindow, shows the connection state to the reference
// server (a kernel task pings it every 3 s on the current clock), and gives
// its menu items by the user's rights. The frame's rules live in
// TMainFrameModel; TfmMain shows them. GUI thread unless a member says otherwise.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "rtl/hook.h"
#include "ui/formplacement.h"

class QAction;
class QIcon;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace vq {

class TMDIBar;
class TReferentCollection;
class TvqPropertiesStore;
struct TAboutContext;
struct TNotifyArgs;
struct TTaskSignal;

// Message numbers, as Qt event types above QEvent::User.
inline constexpr int kMsgConnectionState = 1025;
// Posted with its own number as the event type: a reference editor saved.
inline constexpr int kMsgMenuState = 1435;

inline constexpr int kWatcherPeriodMs = 3000;
inline constexpr int kDefaultWindowLimit = 4;

// The state and rules of the frame without any widget.
class TMainFrameModel {
 public:
  // Applies a connection state; false when it did not change.
  bool SetConnected(bool connected);
  bool Connected() const { return connected_; }
  std::string StatusText() const { return connected_ ? "Connected" : "Disconnected"; }
  int StatusImage() const { return connected_ ? 13 : 14; }
  // Modal forms open: the menu is disabled while any is.
  void ModalBegin() { ++modalCount_; }
  void ModalEnd() { modalCount_ = modalCount_ > 0 ? modalCount_ - 1 : 0; }
  int ModalCount() const { return modalCount_; }
  // Whether a main-menu item is enabled: nothing modal open, and connected
  // unless it is one of the items that need no connection.
  bool MenuItemEnabled(const std::string& itemName) const;

 private:
  bool connected_ = true;
  int modalCount_ = 0;
};

// The program's icon.
QIcon ManagerIcon();

// The disconnected flag the watcher and the server-stopped event set.
bool ManagerDisconnected();
void SetManagerDisconnected(bool value);

// Whether the current user may use a menu item of that tag: tag 0 always;
// else the privilege in the high 16 bits and the view privilege (access 1)
// of the collection in the low 16 bits, when that number names one.
bool MenuTagAllowed(std::uint32_t tag);
// The collection-view question of MenuTagAllowed; the default asks the
// collection's access rules, for a classifier those of its leaf collections
// too; a number that names no collection passes.
bool CollectionViewable(std::int32_t refNo);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<bool(std::int32_t refNo)> CollectionViewableHook{&CollectionViewable};

// The frame's published properties, kept by its store under "TfmMain.fmMain".
class TfmMainComponent : public TvqFormComponent {
  VQ_OBJECT(TfmMainComponent, TvqFormComponent)

 public:
  using TvqFormComponent::TvqFormComponent;
  bool FDoWarnChecks = true;
  // The settings analysis's findings last shown at a login (their key): the
  // program setting, which the frame's store keeps with the user's settings.
  std::string GetShownWarnings() const;
  void SetShownWarnings(const std::string& key);
  bool FShowTradeGrp = true;
  std::int32_t FRefDockingStyle = 2;  // top
  std::int32_t FMenuDockingStyle = 2;
  std::string FCurrentLangName;
  std::int32_t FMenuLeft = 0, FMenuTop = 0, FMenuWidth = 0, FMenuHeight = 0;
};

// Whether the manager's server answers a ping.
bool ManagerServerReachable();

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // serverReachable is the connection watcher's and the Ping command's
  // question; it is asked on the watcher's task as well.
  explicit TfmMain(std::function<bool()> serverReachable = ManagerServerReachable, QWidget* parent = nullptr);
  ~TfmMain() override;

  TMainFrameModel& Model() { return model_; }
  TfmMainComponent* FormComponent() const { return component_; }
  TvqPropertiesStore* Store() const { return store_; }
  QMdiArea* MdiArea() const { return area_; }
  TMDIBar* MdiBar() const { return bar_; }
  QLabel* StatusLabel() const { return status_; }
  // Shows the station's web address at the right of the status bar.
  void ShowWebAddress(const std::string& address);
  QLabel* WebAddressLabel() const { return webAddress_; }
  // The state shown in the menu bar's corner while the status bar is hidden.
  QLabel* MenuStatusLabel() const { return menuStatus_; }
  QAction* ConnectAction() const { return bsConnect_; }

  // The first showing's work: connected state, the watcher task, the
  // status bar's visibility, the menu rights.
  void StartWatching(bool showStatusBar);
  void StopWatching();
  int WatcherTask() const { return watcher_; }

  // Merges a reference-book menu after the "Connected" item; its actions
  // carry their tags in data().
  void MergeMenu(QMenu* menu);
  // Enables and shows the merged items by the user's rights.
  void ApplyMenuRights();
  // Enables the main-menu items by the modal state and the connection.
  void UpdateMenuEnabling();
  // Message 1435 (a reference editor saved): the rights, then the enabling,
  // then AfterMenuRights (the reference-book menu's own update).
  void UpdateMenuState();
  std::function<void()> AfterMenuRights;

  // The one way to open an editor window: cancels modal dialogs; Count 0 is
  // the window limit (4), below 1 no window is reused; otherwise the
  // Count-th open child of the class is brought forward. create makes the
  // form, parented by the frame.
  QWidget* openMdiWindow(const QMetaObject& formClass, const std::function<QWidget*(QWidget*)>& create, int count);
  template <class F>
  F* openMdiWindow(int count) {
    return static_cast<F*>(openMdiWindow(
        F::staticMetaObject, [](QWidget* owner) { return new F(owner); }, count));
  }
  // The smallest window number n >= 1 no open child of exactly that class carries.
  int NextFreeWindowNumber(const QMetaObject& formClass) const;
  // Calls the download hooks for user.ini, dflt.ini and tmpl.ini.
  void FetchServerSettings();
  // Appends a property name to the store entry of the frame itself.
  void AddStoredProperty(const std::string& name);
  // The Ping button's answer: "Ok" or "Error".
  std::string Ping() const;
  // The Ping button: the answer in an information box, a failure in an error box.
  void PingServer();
  // The menu's windows: the about box (modal), the server status window
  // (made once) and the password change of the logged-in user.
  void ShowAbout();
  // What the about box reports of this station: its server and settings,
  // the connection, and the cube engine when one is loaded.
  TAboutContext AboutContext() const;
  void ShowServerStatus();
  void ChangeOwnPassword();
  // The Help menu's two help actions call handler with their tag (1 context
  // help, 2 interface help); they are enabled only while a handler is set.
  void SetHelpHandler(std::function<void(int tag)> handler);
  bool HasHelpHandler() const { return static_cast<bool>(helpHandler_); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowConnected();
  QMenu* AddMenu(const char* name, const char* caption);
  // The roles collection's changes (stages 0 and 1) apply the menu rights again.
  void RolesChanged(const TNotifyArgs& args);
  void UnbindRoles();
  // The watcher's network events: the server's connection lost makes the
  // frame disconnected at once (on the watcher's task).
  void ServerEvent(const TTaskSignal& signal);
  // The active child's tool bar shows as a bar of the frame (made from the
  // child's own bar at its first activation, gone with the child); the
  // bars of the other children are hidden.
  void MdiChildActivated(QMdiSubWindow* activated);

  TMainFrameModel model_;
  TfmMainComponent* component_;
  TvqPropertiesStore* store_;
  QMdiArea* area_;
  TMDIBar* bar_;
  QLabel* status_;
  QLabel* webAddress_ = nullptr;
  QLabel* menuStatus_;
  QAction* bsConnect_ = nullptr;
  std::function<bool()> serverReachable_;
  int watcher_ = 0;
  std::atomic<bool> stopping_{false};
  TReferentCollection* roles_ = nullptr;
  std::function<void(int tag)> helpHandler_;
};

}  // namespace vq
