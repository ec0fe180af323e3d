// The editor window's deletion, recovery, new items and transfers (pastes
// and drops copy, link or move items into a tab or under a group). The
// window owns one; it reaches the window only through the interface the
// window gives it (IRefEditTransferHost). A
// delete run is one transaction: a failure of any item leaves server and
// window as they were. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class IRefEditTransferHost;
class TReferentCollection;
class TReferentItem;
struct TvqTab;

class TRefEditTransfer {
 public:
  explicit TRefEditTransfer(IRefEditTransferHost& host) : host_(host) {}
  TRefEditTransfer(const TRefEditTransfer&) = delete;
  TRefEditTransfer& operator=(const TRefEditTransfer&) = delete;

  // The runs in progress: an add command, a deletion, a recovery.
  bool Adding() const { return adding_; }
  bool Deleting() const { return deleting_; }
  bool Recovering() const { return recovering_; }

  // --- new items
  // One item of cls (null: the tab's class) in the current tab's
  // collection, a copy of templateItem when given (without its names, as
  // "New (as copy)" makes one), linked under owner, shown
  // selected alone and pending; null when refused.
  TReferentItem* AddNewItem(TClass cls, TReferentItem* templateItem, TReferentItem* owner);
  // One group of cls in collection under parent, with a tree node, selected
  // alone on the "Properties" tab and pending; null when refused.
  TReferentItem* AddNewGroup(TReferentCollection* collection, TClass cls, TReferentItem* parent);
  // An add command's items on the current tab: the chosen items' rows on a
  // link tab, else one item (a copy of copyOf when given) under parent, with
  // an owner the user picks where the tab does not offer creation. The
  // first created item, or null; refused when nothing was tried (no tab, a
  // failed send, no owner picked).
  TReferentItem* AddCommandItems(TClass cls, TReferentItem* copyOf, TReferentItem* parent, bool& refused);
  // The owner the last add command picked; null otherwise.
  TReferentItem* NewItemOwner() const { return newItemOwner_; }
  // The item "New (as copy)" copies while its command runs; null otherwise
  // (a paste or a drop copies without one).
  TReferentItem* TemplateItem() const { return templateItem_; }
  // The window's own item creation (the form's CreateNewItem by default): a copy of
  // source when given, linked under owner, counted in the change count; a
  // failure takes the half-made item back.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key);

  // --- transfers
  // Copies the sources into the tab's collection under targetGroup (rows
  // that link to items of other collections on a link tab); the made items
  // go to created. Answers how many were made.
  int AddItemsToTab(TvqTab* tab, const std::vector<TReferentItem*>& sources, TReferentItem* targetGroup,
                    std::vector<TReferentItem*>& created, bool withSubItems);
  // Moves items under group in one transaction, bringing deleted ones back
  // (deleting them in the recycle bin); any failure rolls all back.
  bool AddItemsToGroup(TvqTab* tab, const std::vector<TReferentItem*>& items, TReferentItem* group);
  // The items just made become the selection, pending until the next send.
  void SelectCreated(const std::vector<TReferentItem*>& created);

  // --- deletion and recovery
  // Deletes the items after the question, in one transaction; drafts that
  // make all that is pending go as Undo takes them back. False when nothing
  // was deleted.
  bool DeleteItems(std::vector<TReferentItem*> items);
  // The window's own deletion of one item: its Status set to deleted, or
  // the item itself removed from the views and deleted.
  void DeleteStored(TReferentItem* item);
  // Recovers deleted items, each main parent first, each posted by itself.
  bool RecoverItems(std::vector<TReferentItem*> items);

 private:
  TReferentItem* MakeShownItem(TvqTab& tab, TClass cls, TReferentItem* source, TReferentItem* owner);
  TReferentItem* AddLinkedItems(TvqTab& tab, TReferentItem* group);
  // The rows a link tab makes for items of its sources, or for rows of its
  // own (copies), reusing a row that already links to the item; null after
  // a failure, which is shown and taken back.
  TReferentItem* ExistingLinkRow(const TvqTab& tab, TReferentItem* target, TReferentItem* group);
  TReferentItem* LinkRowFor(const TvqTab& tab, TReferentItem* source, TReferentItem* group);
  TReferentItem* LinkCopyFor(const TvqTab& tab, TReferentItem* source, TReferentItem* target, TReferentItem* group);
  void DropFailedLinkRow(TReferentItem* row, const std::string& message);
  bool ConfirmDelete(const std::vector<TReferentItem*>& objects);
  void DeleteOneItem(TReferentItem* object);
  void RecoverItem(TReferentItem* item);

  IRefEditTransferHost& host_;
  bool adding_ = false;
  bool deleting_ = false;
  bool recovering_ = false;
  // The group whose subitems a delete run goes through.
  TReferentItem* deleteContext_ = nullptr;
  TReferentItem* newItemOwner_ = nullptr;
  // The copy source of the running add command: its copy starts without names.
  TReferentItem* templateItem_ = nullptr;
};

}  // namespace vq
