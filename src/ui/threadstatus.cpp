#include "ui/threadstatus.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "kernel/taskkernel.h"
#include "rtl/clockwait.h"
#include "rtl/format.h"

namespace vq {

namespace {
QPointer<TfmThreadStatus> gCurrent;
}  // namespace

TPriceCalcState GetPriceCalcQueueSize(const std::string& server) {
  TPriceCalcState state;
  TRPCResults results;
  try {
    if (RPCExecVarRec(server, "RPCGetPriceCalcQueueSize", {}, results, kPriceCalcTimeout) && !results.empty()) {
      state.State = results[0].VInteger();
      if (results.size() > 1) state.A = results[1].VInteger();
      if (results.size() > 2) state.B = results[2].VInteger();
    }
    // A server that does not know its queue says so with -1: its counters mean nothing then.
    if (state.State == -1) state.A = state.B = 0;
  } catch (const std::exception&) {
    state = {};
  }
  return state;
}

std::string PriceCalcText(const TPriceCalcState& s) {
  switch (s.State) {
    case 0:
      return Translate("Idle");
    case 1:
      return s.B != 0 ? Format(Translate("%d prepared"), {TVarRec(s.B)}) : Translate("Preparing");
    case 2: {
      // The format wants a percentage besides the two counts: the share of
      // the first counter in the second.
      const double percent = s.B != 0 ? 100.0 * s.A / s.B : 0.0;
      return Format(Translate("%.2n%% done %d/%d"), {TVarRec(percent), TVarRec(s.A), TVarRec(s.B)});
    }
    case 3:
      return Format(Translate("saving %d values"), {TVarRec(s.B)});
    case 4:
      return Translate("In Commit");
    default:
      return Translate("Busy");
  }
}

TfmThreadStatus::TfmThreadStatus(TQuery query, QWidget* parent)
    : TvqUnicodeForm(parent, Qt::Window), query_(std::move(query)) {
  setObjectName("fmThreadStatus");
  setAttribute(Qt::WA_DeleteOnClose);
  // The title of the command that opens it, not the class's name.
  SetCaption("Server Status");
  grid_ = new QTableWidget(2, 1, this);
  grid_->setObjectName("VG");
  grid_->horizontalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setVerticalHeaderLabels(
      {QString::fromStdString(Translate("Status")), QString::fromStdString(Translate("Price Calc"))});
  grid_->setItem(0, 0, new QTableWidgetItem);
  grid_->setItem(1, 0, new QTableWidgetItem);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  resize(320, 110);
  thread_ = std::thread([this] { Run(); });
}

TfmThreadStatus::~TfmThreadStatus() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_ = true;
    wake_.notify_all();
  }
  // The thread may be inside a remote call of at most a second; tasks run
  // meanwhile.
  TBatonRelease release;
  if (thread_.joinable()) thread_.join();
}

TfmThreadStatus* TfmThreadStatus::ShowThreadStatus(TQuery query) {
  if (!gCurrent) gCurrent = new TfmThreadStatus(std::move(query));
  gCurrent->show();
  gCurrent->raise();
  gCurrent->activateWindow();
  return gCurrent;
}

TfmThreadStatus* TfmThreadStatus::Current() { return gCurrent; }

QString TfmThreadStatus::StatusText() const { return grid_->item(0, 0)->text(); }
QString TfmThreadStatus::PriceCalcRowText() const { return grid_->item(1, 0)->text(); }

void TfmThreadStatus::showEvent(QShowEvent* event) {
  visible_ = true;
  {
    // The first refresh of a showing happens at once.
    std::lock_guard<std::mutex> lock(lock_);
    due_ = true;
    wake_.notify_all();
  }
  TvqUnicodeForm::showEvent(event);
}

void TfmThreadStatus::hideEvent(QHideEvent* event) {
  visible_ = false;
  TvqUnicodeForm::hideEvent(event);
}

void TfmThreadStatus::Refresh() {
  if (!visible_) return;
  ++refreshes_;
  QPointer<TfmThreadStatus> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->grid_->item(0, 0)->setText(QString::fromStdString(Translate("Refreshing")));
      },
      Qt::QueuedConnection);
  TPriceCalcState state;
  try {
    state = query_ ? query_() : TPriceCalcState{};
  } catch (...) {
    state = {};
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    last_ = state;
  }
  QMetaObject::invokeMethod(
      this,
      [self, state] {
        if (self) self->Show(state);
      },
      Qt::QueuedConnection);
}

void TfmThreadStatus::Show(const TPriceCalcState& state) {
  grid_->setUpdatesEnabled(false);
  grid_->item(0, 0)->setText(QString());
  grid_->item(1, 0)->setText(QString::fromStdString(PriceCalcText(state)));
  grid_->setUpdatesEnabled(true);
}

void TfmThreadStatus::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    // The window may outlive the clock it started with (a test's): the wait
    // reads the process clock through its holder.
    ClockWait(lock, wake_, due_ ? 0 : kThreadStatusPeriodMs, [this] { return stop_ || due_; });
    if (stop_) return;
    due_ = false;
    lock.unlock();
    try {
      Refresh();
    } catch (...) {
    }
    lock.lock();
  }
}

}  // namespace vq
