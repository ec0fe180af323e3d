#include "refedit/window/notifyqueue.h"

#include "core/system/errors.h"
#include "core/system/profiler.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"

namespace vq {
namespace {}  // namespace

const void* TNotifyList::KeyOf(const TNotifyRec& rec) {
  return rec.Item ? static_cast<const void*>(rec.Item) : static_cast<const void*>(rec.Collection);
}

bool TNotifyList::Queued(const TNotifyRec& rec) const {
  auto found = kinds_.find(KeyOf(rec));
  return found != kinds_.end() && (found->second & (1u << rec.Kind)) != 0;
}

bool TNotifyList::Add(const TNotifyRec& rec) {
  uint32_t& kinds = kinds_[KeyOf(rec)];
  const uint32_t bit = 1u << rec.Kind;
  if ((kinds & bit) != 0) return false;
  kinds |= bit;
  entries_.push_back(rec);
  entries_.back().Skipped = false;
  return true;
}

TNotifyRec TNotifyList::At(int index) const {
  if (index < 0 || index >= Count()) return {};
  return entries_[static_cast<size_t>(index)];
}

void TNotifyList::Skip(int index) {
  if (index >= 0 && index < Count()) entries_[static_cast<size_t>(index)].Skipped = true;
}

int TNotifyList::DropItem(const TReferentItem* item) {
  if (item == nullptr) return 0;
  int dropped = 0;
  for (TNotifyRec& entry : entries_)
    if (entry.Item == item && !entry.Skipped) entry.Skipped = true, ++dropped;
  kinds_.erase(item);
  return dropped;
}

uint32_t TNotifyList::KindsOf(const TReferentItem* item) const {
  auto found = kinds_.find(item);
  return found == kinds_.end() ? 0 : found->second;
}

void TNotifyList::Clear() {
  entries_.clear();
  kinds_.clear();
}

std::vector<TNotifyRec> TNotifyList::Take() {
  std::vector<TNotifyRec> taken;
  taken.swap(entries_);
  kinds_.clear();
  return taken;
}

void TNotifyCounter::Message() {
  counter_ = counter_ < 0 ? 1 : counter_ + 2;
  enabled_ = true;
}

int TNotifyCounter::RaisedInterval(int64_t durationMs) {
  return static_cast<int>((durationMs + 500) / 1000 * 1000 / 2);
}

void TNotifyCounter::Tick(const std::function<void()>& work, const char* logText, bool keepEnabled) {
  enabled_ = counter_ > 0 || keepEnabled;
  ScopeExit reset([this] {
    if (!enabled_) interval_ = kBaseInterval;
  });
  if (counter_ == -1) return;
  if (counter_ != 0) {
    counter_ = 0;
    return;
  }
  const int64_t start = CurrentClock().NowMs();
  {
    // Also after a failure of the work, whose counter then stays at 0.
    ScopeExit adapt([&] {
      const int raised = RaisedInterval(CurrentClock().NowMs() - start);
      if (raised <= interval_) return;
      interval_ = raised;
      ProcessErrorDescr(eProfilerStart, {TVarRec(std::string(logText)), TVarRec(std::to_string(raised))});
    });
    work();
  }
  // A message that came while the work ran keeps its turn.
  if (counter_ == 0) counter_ = -1;
}

}  // namespace vq
