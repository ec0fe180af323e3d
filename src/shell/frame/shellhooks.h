// The login form's steps that the program's start-up supplies (the manager's
// own, or a test's in their place), and how the shell shows its failures.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "kernel/programcontext.h"

namespace vq {

class TManUserInfo;
class TfmEnter;

// (step, count) of a long load; answers false to stop.
using TProgressProc = std::function<bool(int step, int count)>;

// The login form's own steps, which the manager's start-up passes to the form
// (ManagerLoginSteps) and a test leaves out or replaces: its station is started
// already, it does without the pictures, it loads without a chain of
// collections, it counts the re-logins of a reconnection. An empty step is
// skipped.
struct TLoginSteps {
  // Starts the station's network.
  std::function<void(const std::string& clientName, const std::string& iniFile)> NetKernelInit;
  // The login form is built: the manager loads the image lists meanwhile.
  std::function<void(TfmEnter& form)> FormConstructed;
  // Logs user in on the server and fills record; raises when the server
  // refuses the user. A reconnection logs in again through it.
  std::function<void(const std::string& user, const std::string& password, TManUserInfo& record)> Login;
  // The reference collections' creation once the local databases are prepared.
  std::function<void()> LocalDBPrepared;
  // Their load, then their synchronisation, with the login's progress.
  std::function<void(const TProgressProc& progress)> ReferenceLoader;
  std::function<void(const TProgressProc& progress)> SyncAfterLogin;
  // After the synchronisation: the current user's record follows its item
  // and the data languages' dictionaries come from the server.
  std::function<void()> UserAndLanguages;
  // The preparation after the collections are loaded and synchronised.
  std::function<void()> Preparation;
};

// Shows a failure of the shell to the user in an error box.
void ShowShellError(std::exception_ptr error);
// Failures go through the program's dialogs: a test scripts ShowShellError to
// collect them, an unattended program drops them.
inline void ReportShellError(std::exception_ptr error) { ProgramDialogs().RunModal(&ShowShellError, error); }

}  // namespace vq
