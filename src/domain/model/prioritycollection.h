// The domain's priority collection: the first item of a group in the
// priority order is the group's default. Moves, deactivation and deletion
// hand the default over, and descendants may refuse a new default (536).
// Runs on the thread that owns the collection.
#pragma once

#include <cstdint>
#include <string>

#include "core/system/errors.h"
#include "refs/items/prioritycol.h"

namespace vq {

extern tErrorDescr eReplaceDefault;  // 536

class TPriorityCollection : public TCustomPriorityCollection {
  VQ_OBJECT(TPriorityCollection, TCustomPriorityCollection)

 public:
  using TCustomPriorityCollection::TCustomPriorityCollection;

  // 536 (old name, new name or "<Unknown>", " " and the translated reason)
  // when CanReplaceDefault refuses.
  virtual void CheckReplaceDefault(TReferentItem* oldDefault, TReferentItem* newDefault);
  // Defaults are on, the item is in this collection and first of its group.
  virtual bool IsDefaultItem(TReferentItem* item);
  // Allowed unless ReplaceRefused; the reason stays empty here.
  virtual bool CanReplaceDefault(TReferentItem* newDefault, TReferentItem* oldDefault, std::string& reason);
  virtual void DefaultChanged(TReferentItem* newDefault) {}
  virtual bool DefaultIsSoftLock() { return false; }
  virtual bool DefaultsOff() { return false; }
  virtual bool ReplaceRefused() { return false; }

  // The first item of item's group in the priority order that takes part in
  // defaults (an item with a Status must not be deleted), skipping except.
  TReferentItem* GroupDefault(TReferentItem* item, TReferentItem* except);
  // The group's first item other than item becomes the candidate; forced or
  // with a candidate, CheckReplaceDefault runs; forced, DefaultChanged follows.
  void HandOverDefault(TReferentItem* item, bool forced);

  // A move before the group's default makes the moved item the default; a
  // move of the default hands it over; DefaultChanged hears the new one.
  void BeforePriorityMove(TReferentItem* item, TReferentItem* target) override;
  // Deleting the default of its group hands the default over (forced).
  void AtDelete(int32_t index) override;
  void FreeAll() override;

 private:
  bool TakesPartInDefaults(TReferentItem* item);
  bool freeing_ = false;
};

}  // namespace vq
