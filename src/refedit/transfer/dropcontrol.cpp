#include "refedit/transfer/dropcontrol.h"

#include <algorithm>

#include "domain/model/prioritycollection.h"
#include "domain/staff/access.h"
#include "inspector/links/linkprop.h"
#include "refedit/commands/addcommands.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

TClassifierItem* DropRootOf(TObject* classifier) {
  auto* c = dynamic_cast<TClassifier*>(classifier);
  return c != nullptr ? c->GetRoot() : nullptr;
}

bool DropSelfOrBelow(TClassifier* classifier, TReferentItem* item, TReferentItem* group) {
  for (int guard = 0; group != nullptr && guard < 1000; ++guard) {
    if (group == item) return true;
    group = classifier->GetParentItem(group);
  }
  return false;
}

}  // namespace

bool TRefEditDrops::StartDrag(const std::vector<TReferentItem*>& items, bool fromTree) {
  if (!window_.Session().Send(false)) return false;
  std::vector<TReferentItem*>& dragged = GetDragItems();
  dragged.clear();
  for (TReferentItem* item : items)
    if (item != nullptr) dragged.push_back(item);
  GetDragSource() = {&window_, fromTree, false};
  return !dragged.empty();
}

void TRefEditDrops::EndDrag() {
  GetDragItems().clear();
  GetDragSource() = {};
}

