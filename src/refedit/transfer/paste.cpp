#include "refedit/transfer/paste.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

int ClipArea(TvqArea area) {
  if (area == TvqArea::Groups) return 1;
  if (area == TvqArea::Items) return 2;
  return 0;
}

TClassifierItem* ClassifierRootOf(TObject* classifier) {
  auto* c = dynamic_cast<TClassifier*>(classifier);
  return c != nullptr ? c->GetRoot() : nullptr;
}

// Whether group is item or lies below it in the classifier.
bool IsSelfOrBelow(TClassifier* classifier, TReferentItem* item, TReferentItem* group) {
  for (int guard = 0; group != nullptr && guard < 1000; ++guard) {
    if (group == item) return true;
    group = classifier->GetParentItem(group);
  }
  return false;
}

// The parents whose lock bit 8 holds an item: every classifier over the
// item's collection answers with its parent.
std::vector<TReferentItem*> PasteParentsOf(TReferentItem* item) {
  std::vector<TReferentItem*> parents;
  if (auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item))
    if (TReferentItem* main = named->GetMainParent()) return {main};
  TReferentCollection* own = item->GetCollection();
  for (TReferentCollection* collection : RefCollectionTable()) {
    auto* classifier = dynamic_cast<TClassifier*>(collection);
    if (classifier == nullptr || (classifier != own && classifier->GetLeafCollections().IndexOf(own) < 0)) continue;
    if (TReferentItem* parent = classifier->GetParentItem(item)) parents.push_back(parent);
  }
  return parents;
}

}  // namespace

bool IsHeldByLockedParent(TReferentItem* item) {
  if (item == nullptr) return false;
  for (TReferentItem* parent : PasteParentsOf(item)) {
    // A group above a group of the same classifier does not hold it.
    if (IsClassifierItem(parent) && parent->GetCollection() == item->GetCollection()) continue;
    if ((GetItemLockFlags(parent, false) & lkChildren) != 0) return true;
  }
  return false;
}

bool TfmRefEdit::AllowDropOnRoot(TReferentCollection* collection) {
  // Items whose parent collection the classifier holds need a parent group.
  const auto inherited = [this, collection] {
    if (collection == nullptr || collection == classifier_) return true;
    const int32_t parentRefNo = GetParentRefNo(collection);
    if (parentRefNo == 0) return true;
    TReferentCollection* parents = CollectionByRefNo(parentRefNo);
    for (TObject* level = classifier_; level != nullptr;) {
      if (level == parents) return false;
      auto* c = dynamic_cast<TClassifier*>(level);
      level = c != nullptr && c->GetLeafCollections().Count() > 0 ? c->GetLeafCollections().GetCollection(0) : nullptr;
      if (level == c) break;
    }
    return true;
  };
  return policies_.Drop->AllowDropOnRoot(collection, inherited());
}

void TfmRefEdit::ShowPastedGroups(const std::vector<TReferentItem*>& copies) {
  if (tree_ == nullptr || copies.empty()) return;
  for (TReferentItem* copy : copies) tree_->UpdateTreeNode(copy);
  tree_->SelectGroups(copies);
  session_.SetModified(mmGroups);
  session_.SetAdded(mmGroups);
  UpdateTabs();
  if (const int properties = tabSet_.VisiblePropertiesTab(); properties >= 0) tabSet_.SetIndex(properties);
  drawListItems();
  updateInspection();
  Changed();
}

TRefEditClipCommands::TRefEditClipCommands(TfmRefEdit& window, TvqCopyPasteProcessor& processor)
    : window_(window), processor_(processor) {}

const std::vector<TReferentItem*>& TRefEditClipCommands::Selection(TvqArea area) {
  return area == TvqArea::Groups ? window_.SelectedGroups() : window_.Rows().Selected();
}

TReferentItem* TRefEditClipCommands::TargetGroup() {
  const std::vector<TReferentItem*>& groups = window_.SelectedGroups();
  if (groups.size() != 1) return nullptr;
  return groups.front() != nullptr ? groups.front() : ClassifierRootOf(window_.Classifier());
}

