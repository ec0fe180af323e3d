// The program body of the manager station: start-up in its fixed order, the
// login, the message loop, and the shutdown that saves every form's store,
// sends the server-kept settings back and stops every task.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "http/pluginsmgr.h"
#include "rtl/hook.h"

namespace vq {

struct TLoginSettings;
class TfmMain;
class TRefMenu;

// The exit mode: while on, the program ends through TerminateOwnProcess.
bool IsTerminateProcessForExit();
void SetTerminateProcessForExit(bool value);
// Ends the process at once with exitCode, after the logs are flushed; a
// negative code raises ERangeError instead.
[[noreturn]] void TerminateOwnProcess(int exitCode);

// Stops the HTTP server, then saves every store of every form (read-only files made writable first,
// failures swallowed per store), runs destroyForms (a failure is logged),
// sends user.ini and tmpl.ini back after a successful login, closes the
// fatal log, runs closeSession (the manager's CloseLoginSession) and ends the
// kernel tasks. Never raises.
void ShutdownManagerStation(const std::function<void()>& destroyForms, const std::function<void()>& closeSession);

// The station's HTTP server as the manager starts it after the login: on
// loopback, with TLS (its keys beside the program) and the fallback port, on
// the port of the switch httpport= or the login settings; registers the build
// information metric. Answers the port, -1 when the server could not start.
int StartStationHTTPServer(const std::vector<std::string>& args, const TLoginSettings& settings);
// The address of the station's web interface on port ("https://127.0.0.1:<port>/"
// with TLS); the start above logs it and the main frame's status bar shows it.
std::string StationWebAddress(int port);
// Where the station keeps its httpKeys folder: beside the program unless set
// (an empty folder goes back to beside the program).
void SetStationKeysBaseFolder(std::string folder);
// After login: loads the editor plug-ins of the settings' folder, which
// starts the HTTP server (StartStationHTTPServer) for them; answers their menu entries.
TVQ7PluginMenuInfoList LoadStationPlugins(const std::vector<std::string>& args, const TLoginSettings& settings);
// After login, around the plug-ins' loading (load loads them): the default
// only loads; the program's HTTP-side windows set up the plug-in windows
// before, and the plug-ins' menu entries and the start page after.
using TLoadStationPlugins = std::function<TVQ7PluginMenuInfoList()>;
inline Hook<void(TfmMain& frame, TRefMenu& menu, const TLoadStationPlugins& load)> StationWindowsHook{
    [](TfmMain&, TRefMenu&, const TLoadStationPlugins& load) { load(); }};
// Closes the port and waits for the requests being served; nothing when no server runs.
void StopStationHTTPServer();

// The editors open the forms they ask for (usage forms, the main editor of
// an item) in the frame, through the menu's windows, while the menu lives.
void OpenEditorFormsIn(TRefMenu& menu);

// What a successful login sets up before the frame shows: the editor forms,
// the link chooser and registrations, and the reference-book menu merged into
// frame (Reports hidden when it holds no report). Answers the menu, owned by frame.
TRefMenu* SetUpReferenceMenu(TfmMain& frame, const std::vector<std::string>& args, const TLoginSettings& settings);

// Asks the running manager to end as the user would and then start again
// with the same arguments; safe from any thread (the frame closes on the GUI
// thread). Nothing happens before the frame shows.
void RequestManagerRestart();
// Whether a restart was asked for; RunManagerStation then starts the program again.
bool ManagerRestartRequested();

// The whole program after the application object exists: answers the exit code.
int RunManagerStation(int argc, char** argv);

}  // namespace vq
