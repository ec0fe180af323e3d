// The server status window: once a second it shows what the reference
// server's price-calculation queue is doing. A status thread of its own asks
// the server (never holding the baton) and posts the answer to the GUI
// thread; the window is shown non-modally, at most once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ui/vqform.h"

class QTableWidget;

namespace vq {

// The queue's state code (-1 when unknown) and its two counters.
struct TPriceCalcState {
  int State = -1;
  int A = 0;
  int B = 0;
};

inline constexpr int kPriceCalcTimeout = 1000;
inline constexpr int kThreadStatusPeriodMs = 1000;

// Asks server's "RPCGetPriceCalcQueueSize"; a failed call answers -1, 0, 0.
TPriceCalcState GetPriceCalcQueueSize(const std::string& server);

// The "Price Calc" row's text (translated): 0 "Idle", 1 "%d prepared" with B
// or "Preparing" when B is 0, 2 "%.2n%% done %d/%d" with the share A of B in
// percent, A and B, 3 "saving %d values" with B, 4 "In Commit", else "Busy".
std::string PriceCalcText(const TPriceCalcState& state);

class TfmThreadStatus : public TvqUnicodeForm {
  Q_OBJECT
 public:
  using TQuery = std::function<TPriceCalcState()>;
  // Starts the status thread, which refreshes at once and then every second.
  explicit TfmThreadStatus(TQuery query, QWidget* parent = nullptr);
  ~TfmThreadStatus() override;

  // Shows the one window, making it on first use; a second call raises it.
  static TfmThreadStatus* ShowThreadStatus(TQuery query);
  static TfmThreadStatus* Current();

  QString StatusText() const;
  QString PriceCalcRowText() const;
  // One refresh as the status thread runs it (any thread): nothing while
  // the window is hidden.
  void Refresh();
  int Refreshes() const { return refreshes_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Show(const TPriceCalcState& state);
  void Run();

  TQuery query_;
  QTableWidget* grid_ = nullptr;
  std::atomic<bool> visible_{false};
  std::atomic<int> refreshes_{0};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool due_ = true;
  TPriceCalcState last_;
  std::thread thread_;
};

}  // namespace vq
