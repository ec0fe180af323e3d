// The program body of the manager station: start-up in its fixed order, the
// login, the message loop, and the shutdown that saves every form's store,
// sends the server-kept settings back and stops every task.
#pragma once

#include <functional>

namespace vq {

// The exit mode: while on, the program ends through TerminateOwnProcess.
bool IsTerminateProcessForExit();
void SetTerminateProcessForExit(bool value);
// Ends the process at once with exitCode, after the logs are flushed; a
// negative code raises ERangeError instead.
[[noreturn]] void TerminateOwnProcess(int exitCode);

// Saves every store of every form (read-only files made writable first,
// failures swallowed per store), runs destroyForms (a failure is logged),
// sends user.ini and tmpl.ini back after a successful login, closes the
// fatal log, runs the final hook and ends the kernel tasks. Never raises.
void ShutdownManagerStation(const std::function<void()>& destroyForms);

// The whole program after the application object exists: answers the exit code.
int RunManagerStation(int argc, char** argv);

}  // namespace vq