TCommandState TRefEditClipCommands::CopyState(TvqArea area, bool textEnabled) {
  TCommandState s;
  s.Caption = Translate("&Copy");
  s.Visible = true;
  if (area != TvqArea::Groups && area != TvqArea::Items) {
    s.Hint = Translate("Copy selected text");
    s.Enabled = textEnabled;
    return s;
  }
  s.Hint = Translate(area == TvqArea::Groups ? "Copy selected groups" : "Copy selected items");
  const std::vector<TReferentItem*>& list = Selection(area);
  s.Enabled = window_.Policies().View->AllowClipboard(ClipArea(area)) && !list.empty() &&
              std::find(list.begin(), list.end(), nullptr) == list.end();
  if (bool enabled = false; s.Enabled && window_.Policies().View->GetCopyState(ClipArea(area), list, enabled))
    s.Enabled = enabled;
  return s;
}

TCommandState TRefEditClipCommands::CutState(TvqArea area, bool textEnabled) {
  TCommandState s;
  s.Caption = Translate("C&ut");
  s.Visible = true;
  if (area != TvqArea::Groups && area != TvqArea::Items) {
    s.Hint = Translate("Cut selected text");
    s.Enabled = textEnabled;
    return s;
  }
  s.Hint = Translate(area == TvqArea::Groups ? "Cut selected groups" : "Cut selected items");
  const std::vector<TReferentItem*>& list = Selection(area);
  if (!window_.Policies().View->AllowClipboard(ClipArea(area)) || list.empty() || window_.ReadOnly()) return s;
  if (area == TvqArea::Items) {
    const TvqTab* tab = window_.TabSet().Current();
    if (tab == nullptr || tab->Collection == nullptr || !tab->AllowAdd || (tab->IsLinkTab() && tab->ShowLinkTargets))
      return s;
  }
  bool enabled = false;
  if (window_.Policies().View->GetCutState(ClipArea(area), list, enabled)) {
    s.Enabled = enabled;
    return s;
  }
  s.Enabled = true;
  for (TReferentItem* item : list)
    if (item == nullptr || (GetItemLockFlags(item, false) & lkNoCut) != 0 || IsHeldByLockedParent(item))
      s.Enabled = false;
  return s;
}

bool TRefEditClipCommands::PasteTarget(TvqArea area, TvqTab*& tab, TReferentItem*& target) {
  tab = nullptr;
  target = TargetGroup();
  TvqClassTree* tree = window_.Tree();
  const bool flat = tree != nullptr && tree->Rule().FlatTree;
  const uint8_t mode = processor_.ClipKind();
  if (area == TvqArea::Groups) {
    if (tree == nullptr) return false;
    if (flat) {
      target = nullptr;
      return true;
    }
    return target != nullptr;
  }
  tab = window_.TabSet().Current();
  if (tab == nullptr || tab->Collection == nullptr || !(tab->AllowAdd || mode == ckCut)) return false;
  if (mode == ckCut && tab->IsLinkTab() && tab->ShowLinkTargets) return false;
  if (tab->Kind == 3) {
    target = nullptr;
    return true;
  }
  if (tree == nullptr) return true;
  return target != nullptr && target != ClassifierRootOf(window_.Classifier());
}

TCommandState TRefEditClipCommands::PasteState(TvqArea area, bool withSubItems, bool textEnabled) {
  TCommandState s;
  s.Caption = Translate(withSubItems ? "Paste with &subitems" : "&Paste");
  const uint8_t mode = processor_.ClipKind();
  s.Visible = !withSubItems || mode == ckCopied;
  if (area != TvqArea::Groups && area != TvqArea::Items) {
    s.Hint = Translate("Paste text from clipboard");
    s.Enabled = textEnabled;
    return s;
  }
  s.Hint = Translate(area == TvqArea::Groups ? "Paste groups from clipboard" : "Paste items from clipboard");
  bool possible = (mode == ckCopied && !window_.RecycleBin()) || mode == ckCut;
  possible = possible && !window_.ReadOnly() && window_.Rows().BrowseMode() != bmOverview &&
             window_.Policies().View->AllowClipboard(ClipArea(area)) && processor_.EntryCount() > 0;
  TvqTab* tab = nullptr;
  TReferentItem* target = nullptr;
  possible = possible && PasteTarget(area, tab, target);
  if (!s.Visible || !possible) return s;
  for (int i = 0; i < processor_.EntryCount(); ++i)
    if (CanPasteItem(processor_.GetEntryItem(i), tab, withSubItems, mode, target)) {
      s.Enabled = true;
      return s;
    }
  // Nothing fits: Paste stays, disabled; the variant with subitems goes.
  if (withSubItems) s.Visible = false;
  return s;
}

