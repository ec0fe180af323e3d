// The remote view window (TfmSpyForm) over TSpyViewModel: the station and
// local address choices, the monitor that shows the station's screen and
// passes clicks and key presses back, the status line and the snapshot
// button; and the devices editor's hidden "Remote &View" command that opens
// it. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "designers/remoteview/spyview.h"

class QAction;
class QComboBox;
class QFrame;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace vq {

class TReferentItem;
class TSpyMonitor;
class TUserDialogs;

class TfmSpyForm : public QDialog {
  Q_OBJECT

 public:
  explicit TfmSpyForm(TSpyViewSetup setup, QWidget* parent = nullptr);
  ~TfmSpyForm() override;

  TSpyViewModel& Model() { return model_; }
  // Fills the local address choice and selects the first address.
  void SetLocalAddresses(const std::vector<std::string>& addresses);
  // The station's caption, ports and monitor size; with exactly one local
  // address the stream is requested at once. A missing station raises.
  void SelectStation(int32_t ident);
  // Sizes the monitor, opens the receiver and requests the stream; errors
  // pass on with spying left off.
  void StartSpy();

  QWidget* Monitor() const;
  QComboBox* StationCombo() const { return bcCashStation_; }
  QComboBox* AddressCombo() const { return bcLocalIP_; }
  QAction* StartAction() const { return aStartSpy_; }
  QAction* ResetAction() const { return aReset_; }
  QAction* ShotAction() const { return aTakeShot_; }
  QString StatusText() const;
  // Whether the monitor keeps the station's size inside a scrolling box.
  bool MonitorScrolls() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape and the window's other ways out stop the stream as closing does.
  void done(int result) override;

 private:
  void FillStations();
  void SizeMonitorToResolution();
  void UpdateActions();
  void StartSpyReporting();
  void TakeShot();

  TSpyViewModel model_;
  QToolBar* bmTools_;
  QComboBox* bcCashStation_;
  QComboBox* bcLocalIP_;
  QAction* aStartSpy_;
  QAction* aReset_;
  QAction* aTakeShot_;
  QFrame* pnlMain_;
  QScrollArea* sbMonitor_;
  TSpyMonitor* imgMonitor_;
  QStatusBar* sbMain_;
};

// Opens the view of station ident modally; true once it was shown. A
// station that cannot be selected raises and the view is gone.
bool ShowCashSpy(int32_t ident, const TSpyViewSetup& setup);

// The devices editor's command on the first selected station: error 5097
// without a remote view module, else the view through dialogs.
void SpyCashExecute(TReferentItem* item, const TSpyViewSetup& setup, TUserDialogs& dialogs);

// Registers "Remote &View" for cash stations, once; it is never offered.
// setup gives the manager's folders and server when it runs; a later call
// replaces it.
void RegisterRemoteViewAction(std::function<TSpyViewSetup()> setup);

}  // namespace vq
