#include "ui/guibridge.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "core/text/localize.h"
#include "kernel/errorkernel.h"
#include "kernel/task0notify.h"
#include "rtl/clock.h"
#include "ui/guibridge_p.h"
#include "ui/vqapplication.h"

namespace vq {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The error-file check on idle runs at most this often: it reads file sizes.
constexpr int64_t kCutLogIntervalMs = 1000;

// The bridge's QObject receives the wake-up events. It is made once and kept
// for the life of the process: other threads may still hold the notify
// function for a moment after the bridge is removed, and posting to a
// deleted object would be fatal.
class TBridgeObject : public QObject {
 public:
  bool event(QEvent* e) override;
};

struct TBridgeState {
  bool installed = false;
  TBridgeObject* object = nullptr;
  std::atomic<bool> active{false};  // read by other threads in Notify
  std::atomic<bool> wakePending{false};
  std::optional<TBatonRelease> released;  // engaged while the loop blocks
  std::function<void(const TTaskSignal&)> signalHandler;
  QMetaObject::Connection aboutToBlock;
  QMetaObject::Connection awake;
  int64_t lastLogCut = 0;
  TGuiBridgeStats stats;
};

TBridgeState& State() {
  static TBridgeState state;
  return state;
}

// Any thread: asks the GUI loop for one wake-up; repeated requests before it
// is handled fold into one event.
void Notify() {
  TBridgeState& s = State();
  if (!s.active.load(std::memory_order_acquire)) return;
  if (s.wakePending.exchange(true, std::memory_order_acq_rel)) return;
  QCoreApplication::postEvent(s.object, new QEvent(kWakeEvent), Qt::HighEventPriority);
}

void Reacquire() {
  TBridgeState& s = State();
  if (s.released) s.released.reset();
}

std::atomic<bool>& TraceOn() {
  static std::atomic<bool> on{false};
  return on;
}

void Trace(const std::string& line) {
  if (TraceOn().load(std::memory_order_relaxed)) ErrorKernel().OutStringToLog(3, line);
}

void OnAboutToBlock() {
  TBridgeState& s = State();
  if (s.released || GetNoSwitchMode()) return;
  Trace("OnIdleProc start");
  int64_t now = CurrentClock().NowMs();
  if (now - s.lastLogCut >= kCutLogIntervalMs) {
    s.lastLogCut = now;
    ErrorKernel().CutErrorFileIfNeed();
  }
  ++s.stats.Releases;
  Trace("OnIdleProc end");
  s.released.emplace();
}

void TakeSignals() {
  TBridgeState& s = State();
  TTaskSignal signal;
  while (GetSignalWithTimeOut(signal, 0)) {
    if (!s.signalHandler) continue;
    try {
      s.signalHandler(signal);
    } catch (const std::exception& e) {
      ErrorKernel().OutStringToLog(0, std::string("GUI signal handler failed: ") + e.what());
    }
  }
}

void Wake() {
  TBridgeState& s = State();
  s.wakePending.store(false, std::memory_order_release);
  if (!s.installed) return;
  Reacquire();
  Trace("OnMessageProc start");
  ++s.stats.Wakeups;
  ExecuteSynchroProcs();
  TakeSignals();
  Trace("OnMessageProc end. Msg=" + std::to_string(static_cast<int>(kWakeEvent)));
}

bool TBridgeObject::event(QEvent* e) {
  if (e->type() == kWakeEvent) {
    Wake();
    return true;
  }
  return QObject::event(e);
}

}  // namespace

namespace guibridge {

void BeforeDelivery(int depth) {
  TBridgeState& s = State();
  if (!s.installed) return;
  Reacquire();
  // A GUI thread busy with a stream of events would starve the tasks; past
  // the switch limit it lets them run once.
  if (depth == 0 && TaskSwitchDue()) TBatonRelease yield;
}

void ApplicationGone() { RemoveGuiBridge(); }

}  // namespace guibridge

namespace {

// Two error messages carry a text of the user interface as an argument:
// argument 1 of error 3813 and argument 4 of error 5303 are translated.
void TranslateErrorArgument(int32_t code, int position, std::string& text) {
  if ((code == 3813 && position == 1) || (code == 5303 && position == 4)) text = Translate(text);
}

}  // namespace

void InstallGuiBridge() {
  TBridgeState& s = State();
  if (s.installed) return;
  auto* app = dynamic_cast<TvqApplication*>(QCoreApplication::instance());
  if (!app) throw ETaskKernelError("The GUI bridge needs the program's application object");
  if (QThread::currentThread() != app->thread()) throw ETaskKernelError("The GUI bridge runs on the GUI thread");
  if (GetTaskHandle() != 0) throw ETaskKernelError("The GUI thread must be task 0");
  if (!s.object) s.object = new TBridgeObject;
  auto* dispatcher = QAbstractEventDispatcher::instance(app->thread());
  s.aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, s.object, &OnAboutToBlock,
                                    Qt::DirectConnection);
  s.awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, s.object, &Reacquire, Qt::DirectConnection);
  s.stats = {};
  s.installed = true;
  s.active.store(true, std::memory_order_release);
  IgnoreErrors({3});
  SetErrorArgTranslateHook(&TranslateErrorArgument);
  SetSynchroNotify(&Notify);
  SetTask0SignalNotify(&Notify);
  // Whatever was queued before the bridge existed gets its wake-up now.
  Notify();
}

void RemoveGuiBridge() {
  TBridgeState& s = State();
  if (!s.installed) return;
  SetSynchroNotify(nullptr);
  SetTask0SignalNotify(nullptr);
  SetErrorArgTranslateHook(nullptr);
  s.active.store(false, std::memory_order_release);
  QObject::disconnect(s.aboutToBlock);
  QObject::disconnect(s.awake);
  Reacquire();
  s.signalHandler = nullptr;
  s.installed = false;
}

bool GuiBridgeInstalled() { return State().installed; }

void EnsureGuiBaton() { Reacquire(); }

void SetGuiSignalHandler(std::function<void(const TTaskSignal&)> handler) {
  State().signalHandler = std::move(handler);
}

void SetGuiBridgeTrace(bool on) { TraceOn() = on; }

TGuiBridgeStats GuiBridgeStats() { return State().stats; }

void RunInKernelTask(std::function<void()> proc, int pollInterval, std::string_view taskName) {
  if (!GuiBridgeInstalled()) throw ETaskKernelError("RunInKernelTask needs the GUI bridge");
  // In no-switch mode no task may run beside this one: the procedure runs here.
  if (GetNoSwitchMode()) {
    proc();
    return;
  }
  struct Outcome {
    bool done = false;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
  };
  auto outcome = std::make_shared<Outcome>();
  QEventLoop loop;
  outcome->loop = &loop;
  NewTask(
      [outcome, proc = std::move(proc)] {
        std::exception_ptr error;
        try {
          proc();
        } catch (...) {
          error = std::current_exception();
        }
        RunSynchroProc({}, false, nullptr, [outcome, error](TTaskParams&) {
          outcome->error = error;
          outcome->done = true;
          if (outcome->loop) outcome->loop->quit();
        });
      },
      32764, nullptr, taskName.substr(0, 255));
  if (!outcome->done) loop.exec();
  // A quit of the application ends every running loop, this one too, while
  // the procedure still works on its caller's state: its end is waited for.
  while (!outcome->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  outcome->loop = nullptr;
  EnsureGuiBaton();
  if (outcome->error) std::rethrow_exception(outcome->error);
}

}  // namespace vq
