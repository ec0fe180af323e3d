// The editor window's queue of collection changes and the two counters that
// apply them in batches from a timer: reports only queue (one entry per item
// and kind, found through a hash), the views are touched once per batch, and
// a batch or inspection that takes long raises its timer's interval. GUI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "refs/items/refnotify.h"

namespace vq {

class TReferentCollection;
class TReferentItem;

// One queued change. The items are not dereferenced once queued: the batch
// first checks that the collection still holds Item under Ident.
struct TNotifyRec {
  TReferentCollection* Collection = nullptr;
  TReferentItem* Item = nullptr;
  // The second object of the report (the group a removed child left); its
  // ident is RelatedIdent.
  TReferentItem* Related = nullptr;
  TNotifyChangeType Kind = nInserted;
  int32_t Ident = 0;
  // The item's flag word when queued (0x08: new, never saved).
  uint16_t ItemFlags = 0;
  bool Skipped = false;
  // Related's ident when queued: the batch reads this, since the group may
  // have been deleted since.
  int32_t RelatedIdent = 0;
};

class TNotifyList {
 public:
  // Whether kind is queued for item; a report without item is keyed by its
  // collection, so loads of two collections stay two entries.
  bool Queued(const TNotifyRec& rec) const;
  // Appends unless the same item and kind are queued; true when added.
  bool Add(const TNotifyRec& rec);
  int Count() const { return static_cast<int>(entries_.size()); }
  // Entry index; an empty record outside 0..Count-1.
  TNotifyRec At(int index) const;
  void Skip(int index);
  // Skips every entry about item and forgets its kinds, so later reports
  // about it queue again; the number of entries skipped.
  int DropItem(const TReferentItem* item);
  // The kinds queued for item, as bits 1 << kind.
  uint32_t KindsOf(const TReferentItem* item) const;
  // Empties the queue, keeping its storage.
  void Clear();
  // Moves the entries out (the batch applies them while new ones queue).
  std::vector<TNotifyRec> Take();

 private:
  static const void* KeyOf(const TNotifyRec& rec);
  std::vector<TNotifyRec> entries_;
  std::unordered_map<const void*, uint32_t> kinds_;
};

// The counter of one notification timer: -1 idle, raised by 2 per message,
// 0 at the next tick, the work runs at the tick after that unless another
// message came in between. Ticks come from the window's timer (or a test).
class TNotifyCounter {
 public:
  static constexpr int kBaseInterval = 125;

  // A message (1432 or 1429): counts and enables the timer.
  void Message();
  // One timer tick; work runs at most once and is timed on the current
  // clock. keepEnabled holds the timer on beside the counter (a pending
  // double click). An exception from work passes on with the counter left
  // at 0; the interval is adapted either way. logText names the raise in
  // the log ("Set notify to", "Set inspection to").
  void Tick(const std::function<void()>& work, const char* logText, bool keepEnabled = false);

  int Counter() const { return counter_; }
  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  // Work is waiting: the sign of changes still to be applied.
  bool Pending() const { return counter_ != -1; }
  // ((duration + 500) div 1000) * 1000 div 2.
  static int RaisedInterval(int64_t durationMs);

 private:
  int counter_ = -1;
  bool enabled_ = false;
  int interval_ = kBaseInterval;
};

}  // namespace vq