bool PasteItemAllowed(const TPasteItemFacts& f) {
  if (!f.Present || (f.WithSubItems && !f.ItemIsGroup) || !f.Suits) return false;
  // A group of the same level under it, or an item one level down.
  uint8_t lockBit = 0;
  if (f.HasTarget) {
    if (f.Level == f.TargetLevel)
      lockBit = lkSameLevel;
    else if (f.Level == f.TargetLevel + 1)
      lockBit = lkChildren;
    else
      return false;
    if ((f.TargetLocks & lockBit) != 0) return false;
  }
  if (!f.HasTarget) return true;
  if (!f.TargetInClassifier) return false;
  if (f.Mode == ckCopied && !f.CollectionAllowAdd) return false;
  if (f.Mode == ckCut) {
    if ((f.ParentLocks & lockBit) != 0) return false;
    if (f.TargetIsRoot) {
      if (f.Level > 1 || !f.AllowDropOnRoot) return false;
    } else if (f.ItemUsable && !f.TargetUsable && !f.ParentLevelInTarget) {
      return false;
    }
    if (f.TargetBelowItem) return false;
  }
  if (!f.TargetIsParent && (f.ItemLocks & (f.Mode == ckCopied ? lkNoCopy : lkNoCut)) != 0) return false;
  return f.AllowMoveItem;
}

bool TRefEditClipCommands::CanPasteItem(TReferentItem* item, TvqTab* tab, bool withSubItems, uint8_t mode,
                                        TReferentItem* target) {
  if (item == nullptr || item->GetCollection() == nullptr) return false;
  TReferentCollection* collection = item->GetCollection();
  TObject* classifier = window_.Classifier();
  TvqClassTree* tree = window_.Tree();
  TPasteItemFacts f;
  f.Mode = mode;
  f.Present = !window_.RecycleBin() || HasItemStatus(item);
  f.WithSubItems = withSubItems;
  f.ItemIsGroup = dynamic_cast<TClassifier*>(collection) != nullptr;
  if (tab != nullptr) {
    f.Suits = window_.Policies().Rows->TabShowItem(item, *tab) &&
              (collection == tab->Collection || (tab->IsLinkTab() && tab->IsRefInfoCollection(collection)));
    f.Level = CollectionLevel(classifier, tab->Collection);
  } else if (tree != nullptr && tree->Rule().FlatTree) {
    f.Suits = collection == classifier;
    target = nullptr;
  } else {
    // Groups only: the deepest level is the list's.
    TReferentCollection* holder = target != nullptr ? target->GetCollection() : nullptr;
    f.Level = CollectionLevel(classifier, collection);
    f.Suits = holder != nullptr && (collection == holder || CollectionLevel(holder, collection) >= 0) && f.Level >= 0 &&
              (tree == nullptr || f.Level < tree->Rule().TreeDepth - 1);
  }
  f.HasTarget = target != nullptr;
  if (!f.Suits || !f.HasTarget) return PasteItemAllowed(f);
  f.TargetLevel = CollectionLevel(classifier, target->GetCollection());
  if (f.TargetLevel < 0) return false;
  f.TargetLocks = GetItemLockFlags(target, false);
  auto* targetClassifier = dynamic_cast<TClassifier*>(target->GetCollection());
  f.TargetInClassifier = targetClassifier != nullptr;
  if (targetClassifier == nullptr) return PasteItemAllowed(f);
  TReferentItem* parent = targetClassifier->GetParentItem(item);
  f.TargetIsParent = parent == target;
  f.ParentLocks = parent != nullptr ? GetItemLockFlags(parent, false) : 0;
  f.ItemLocks = GetItemLockFlags(item, false);
  f.TargetIsRoot = target == ClassifierRootOf(classifier);
  f.ItemUsable = IsItemUsable(item);
  f.TargetUsable = IsItemUsable(target);
  const int32_t parentRefNo = GetParentRefNo(collection);
  f.ParentLevelInTarget = parentRefNo != 0 && CollectionLevel(targetClassifier, CollectionByRefNo(parentRefNo)) >= 0;
  if (auto* own = dynamic_cast<TClassifier*>(collection)) f.TargetBelowItem = IsSelfOrBelow(own, item, target);
  f.CollectionAllowAdd =
      mode != ckCopied || window_.Policies().Make->CollectionAllowAdd(collection, item->GetRealClass());
  f.AllowDropOnRoot = !f.TargetIsRoot || window_.AllowDropOnRoot(collection);
  f.AllowMoveItem = window_.Policies().Make->AllowMoveItem(item, parent, mode == ckCopied ? 1 : 0, target);
  return PasteItemAllowed(f);
}

