// The login form: reads the ini file and starts the station's network at
// creation; its OK logs the user in on the reference server, prepares the
// local databases, loads the collections with a progress bar (Exit aborts)
// and runs the manager's preparation. TLoginController holds the rules and
// talks to the window through ILoginView; TfmEnter is that window.
// GUI thread only.
#pragma once

#include <QDialog>

#include <exception>
#include <string>
#include <vector>

#include "rtl/set.h"
#include "rtl/typinfo.h"
#include "shell/frame/managerini.h"
#include "shell/frame/shellhooks.h"
#include "ui/formplacement.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vq {

class TvqPropertiesStore;

VQ_ENUM(TLoginFormOption, lfoNone, lfoAutoLogin, lfoNameFixed, lfoPassFixed);
VQ_SET(TLoginFormOptions, TLoginFormOption);

// Modal results of the form.
inline constexpr int kLoginResultNone = 0;
inline constexpr int kLoginResultOk = 1;
inline constexpr int kLoginResultCancel = 2;
inline constexpr int kLoginResultAbort = 3;

class ILoginView {
 public:
  virtual ~ILoginView() = default;
  virtual std::string AccountText() const = 0;
  virtual std::string PasswordText() const = 0;
  virtual std::string ServerText() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetAccountEnabled(bool enabled) = 0;
  virtual void SetPasswordEnabled(bool enabled) = 0;
  // Loading: the progress bar and its label on, the edits, labels, OK and the server box off.
  virtual void SetLoading(bool loading) = 0;
  virtual void SetExitEnabled(bool enabled) = 0;
  virtual void SetProgress(int maximum, int position) = 0;
  virtual void SetLoadText(const std::string& text) = 0;
  virtual void ShowServerBox(bool visible, const std::string& current, const std::vector<std::string>& servers) = 0;
  virtual bool ServerBoxVisible() const = 0;
  virtual std::vector<std::string> ServerBoxItems() const = 0;
  virtual void ShowError(std::exception_ptr error) = 0;
  virtual void FocusPassword() = 0;
  // Exit during the load: asks whether to abort it (and quit); true to abort.
  virtual bool ConfirmAbort() = 0;
  // Lets the window handle pending input (Exit during the load).
  virtual void ProcessMessages() = 0;
  // A step of bringing the local databases up to date from the server; the
  // window shows it in place of the password.
  virtual void ShowBootstrapStep(const std::string& text) { SetLoadText(text); }
};

class TLoginController {
 public:
  explicit TLoginController(ILoginView& view, TLoginSteps steps = {}) : view_(view), steps_(std::move(steps)) {}
  // The steps around the login; a test may change them before it logs in.
  TLoginSteps& Steps() { return steps_; }

  // The form's creation: caption, ini file (the first argument when it names
  // an existing file, else ./vq7man.ini), settings, network start and the
  // manager ini loader. A failure is shown and answers false: the program
  // then closes.
  bool Create(const std::vector<std::string>& args, const std::string& restoredAccount);
  const TLoginSettings& Settings() const { return settings_; }
  const std::string& IniFileName() const { return iniFile_; }

  TLoginFormOptions Options() const { return options_; }
  // Stores the options; auto login requests the login, the fixed ones lock the edits.
  void SetOptions(TLoginFormOptions options);
  // OK is enabled with auto login, or when ready with account and password given.
  bool OkEnabled() const;
  bool Busy() const { return busy_; }
  bool Ready() const { return ready_; }
  // Message 1025: the image lists are ready; a requested login starts now.
  int ImagesLoaded();
  void SetReady(bool ready) { ready_ = ready; }
  // Enter in the account edit only moves the focus (false); elsewhere it
  // requests the login. While a login runs Enter does nothing (false).
  bool EnterPressed(bool inAccountEdit);
  bool LoginRequested() const { return loginRequested_; }
  // Exit: sets the abort flag; true when the form may close now. During the
  // load the view is asked first, and only a confirmed abort sets the flag.
  bool ExitPressed();
  // Ctrl+Alt+S: shows or hides the server box.
  void ToggleServerBox();

  // OK: the whole login. Answers the modal result: 0 when the form stays
  // open (failed login, OK disabled), 1 when loaded, 3 when aborted.
  int Execute();
  // The load's progress: (step, count); false once Exit was pressed.
  bool Progress(int step, int count);

 private:
  void PrepareLocalDatabases();

  ILoginView& view_;
  TLoginSteps steps_;
  TLoginSettings settings_;
  std::string iniFile_ = "./vq7man.ini";
  std::string serverName_;
  bool busy_ = false;
  bool abort_ = false;
  // A try got as far as the collections' creation.
  bool sessionStarted_ = false;
  bool ready_ = true;
  bool loginRequested_ = false;
  TLoginFormOptions options_;
};

// A line edit whose text a store keeps.
class TvqEditComponent : public TvqWidgetComponent {
  VQ_OBJECT(TvqEditComponent, TvqWidgetComponent)

 public:
  using TvqWidgetComponent::TvqWidgetComponent;
  std::string GetText() const;
  void SetText(const std::string& text);
};

class TfmEnter : public QDialog, public ILoginView {
  Q_OBJECT

 public:
  // Creates the form and runs the controller's creation with args; steps are
  // the program's own around the login.
  explicit TfmEnter(const std::vector<std::string>& args, TLoginSteps steps = {}, QWidget* parent = nullptr);
  ~TfmEnter() override;
  TLoginController& Controller() { return controller_; }
  bool CreatedOk() const { return createdOk_; }
  // OK: runs the login and closes the form with its result.
  void LoginOk();
  // The controls, for tests and screenshots.
  QLineEdit* AccountEdit() const { return meAcnt_; }
  QLineEdit* PasswordEdit() const { return mePass_; }
  QPushButton* OkButton() const { return btnOK_; }
  QPushButton* ExitButton() const { return btnExit_; }
  QProgressBar* ProgressBar() const { return pbLoad_; }
  QComboBox* ServerBox() const { return cbServer_; }
  TvqPropertiesStore* Store() const { return store_; }

  std::string AccountText() const override;
  std::string PasswordText() const override;
  std::string ServerText() const override;
  void SetCaption(const std::string& caption) override;
  void SetAccountEnabled(bool enabled) override;
  void SetPasswordEnabled(bool enabled) override;
  void SetLoading(bool loading) override;
  void SetExitEnabled(bool enabled) override;
  void SetProgress(int maximum, int position) override;
  void SetLoadText(const std::string& text) override;
  void ShowServerBox(bool visible, const std::string& current, const std::vector<std::string>& servers) override;
  bool ServerBoxVisible() const override;
  std::vector<std::string> ServerBoxItems() const override;
  void ShowError(std::exception_ptr error) override;
  void FocusPassword() override;
  bool ConfirmAbort() override;
  void ProcessMessages() override;
  void ShowBootstrapStep(const std::string& text) override;

 protected:
  // The form sees Enter before its controls (a focused button would take it
  // as a click): Enter means the login, never Exit.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void reject() override;

 private:
  void UpdateOk();

  TLoginController controller_;
  TvqFormComponent* component_;
  TvqEditComponent* account_;
  TvqPropertiesStore* store_;
  QLineEdit* meAcnt_;
  QLineEdit* mePass_;
  QComboBox* cbServer_;
  QProgressBar* pbLoad_;
  QLabel* lbLoad_;
  QLabel* lbAcnt_;
  QLabel* lbPass_;
  QPushButton* btnOK_;
  QPushButton* btnExit_;
  bool createdOk_ = false;
};

}  // namespace vq
