// The steps of the login form, the main frame and the program body that a
// test or the edit station puts in place of the manager's own: required hooks
// with do-nothing defaults, filled by InitManagerHooks (managerhooks.h) at
// start-up. Everything else the shell calls directly.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "kernel/programcontext.h"
#include "rtl/requiredhook.h"

namespace vq {

class TManUserInfo;
class TfmEnter;

// (step, count) of a long load; answers false to stop.
using TProgressProc = std::function<bool(int step, int count)>;

// The login form's own steps, which the manager's start-up passes to the form
// (ManagerLoginSteps) and a test leaves out or replaces: its station is started
// already, it does without the pictures, it stops before the preparation. An
// empty step is skipped.
struct TLoginSteps {
  // Starts the station's network.
  std::function<void(const std::string& clientName, const std::string& iniFile)> NetKernelInit;
  // The login form is built: the manager loads the image lists meanwhile.
  std::function<void(TfmEnter& form)> FormConstructed;
  // The preparation after the collections are loaded and synchronised.
  std::function<void()> Preparation;
};

// Raises when the server refuses the user. Tests count the re-logins of a reconnection.
inline Hook<void(const std::string& user, const std::string& password, TManUserInfo& record)> LoginHook{
    [](const std::string&, const std::string&, TManUserInfo&) {}};
// The reference collections' creation, load and synchronisation after the
// login. The login tests run them without a chain of collections.
inline Hook<void()> LocalDBPreparedHook{[] {}};
inline Hook<void(const TProgressProc& progress)> ReferenceLoaderHook{[](const TProgressProc&) {}};
inline Hook<void(const TProgressProc& progress)> SyncAfterLoginHook{[](const TProgressProc&) {}};
// The last step of the shutdown (closing the collections). The shutdown test
// marks when it runs.
inline Hook<void()> FinalShutdownHook{[] {}};

inline const TRequiredHook kLoginRequired{"LoginHook", LoginHook};
inline const TRequiredHook kLocalDBPreparedRequired{"LocalDBPreparedHook", LocalDBPreparedHook};
inline const TRequiredHook kReferenceLoaderRequired{"ReferenceLoaderHook", ReferenceLoaderHook};
inline const TRequiredHook kSyncAfterLoginRequired{"SyncAfterLoginHook", SyncAfterLoginHook};
inline const TRequiredHook kFinalShutdownRequired{"FinalShutdownHook", FinalShutdownHook};

// Shows a failure of the shell to the user in an error box.
void ShowShellError(std::exception_ptr error);
// Failures go through the program's dialogs: a test scripts ShowShellError to
// collect them, an unattended program drops them.
inline void ReportShellError(std::exception_ptr error) { ProgramDialogs().RunModal(&ShowShellError, error); }

}  // namespace vq
