// The GUI loop's bridge to the task kernel. The GUI thread is task 0: it
// gives the baton up while its event loop blocks and takes it back before
// any event is delivered, so kernel tasks run while the windows idle and
// never while a window's code runs. Queued synchronised procedures and
// signals for task 0 wake the loop, which runs the procedures and hands the
// signals to the installed handler. No polling: every wake-up is an event.
//
// Everything here runs on the GUI thread unless a function says otherwise.
#pragma once

#include <functional>
#include <string_view>

#include "kernel/taskkernel.h"

namespace vq {

// Installs the bridge on the running application (a TvqApplication, see
// vqapplication.h). The calling thread must be the application's thread and
// task 0 already (TTask0Scope or SetCurrentThreadAsNewTask0). Tells the error
// kernel to ignore error 3 and to translate the interface texts that errors
// 3813 (argument 1) and 5303 (argument 4) carry. Raises ETaskKernelError when
// the caller is not task 0 or no TvqApplication exists.
void InstallGuiBridge();

// Takes the bridge off again: the GUI thread holds the baton afterwards, no
// kernel event wakes the loop any more and error arguments stay untranslated.
// Nothing when it is not installed.
void RemoveGuiBridge();

bool GuiBridgeInstalled();

// Takes the baton back when the GUI thread gave it up in a blocking loop.
// Code that runs right after a nested event loop returned (exec of a dialog)
// calls it, because a loop may end on a bare wake-up without delivering an
// event. Cheap when the baton is held.
void EnsureGuiBaton();

// The handler of the signals that reach task 0 while its loop runs: each
// signal is taken from the queue and passed here; without a handler it is
// dropped. An empty function removes the handler.
void SetGuiSignalHandler(std::function<void(const TTaskSignal&)> handler);

// Runs proc in a new kernel task (the name cut to 255 characters) and returns
// when it has ended, keeping the windows alive meanwhile through a local
// event loop; the exception proc raised is raised again here. pollInterval is
// accepted for the callers' sake: the loop wakes on the task's end, not by
// polling. Needs the bridge.
void RunInKernelTask(std::function<void()> proc, int pollInterval, std::string_view taskName);

// Counts of the bridge's own work since it was installed, for tests and the
// benchmark: loop wake-ups handled and baton hand-overs at blocking points.
// The idle and message trace: "OnIdleProc start"/"OnIdleProc end" around each
// hand-over before the loop sleeps, "OnMessageProc start"/"OnMessageProc end.
// Msg=%d" around each wake-up, logged at level 3. Off unless debugging.
void SetGuiBridgeTrace(bool on);

struct TGuiBridgeStats {
  long Wakeups = 0;
  long Releases = 0;
};
TGuiBridgeStats GuiBridgeStats();

}  // namespace vq
