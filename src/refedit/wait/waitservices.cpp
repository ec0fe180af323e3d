#include "refedit/wait/waitservices.h"

#include <QApplication>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "kernel/taskkernel.h"
#include "refedit/wait/processwindow.h"
#include "refs/items/referent.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/dialogs.h"
#include "ui/guibridge.h"
#include "ui/waitcursor.h"
#include "ui/waitwindow.h"

namespace vq {
namespace {

constexpr int kMaxReportedMessages = 7;

int ErrorCodeOf(const Exception& e) {
  if (const auto* p = dynamic_cast<const ProcessErrorException*>(&e)) return p->GetErrorCode();
  return e.HelpContext;
}

}  // namespace

void RunWithWaitWindow(const std::function<void()>& proc, const std::string& message,
                       const TWaitWindowOptions& options) {
  TWaitCursor hourglass;
  const bool gui = GuiBridgeInstalled();
  if (options.Modal) {
    if (gui) ShowWaitWindow(TranslateToWide(message), options.Avi, kWaitWindowDelayMs, nullptr, options.Count);
    ScopeExit hide([gui] {
      if (gui) HideWaitWindow();
    });
    proc();
    return;
  }
  if (!gui) {
    proc();
    return;
  }
  StartProcessWindow(message, options.Avi, kWaitWindowDelayMs, options.AviName, options.Count);
  ScopeExit stop([] { StopProcessWindow(); });
  RunInKernelTask(proc, 100, "RunWithWaitWindow");
}

void StepWaitWindows() {
  if (!GuiBridgeInstalled()) return;
  // A kernel task steps through the GUI thread: only it may touch windows.
  if (GetTaskHandle() != 0) {
    RunSynchroProc({}, false, nullptr, [](TTaskParams&) { StepWaitWindows(); });
    return;
  }
  if (WaitWindowState().Nesting() > 0) StepWaitWindow(0);
  StepProcessWindow();
}

void ProcessListWorker(TProcessListTreadRec& rec, const std::function<void()>& step) {
  std::vector<std::string> messages;
  std::vector<TReferentItem*> failed;
  bool truncated = false;
  bool firstFailure = true;
  int code = -1;
  std::vector<TReferentItem*>& list = *rec.List;
  for (size_t i = list.size(); i-- > 0;) {
    TReferentItem* item = list[i];
    ScopeExit stepped([&] { step(); });
    try {
      rec.Callback(item);
    } catch (const EAbort&) {
      failed.clear();
      throw;
    } catch (const Exception& e) {
      const int itemCode = ErrorCodeOf(e);
      if (firstFailure)
        code = itemCode;
      else if (code != itemCode)
        code = -1;
      firstFailure = false;
      failed.push_back(item);
      if (std::find(messages.begin(), messages.end(), e.Message()) != messages.end()) continue;
      if (static_cast<int>(messages.size()) < kMaxReportedMessages)
        messages.push_back(e.Message());
      else if (!truncated) {
        messages.push_back("...");
        truncated = true;
      }
    }
  }
  if (failed.empty()) return;
  if (rec.KeepFailed) list = failed;
  std::string text = Format(Translate("Following errors occured while %s:"), {TVarRec(rec.OperationName)});
  for (const std::string& m : messages) text += "\n" + m;
  Exception report(text);
  report.HelpContext = code;
  throw report;
}

void ProcessItemsList(std::vector<TReferentItem*>* list, const std::string& operationName, bool keepFailed, bool modal,
                      TCommonAVI avi, const std::string& message, const std::function<void(TReferentItem*)>& callback) {
  if (list == nullptr || !callback) return;
  TProcessListTreadRec rec{list, callback, operationName, keepFailed};
  TWaitWindowOptions options;
  options.Modal = modal;
  options.Count = static_cast<int>(list->size());
  options.Avi = avi;
  RunWithWaitWindow([&rec] { ProcessListWorker(rec, &StepWaitWindows); }, message, options);
}

std::string ItemsText(const std::vector<TReferentItem*>& items) {
  std::vector<std::string> names;
  for (TReferentItem* item : items)
    if (item != nullptr) names.push_back(item->GetItemName());
  std::string text;
  const bool cut = items.size() >= 8;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += "\n";
    if (cut && i == 6) {
      text += "...";
      break;
    }
    text += names[i];
  }
  return text;
}

}  // namespace vq
