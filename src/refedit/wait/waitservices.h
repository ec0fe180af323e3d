// Long work behind a wait window: RunWithWaitWindow runs a procedure in a
// task of the task kernel while the GUI thread keeps its windows alive, and
// ProcessItemsList calls a procedure for every item of a list, collecting
// the errors into one report. ItemsText gives the names of a list for a
// question. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {

class TReferentItem;

// Standard animations of the process window.
enum TCommonAVI : uint8_t { aviNone = 0, aviCopyFile = 5, aviUndo = 8 };

struct TWaitWindowOptions {
  // An animation resource; empty for none.
  std::string AviName;
  // true: the procedure runs right here under the thread wait window;
  // false: in a kernel task under the process window.
  bool Modal = false;
  // Steps the procedure reports (the progress bar).
  int Count = 0;
  TCommonAVI Avi = aviNone;
};

// The delay before either wait window appears.
inline constexpr int kWaitWindowDelayMs = 500;

// Runs proc behind a wait window with the hourglass cursor; its exception
// passes on after the windows are closed and the cursor restored. Outside a
// running GUI (no bridge) the procedure runs directly.
void RunWithWaitWindow(const std::function<void()>& proc, const std::string& message,
                       const TWaitWindowOptions& options);

// Advances whichever wait window runs by one step.
void StepWaitWindows();

// One run of ProcessItemsList.
struct TProcessListTreadRec {
  std::vector<TReferentItem*>* List = nullptr;
  std::function<void(TReferentItem*)> Callback;
  std::string OperationName;
  // Afterwards the list holds only the items that failed, in failure order.
  bool KeepFailed = false;
};

// The worker: the items from last to first, step called after each. EAbort
// empties the failed list and passes on. Other failures are recorded (a
// message once; from the eighth distinct message a single "..."), and at the
// end raise "Following errors occured while %s:" with one message a line and
// as help context the first failure's code, or -1 when the codes differ.
void ProcessListWorker(TProcessListTreadRec& rec, const std::function<void()>& step);

// The worker behind a modal wait window with Count = the list's size.
// Nothing for a missing list or callback.
void ProcessItemsList(std::vector<TReferentItem*>* list, const std::string& operationName, bool keepFailed, bool modal,
                      TCommonAVI avi, const std::string& message, const std::function<void(TReferentItem*)>& callback);

// The display names, one a line, null entries skipped; of 8 or more entries
// the first six and a line "...".
std::string ItemsText(const std::vector<TReferentItem*>& items);

}  // namespace vq
