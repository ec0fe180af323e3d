// What the editor window's parts (its transfers, its command set) need of
// the window beyond its public operations: the window implements it for
// them and nobody else. GUI thread only.
#pragma once

namespace vq {

struct TRefEditPolicies;
class TRefEditRows;
class TReferentItem;

class IRefEditHost {
 public:
  virtual ~IRefEditHost() = default;
  // The rows and selection, which new items join.
  virtual TRefEditRows& EditRows() = 0;
  // The rows, the selection or the pending state changed: the view follows.
  virtual void Changed() = 0;
  // An item about to go: out of the tree, the rows, the selection and the inspection.
  virtual void RemoveFromViews(TReferentItem* item) = 0;
  // Deletes one item of a delete run the form's way (its Status, or the item).
  virtual void DeleteOne(TReferentItem* item) = 0;
  // The window shows what it made itself: queued reports about it would only redraw it.
  virtual void DropQueuedReports(TReferentItem* item) = 0;
  // Makes the "Properties" tab current when it shows.
  virtual void ShowPropertiesTab() = 0;
  // The form's rules.
  virtual const TRefEditPolicies& Policies() = 0;
};

}  // namespace vq