bool TRefEditClipCommands::Copy(TvqArea area) {
  if (!CopyState(area).Enabled) return false;
  processor_.CopyToClipboard(ckCopied, Selection(area));
  return true;
}

bool TRefEditClipCommands::Cut(TvqArea area) {
  if (!CutState(area).Enabled) return false;
  processor_.CopyToClipboard(ckCut, Selection(area));
  return true;
}

int TRefEditClipCommands::Paste(TvqArea area, bool withSubItems) {
  if (area != TvqArea::Groups && area != TvqArea::Items) return -1;
  // The pasted rows could hide behind the search: it goes first, if the user agrees.
  if (!window_.ConfirmFindReset()) return -1;
  if (area == TvqArea::Groups ? !window_.Session().Send(false) : !window_.StartNewSelection()) return -1;
  if (!PasteState(area, withSubItems).Enabled) return -1;
  TvqTab* tab = nullptr;
  TReferentItem* target = nullptr;
  PasteTarget(area, tab, target);
  const uint8_t mode = processor_.ClipKind();
  if (mode == ckCopied) window_.BeginUpdate();
  ScopeExit endUpdate([&] {
    if (mode == ckCopied) window_.EndUpdate();
  });
  // Items gone meanwhile resolve to nothing and drop out silently.
  std::vector<TReferentItem*> items;
  for (int i = 0; i < processor_.EntryCount(); ++i) {
    TReferentItem* item = processor_.GetEntryItem(i);
    if (CanPasteItem(item, tab, false, mode, target)) items.push_back(item);
  }
  int pasted = 0;
  if (mode == ckCopied && area == TvqArea::Groups) {
    std::vector<TReferentItem*> copies;
    try {
      for (TReferentItem* item : items)
        copies.push_back(window_.CopyItem(item->GetCollection(), item, target, withSubItems));
    } catch (const Exception& e) {
      // Half a paste is none: the copies made so far go again.
      for (TReferentItem* copy : copies)
        if (copy != nullptr && copy->HasFlag(TReferentItem::rfNew)) copy->Delete(0, false);
      window_.Session().Rollback();
      RefEditError(e.Message(), "");
      return 0;
    }
    window_.ShowPastedGroups(copies);
    pasted = static_cast<int>(copies.size());
  } else if (mode == ckCopied) {
    std::vector<TReferentItem*> created;
    pasted = window_.Transfer().AddItemsToTab(tab, items, target, created, withSubItems);
    window_.Transfer().SelectCreated(created);
  } else {
    // The cut is used up whatever the move's outcome.
    ScopeExit clear([this] { processor_.ClearIfOwn(); });
    if (window_.Transfer().AddItemsToGroup(area == TvqArea::Items ? tab : nullptr, items, target))
      pasted = static_cast<int>(items.size());
  }
  if (area == TvqArea::Items) window_.drawListItems();
  return pasted;
}

}  // namespace vq