TDropFacts TRefEditDrops::Facts(TDropSpot spot, TDropState& s) {
  const std::vector<TReferentItem*>& dragged = GetDragItems();
  TObject* classifier = window_.Classifier();
  TReferentItem* root = DropRootOf(classifier);
  TDropFacts f;
  f.ReadOnly = window_.ReadOnly();
  f.RecycleBin = window_.RecycleBin();
  f.Dragged = static_cast<int>(dragged.size());
  // On the tree the target is the group; elsewhere the one selected group.
  if (spot == TDropSpot::Tree) {
    s.TargetGroup = s.TargetObject != nullptr ? s.TargetObject : root;
  } else if (window_.SelectedGroups().size() == 1) {
    s.TargetGroup = window_.SelectedGroups().front() != nullptr ? window_.SelectedGroups().front() : root;
  }
  // The tab: the current one, or on the tree the first that takes a dragged object.
  s.Tab = window_.TabSet().Current();
  const auto takes = [&](const TvqTab& tab) {
    if (tab.Collection == nullptr || (spot == TDropSpot::Tree && tab.Kind == 3)) return false;
    return std::any_of(dragged.begin(), dragged.end(), [&](TReferentItem* item) {
      return item->GetCollection() == tab.Collection || (tab.IsLinkTab() && tab.CanLinkItem(item));
    });
  };
  if (spot == TDropSpot::Tree && (s.Tab == nullptr || !takes(*s.Tab))) {
    s.Tab = nullptr;
    for (const TvqTab& tab : window_.TabSet().List())
      if (takes(tab)) {
        s.Tab = const_cast<TvqTab*>(&tab);
        break;
      }
  }
  TvqTab* tab = s.Tab;
  f.Overview = window_.Rows().Overview();
  LinkFacts(f, s);
  f.AcceptsExternal = window_.Policies().Drop->AcceptsExternalDrop(spot == TDropSpot::Tree, dragged, s.TargetObject);
  f.TabHasCollection = tab != nullptr && tab->Collection != nullptr;
  f.TabAllowAdd = tab != nullptr && tab->AllowAdd;
  if (!f.TabHasCollection) return f;
  TReferentCollection* collection = tab->Collection;

  // Priority: one item onto another of the tab's priority order.
  auto* priority = dynamic_cast<TPriorityCollection*>(collection);
  f.ArrangeAuto = window_.Rows().ArrangeStyle() == asAuto;
  f.PriorityCollection = dynamic_cast<TCustomPriorityCollection*>(collection) != nullptr;
  f.PriorityPair = dragged.size() == 1 && s.TargetObject != nullptr && dragged[0] != s.TargetObject &&
                   dragged[0]->GetCollection() == collection && s.TargetObject->GetCollection() == collection;
  f.DefaultsFixed = KeepsDefaultItemFirst(collection);
  f.DefaultInvolved = priority != nullptr && f.PriorityPair &&
                      (priority->IsDefaultItem(dragged[0]) || priority->IsDefaultItem(s.TargetObject));

  // New link items.
  f.HasTargetGroup = s.TargetGroup != nullptr;
  f.TargetIsRoot = s.TargetGroup != nullptr && s.TargetGroup == root;
  f.TargetGroupLocks = s.TargetGroup != nullptr ? GetItemLockFlags(s.TargetGroup, false) : 0;
  f.LinkTab = tab->IsLinkTab();
  f.AnyForTab = std::any_of(dragged.begin(), dragged.end(), [&](TReferentItem* item) {
    return item->GetCollection() == collection || tab->CanLinkItem(item);
  });
  f.RefusesOwnClass = window_.Policies().Drop->TabRefusesOwnClass(*tab);
  f.FirstOfOwnClass = !dragged.empty() && collection->GetItemClass() != nullptr &&
                      dragged[0]->ClassType()->InheritsFrom(collection->GetItemClass());

  // Moves: the levels of the target group and of the tab say which.
  if (s.TargetGroup != nullptr) {
    const int groupLevel = CollectionLevel(classifier, s.TargetGroup->GetCollection());
    const int tabLevel = CollectionLevel(classifier, collection);
    f.Placement = groupLevel < 0 || tabLevel < 0 ? 0 : tabLevel == groupLevel ? 2 : tabLevel == groupLevel + 1 ? 1 : 0;
    f.Placement = window_.Policies().Drop->GetDropPlacement(s.TargetGroup, dragged, f.Placement);
  }
  f.MoveIntoGroup = f.Placement == 1;
  f.AllowDropOnRoot = !f.TargetIsRoot || window_.AllowDropOnRoot(collection);
  f.TargetGroupUsable = IsItemUsable(s.TargetGroup);
  auto* targetClassifier =
      s.TargetGroup != nullptr ? dynamic_cast<TClassifier*>(s.TargetGroup->GetCollection()) : nullptr;
  const int32_t parentRefNo = GetParentRefNo(collection);
  f.ParentLevelInTarget = targetClassifier != nullptr && parentRefNo != 0 &&
                          CollectionLevel(targetClassifier, CollectionByRefNo(parentRefNo)) >= 0;
  f.FlatTree = window_.Tree() != nullptr && window_.Tree()->Rule().FlatTree;
  f.TargetInTabCollection = s.TargetGroup != nullptr && s.TargetGroup->GetCollection() == collection;
  f.TabPriorityCollection = f.PriorityCollection;
  f.TargetDragged = std::find(dragged.begin(), dragged.end(), s.TargetGroup) != dragged.end();
  auto* own = dynamic_cast<TClassifier*>(collection);
  f.NestingClassifier = own != nullptr && own->OwnChildMode != 0;
  for (TReferentItem* item : dragged) {
    TDropMoveItem m;
    TReferentItem* parent = targetClassifier != nullptr ? targetClassifier->GetParentItem(item) : nullptr;
    m.Locks = GetItemLockFlags(item, false);
    m.ParentLocks = parent != nullptr ? GetItemLockFlags(parent, false) : 0;
    m.InTabCollection = item->GetCollection() == collection;
    m.Usable = IsItemUsable(item);
    m.ChangesParent = parent != s.TargetGroup;
    m.InClassifier = own != nullptr && item->GetCollection() == own;
    m.TargetIsSelfOrBelow = own != nullptr && DropSelfOrBelow(own, item, s.TargetGroup);
    m.AllowMove = window_.Policies().Make->AllowMoveItem(item, parent, 0, s.TargetGroup);
    f.Items.push_back(m);
  }
  return f;
}

void TRefEditDrops::LinkFacts(TDropFacts& f, TDropState& s) {
  const std::vector<TReferentItem*>& dragged = GetDragItems();
  f.HasTargetObject = s.TargetObject != nullptr;
  if (!f.HasTargetObject || dragged.size() != 1 || dragged[0]->GetCollection() == nullptr) return;
  TReferentItem* item = dragged[0];
  TClass cls = s.TargetObject->ClassType();
  const TRefPropInfo* info = FindRefPropInfoForClass(cls, item->GetCollection()->GetRefID());
  f.LinkPropFound = info != nullptr && (info->ItemFilter == nullptr || info->ItemFilter(item, nullptr));
  if (!f.LinkPropFound) return;
  s.LinkProp = info;
  const std::string& name = info->PropName;
  const auto holds = [&name](const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&name](const std::string& n) { return SameText(n, name); });
  };
  std::vector<std::string> hidden, readOnly;
  window_.FillHiddenProps(0, {cls}, hidden);
  window_.Policies().Inspect->FillReadOnlyProps({cls}, readOnly);
  f.PropHidden = holds(hidden);
  f.PropReadOnly = holds(readOnly);
  f.PropEditable =
      window_.Policies().Inspect->AllowEditProperty(name) && window_.InspEditProperty(name, s.TargetObject);
  f.PropShown = window_.Policies().Inspect->ShowProperty(name);
}

