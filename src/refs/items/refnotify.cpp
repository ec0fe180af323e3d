#include "refs/items/refnotify.h"

#include <algorithm>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "rtl/format.h"

namespace vq {

namespace {

tErrorDescr eProcAlreadyAdded{.Code = 356,
                              .NoLastError = 1,
                              .Format = "tReferentCollection.AddNotifyProc: this notification procedure already added"};
tErrorDescr eNotifyBeforeFailed{
    .Code = 452, .NoLastError = 1, .Format = "NotifyBefore: Notification procedure %s of collection %s: %s(%s)"};
tErrorDescr eNotifyAfterFailed{
    .Code = 452, .NoLastError = 1, .Format = "NotifyAfter: Notification procedure %s of collection %s: %s(%s)"};

// No-switch mode for the scope, unless it was on already.
class TNoSwitchScope {
 public:
  explicit TNoSwitchScope(bool on) : set_(on && !GetNoSwitchMode()) {
    if (set_) SetNoSwitchMode(true);
  }
  ~TNoSwitchScope() {
    if (set_) SetNoSwitchMode(false);
  }
  TNoSwitchScope(const TNoSwitchScope&) = delete;
  TNoSwitchScope& operator=(const TNoSwitchScope&) = delete;

 private:
  bool set_;
};

void CallProc(const TRefNotifyProc& proc, const TNotifyArgs& args, tErrorDescr& failure) {
  try {
    proc.Code(proc.Object, args);
  } catch (...) {
    const std::string className = proc.ClassNameOf ? proc.ClassNameOf(proc.Object) : std::string();
    TraceCurrentException(failure, {className, args.Collection->GetCollectionName()});
  }
}

void CallList(const TRefNotifyLists& lists, int list, const TNotifyArgs& args, tErrorDescr& failure) {
  // A procedure may unregister itself or others: the count is read anew.
  for (int32_t i = 0; i < lists.Count(list); ++i)
    if (const TRefNotifyProc& proc = lists.At(list, i); proc.IsSet()) CallProc(proc, args, failure);
}

// The synchronised procedures of NotifyAfter, each run on the main task.
// Out of line: a server commit notifies after every written item.
[[gnu::noinline]] void QueueSyncNotifies(TReferentCollection* c, int32_t syncCount, const TNotifyArgs& args,
                                         TReferentItem* item, TReferentItem* other) {
  TRefNotifyLists& lists = c->Notifications();
  for (int32_t i = 0; i < syncCount; ++i) {
    const TRefNotifyProc proc = lists.At(kNotifySync, i);
    if (!proc.IsSet()) continue;
    // The references keep both items alive until the call ran or was dropped.
    IPtr<IReferentItem> itemRef = item ? IPtr<IReferentItem>(item) : IPtr<IReferentItem>();
    IPtr<IReferentItem> otherRef = other ? IPtr<IReferentItem>(other) : IPtr<IReferentItem>();
    RunSynchroMethod(
        {}, false,
        [c, proc, args, itemRef, otherRef](TTaskParams&) {
          if (c->Notifications().Contains(kNotifySync, proc)) CallProc(proc, args, eNotifyAfterFailed);
        },
        c);
  }
}

}  // namespace

namespace detail {
std::string ObjectClassName(const TObject* object) { return object ? object->ClassName() : std::string(); }
}  // namespace detail

bool TRefNotifyLists::Contains(int list, const TRefNotifyProc& proc) const {
  const auto& procs = procs_[size_t(list)];
  const auto end = procs.begin() + counts_[size_t(list)];
  return std::find(procs.begin(), end, proc) != end;
}

int TRefNotifyLists::AddToList(int list, const TRefNotifyProc& proc) {
  if (list < kNotifyBefore || list > kNotifySync)
    throw EBaseReferentException("Illegal notification list " + std::to_string(list));
  int32_t& count = counts_[size_t(list)];
  if (count >= kMaxNotifyProcs)
    throw EBaseReferentException(
        Format("Too many Notify procs on collection %s(#%d)", {owner_.GetNameText(), owner_.GetRefID()}));
  if (Contains(list, proc)) ProcessErrorDescrNoArgs(eProcAlreadyAdded);
  procs_[size_t(list)][size_t(count)] = proc;
  ++count;
  return list;
}

void TRefNotifyLists::RemoveFromList(int list, const TRefNotifyProc& proc) {
  if (list < kNotifyBefore || list > kNotifySync) return;
  auto& procs = procs_[size_t(list)];
  int32_t& count = counts_[size_t(list)];
  for (int32_t i = count - 1; i >= 0; --i) {
    if (!(procs[size_t(i)] == proc)) continue;
    std::move(procs.begin() + i + 1, procs.begin() + count, procs.begin() + i);
    --count;
    procs[size_t(count)] = TRefNotifyProc{};
  }
}

void TRefNotifyLists::RemoveAllOf(const void* object) {
  for (int list = kNotifyBefore; list <= kNotifySync; ++list) {
    auto& procs = procs_[size_t(list)];
    for (int32_t i = counts_[size_t(list)] - 1; i >= 0; --i)
      if (procs[size_t(i)].Object == object) RemoveFromList(list, procs[size_t(i)]);
  }
}

void TReferentCollection::NotifyBefore(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other,
                                       uint8_t origin, TNotifyChangeType changeType) {
  if (changeType >= nLeafAdded) return;
  const bool classifiers = changeType == nDeleted && !UsingClassifiers.empty();
  // Nobody listens: nothing to pay for.
  if (NotifyLists.Count(kNotifyBefore) == 0 && !classifiers) return;
  TNoSwitchScope noSwitch(changeType != nCollectionLoaded);
  const TNotifyArgs args{this, ident, value, other, origin, changeType, item};
  CallList(NotifyLists, kNotifyBefore, args, eNotifyBeforeFailed);
  if (classifiers)
    for (TReferentCollection* classifier : UsingClassifiers)
      classifier->NotifyBefore(ident, item, 0, nullptr, origin, nLeafRemoved);
}

[[gnu::hot]] void TReferentCollection::NotifyAfter(int32_t ident, TReferentItem* item, int32_t value,
                                                   TReferentItem* other, uint8_t origin, TNotifyChangeType changeType) {
  if (changeType == nInserted && item != nullptr && origin != 3) item->SetFlag(TReferentItem::rfNew, false);
  const bool classifiers = (changeType == nInserted || changeType == nDeleted) && !UsingClassifiers.empty();
  if (changeType >= nLeafAdded || (NotifyLists.Empty() && !classifiers)) return;
  TNoSwitchScope noSwitch(changeType != nCollectionLoaded);
  const TNotifyArgs args{this, ident, value, other, origin, changeType, item};
  CallList(NotifyLists, kNotifyAfter, args, eNotifyAfterFailed);
  if (const int32_t syncCount = NotifyLists.Count(kNotifySync); syncCount > 0)
    QueueSyncNotifies(this, syncCount, args, item, other);
  if (classifiers)
    for (TReferentCollection* classifier : UsingClassifiers)
      classifier->NotifyAfter(ident, item, 0, nullptr, origin, changeType == nInserted ? nLeafAdded : nLeafRemoved);
}

}  // namespace vq
