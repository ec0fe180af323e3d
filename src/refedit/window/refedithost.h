// What the editor window's parts need of the window, one interface per
// part: the transfer (new items, pastes, drops, deletion, recovery) and the
// command set (the add commands and the focus they follow); the tab set's,
// the row list's and the edit session's are beside them (refedittabs.h,
// refeditrows.h, refeditsession.h). The window implements them for its
// parts and nobody else; a part sees nothing of the window beyond its
// interface. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class TRefEditRows;
class TRefEditSession;
class TReferentCollection;
class TUserDialogs;
class TReferentItem;
class TvqAddAction;
class TvqClassTree;
struct TAddActionFacts;
struct TRefEditPolicies;
struct TvqTab;
enum TvqViewMode : uint8_t;

class IRefEditTransferHost {
 public:
  virtual ~IRefEditTransferHost() = default;

  // --- what the window shows
  // The current tab; null without one.
  virtual TvqTab* CurrentTab() = 0;
  // The classifier's tree; null for a window without one.
  virtual TvqClassTree* Tree() = 0;
  virtual bool ReadOnly() const = 0;
  // Whether the window shows the deleted items (the recycle bin).
  virtual bool RecycleBin() const = 0;
  // The dialogs the window asks the user through (confirmations, choices).
  virtual TUserDialogs& Dialogs() = 0;

  // --- rows, selection and pending edits
  // The rows and selection, which new items join.
  virtual TRefEditRows& EditRows() = 0;
  // The pending edits, their locks and change count, and their send,
  // undo, commit and rollback.
  virtual TRefEditSession& Session() = 0;
  // Sends what is pending and clears the selection for new items; false
  // when the send failed.
  virtual bool StartNewSelection() = 0;

  // --- the form's steps and rules
  // The form's item creation, copy and link under an owner (a form may
  // replace them whole).
  virtual TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner,
                                       TReferentItem* source, int32_t key) = 0;
  virtual TReferentItem* CopyItem(TReferentCollection* collection, TReferentItem* source, TReferentItem* owner,
                                  bool withSubItems) = 0;
  virtual void LinkNewItem(TReferentItem* owner, TReferentItem* item) = 0;
  // The Status a recovered item gets.
  virtual int RestoreStatus(TReferentItem* item) = 0;
  // The form's rules.
  virtual const TRefEditPolicies& Policies() = 0;

  // --- the views
  // Redraws wait until as many EndUpdate as BeginUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void UpdateTabs() = 0;
  // Redraws the current tab's rows.
  virtual void RedrawRows() = 0;
  // Inspects the selection again.
  virtual void UpdateInspection() = 0;
  // The item leaves the inspection.
  virtual void Uninspect(TReferentItem* item) = 0;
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
};

class IRefEditCommandHost {
 public:
  virtual ~IRefEditCommandHost() = default;

  // The tabs, the classifier and its tree (null without one).
  virtual const std::vector<TvqTab>& Tabs() = 0;
  virtual TObject* Classifier() = 0;
  virtual TvqClassTree* Tree() = 0;
  virtual TvqViewMode ViewMode() const = 0;
  // Where an add command works for the focused area and the selection.
  virtual TAddActionFacts FactsOf(TvqAddAction& action) = 0;
  // The user agrees to leave a find in progress.
  virtual bool ConfirmFindReset() = 0;
  // The inspector shows the new item, its first property focused.
  virtual void FocusInspectorOn(TReferentItem* created) = 0;
  // The form's rules.
  virtual const TRefEditPolicies& Policies() = 0;
  // The rows, the selection or the pending state changed: the view follows.
  virtual void Changed() = 0;
  // The window shows what it made itself: queued reports about it would only redraw it.
  virtual void DropQueuedReports(TReferentItem* item) = 0;
};

}  // namespace vq