TDropState TRefEditDrops::Compute(TDropSpot spot, TReferentItem* target) {
  TDropState s;
  s.TargetObject = target;
  const TDropFacts f = Facts(spot, s);
  s.Kind = DropAccepted(f) ? ComputeDropKind(f) : uint8_t(dkNone);
  const std::vector<TReferentItem*>& dragged = GetDragItems();
  if (s.Kind == dkPriority || s.Kind == dkLinkObject || s.Kind == dkExternal) s.Result = dragged;
  if (s.Kind == dkNewItem)
    for (TReferentItem* item : dragged)
      if (item->GetCollection() == s.Tab->Collection || s.Tab->CanLinkItem(item)) s.Result.push_back(item);
  if (s.Kind == dkMove) {
    // Items already under the target stay where they are.
    auto* holder = dynamic_cast<TClassifier*>(s.TargetGroup->GetCollection());
    for (TReferentItem* item : dragged)
      if (holder == nullptr || holder->GetParentItem(item) != s.TargetGroup) s.Result.push_back(item);
  }
  return s;
}

bool TRefEditDrops::DropLink(const TDropState& s) {
  if (!window_.StartNewSelection()) return false;
  TReferentItem* target = s.TargetObject;
  try {
    target->BeginEdit();
    window_.AssignDroppedLink(target, s.Result.front(), s.LinkProp->PropName);
    target->Post();
  } catch (const std::exception& e) {
    if (target->IsEditing()) target->Cancel();
    RefEditError(e.what(), "");
    return false;
  }
  window_.drawListItems();
  if (const int row = window_.Rows().RowOf(target); row >= 0) window_.SelectRows({row}, true);
  return true;
}

void TfmRefEdit::AssignDroppedLink(TReferentItem* target, TReferentItem* dragged, const std::string& propName) {
  const TPropInfo* prop = target->ClassType()->FindProperty(propName);
  if (prop == nullptr) throw Exception("The link property " + propName + " is missing");
  SetOrdProp(target, prop, dragged->GetIdent());
  policies_.Drop->LinkDropped(target, dragged, propName);
}

bool TRefEditDrops::Accepts(TDropSpot spot, TReferentItem* target) { return Compute(spot, target).Kind != dkNone; }

bool TRefEditDrops::Drop(TDropSpot spot, TReferentItem* target, bool copy) {
  GetDragSource().Copy = copy;
  window_.Session().Send(false);
  const TDropState s = Compute(spot, target);
  if (s.Kind == dkNone || s.Result.empty()) return false;
  if (s.Kind == dkMove && (window_.Policies().Inspect->GetEditorOptions() & eoConfirmDragMove) != 0) {
    const std::string question = MoveQuestion(static_cast<int>(s.Result.size()), s.Result.front()->GetItemName(),
                                              s.TargetGroup != nullptr ? s.TargetGroup->GetItemName() : std::string());
    if (!RefEditConfirm(window_.Dialogs(), question)) return false;
  }
  switch (s.Kind) {
    case dkMove:
      if (!window_.StartNewSelection()) return false;
      if (!window_.Transfer().AddItemsToGroup(spot == TDropSpot::Tree ? nullptr : s.Tab, s.Result, s.TargetGroup))
        return false;
      window_.drawListItems();
      return true;
    case dkNewItem: {
      if (!window_.StartNewSelection()) return false;
      std::vector<TReferentItem*> created;
      const int made = window_.Transfer().AddItemsToTab(s.Tab, s.Result, s.TargetGroup, created, true);
      window_.Transfer().SelectCreated(created);
      return made > 0;
    }
    case dkPriority:
      for (auto it = s.Result.rbegin(); it != s.Result.rend(); ++it) PlaceInPriorityOrder(*it, s.TargetObject);
      window_.drawListItems();
      return true;
    case dkLinkObject:
      return DropLink(s);
    case dkExternal: {
      if (!window_.StartNewSelection()) return false;
      window_.BeginUpdate();
      ScopeExit endUpdate([this] { window_.EndUpdate(); });
      const int made = window_.Policies().Drop->DropExternalItems(s.Result, s.TargetObject);
      window_.drawListItems();
      return made > 0;
    }
    default:
      return false;
  }
}

}  // namespace vq
