// The editor window's add commands and the focus they follow.
#include "refedit/window/refeditcommands.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/staff/access.h"
#include "refedit/commands/addcommands.h"
#include "refedit/tools/history.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refedithost.h"
#include "refedit/window/refeditpolicy.h"
#include "refedit/window/refedittabs.h"
#include "refedit/window/refedittransfer.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

TRefEditCommandSet::TRefEditCommandSet(IRefEditCommandHost& host, TRefEditTransfer& transfer)
    : host_(host), transfer_(transfer), focusedArea_(TvqArea::Items) {
  if (ItemHistoryOffered()) historyOpener_ = &ShowItemHistory;
}

TRefEditCommandSet::~TRefEditCommandSet() = default;

std::string TRefEditCommandSet::AddActionCaption(bool linkTab, bool asCopy, const std::string& classCaption) {
  const std::string verb = linkTab ? "Add" : asCopy ? "New (as copy)" : "New";
  return Translate(verb) + " " + (classCaption.empty() ? Translate("<unknown>") : classCaption);
}

int TRefEditCommandSet::AddStaleListener(std::function<void()> listener) {
  listeners_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void TRefEditCommandSet::RemoveStaleListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void TRefEditCommandSet::SetHistoryOpener(TItemHistoryOpener open) {
  historyOpener_ = std::move(open);
  MarkStale();
}

void TRefEditCommandSet::MarkStale() {
  for (const auto& [id, listener] : listeners_) listener();
}

bool TRefEditCommandSet::TabOwnerChoosable(const TvqTab& tab) const {
  const int32_t parentRefNo = GetParentRefNo(TvqTab::GetCollection(&tab));
  TReferentCollection* parents = parentRefNo != 0 ? CollectionByRefNo(parentRefNo) : nullptr;
  return parents != nullptr && FindRefEditFormClass(parents->GetItemClass(), kRefEditModeChoose) != nullptr;
}

void TRefEditCommandSet::SetFocusedArea(TvqArea area) {
  if (area == focusedArea_) return;
  focusedArea_ = area;
  MarkStale();
}

void TRefEditCommandSet::SetInspectorEditing(bool on) {
  if (on == inspectorEditing_) return;
  inspectorEditing_ = on;
  MarkStale();
}

void TRefEditCommandSet::BuildAddActions() {
  addActions_.clear();
  const std::vector<TvqTab>& tabs = host_.Tabs();
  TvqClassTree* tree = host_.Tree();
  int names = 0;
  const auto add = [&](int tab, TReferentCollection* collection, TClass cls, bool linkTab) {
    if (!host_.Policies().Make->CollectionAllowAdd(collection, cls)) return;
    // A tab over the classifier's own collection offers what the groups
    // already do: their commands become the tab's.
    bool made = false;
    for (const auto& action : addActions_)
      if (action->Collection == collection && action->ItemClass == cls && action->TabIndex < 0) {
        action->TabIndex = tab;
        made = true;
      }
    if (made) return;
    const TvqTab* ofTab = tab >= 0 ? &tabs[size_t(tab)] : nullptr;
    const std::string caption = host_.Policies().Make->AddActionClassCaption(ofTab, cls, GetClassCaption(cls));
    const int image =
        ToolImageIndexHook(host_.Policies().Make->AddActionImageName(ofTab, cls, AddActionImageName(ofTab, cls)));
    for (bool inToolbar : {false, true}) {
      auto action = std::make_unique<TvqAddAction>(tab, cls, inToolbar);
      action->Visible = false;
      action->Collection = collection;
      action->Name = "aAdd" + std::to_string(++names);
      action->Caption = AddActionCaption(linkTab, false, caption);
      action->Hint = Translate(linkTab ? "Add reference to" : "Create new") + " " +
                     (caption.empty() ? Translate("<unknown>") : caption);
      action->ImageIndex = image;
      action->OnExecute = [this](TvqAddAction& a) {
        return host_.ConfirmFindReset() && host_.Policies().Make->ExecuteAddAction(a) != nullptr;
      };
      addActions_.push_back(std::move(action));
    }
  };
  // The classes of the class filter that a collection holds; its own without a filter.
  const auto classes = [&](TReferentCollection* c, TClass own, auto&& each) {
    const std::vector<TClass> filter = tree != nullptr ? tree->Rule().ItemClasses : std::vector<TClass>{};
    if (filter.empty()) {
      each(own);
      return;
    }
    for (TClass cls : filter)
      if (cls->InheritsFrom(c->GetItemClass())) each(cls);
  };
  // The groups of the classifier (the tree's level 0) come first.
  if (tree != nullptr)
    if (auto* classifier = dynamic_cast<TReferentCollection*>(host_.Classifier()))
      classes(classifier, classifier->GetItemClass(), [&](TClass cls) { add(-1, classifier, cls, false); });
  const int depth = tree != nullptr ? tree->Rule().TreeDepth : 1;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const TvqTab& tab = tabs[i];
    // A child tab adds through its parent tab's commands.
    if (tab.Collection == nullptr || tab.ParentTab() != nullptr || !tab.AllowAdd) continue;
    if ((tree != nullptr ? CollectionLevel(host_.Classifier(), tab.Collection) : 0) >= depth) continue;
    // New items that need an owner get commands only when one can be chosen.
    if (!host_.Policies().Make->TabOffersCreate(tab) && !TabOwnerChoosable(tab)) continue;
    classes(tab.Collection, tab.ItemClass,
            [&](TClass cls) { add(static_cast<int>(i), tab.Collection, cls, tab.IsLinkTab()); });
  }
  MarkStale();
}

std::string TRefEditCommandSet::AddActionImageName(const TvqTab* tab, TClass cls) const {
  if (tab != nullptr && tab->IsLinkTab() && tab->RefInfos().size() == 1) {
    const TTabRefInfo& source = tab->RefInfos().front();
    cls = source.ItemClass != nullptr    ? source.ItemClass
          : source.Collection != nullptr ? source.Collection->GetItemClass()
                                         : cls;
    // The class filter may name a descendant of the source's class.
    if (TvqClassTree* tree = host_.Tree())
      for (TClass filtered : tree->Rule().ItemClasses)
        if (cls != nullptr && filtered->InheritsFrom(cls)) {
          cls = filtered;
          break;
        }
  }
  return cls != nullptr ? UpperCase(cls->ClassName()) : std::string();
}

void TRefEditCommandSet::UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) {
  const TAddActionFacts facts = host_.FactsOf(action);
  action.Area = AddActionArea(facts);
  const std::vector<TvqTab>& tabs = host_.Tabs();
  const TvqTab* tab = action.TabIndex >= 0 && action.TabIndex < static_cast<int>(tabs.size())
                          ? &tabs[size_t(action.TabIndex)]
                          : nullptr;
  const bool linkTab = tab != nullptr && tab->IsLinkTab();
  const std::string caption =
      host_.Policies().Make->AddActionClassCaption(tab, action.ItemClass, GetClassCaption(action.ItemClass));
  action.Caption = AddActionCaption(linkTab, action.CreatingCopyOf != nullptr, caption);
  action.Hint = Translate(linkTab ? "Add reference to" : "Create new") + " " +
                (caption.empty() ? Translate("<unknown>") : caption);
  AddActionState(facts, visible, enabled);
  action.Visible = visible;
  action.Enabled = enabled;
}

TReferentItem* TRefEditCommandSet::ExecuteAddAction(TvqAddAction& action) {
  const std::vector<TvqTab>& tabs = host_.Tabs();
  if (action.Collection == nullptr && action.TabIndex >= 0 && action.TabIndex < static_cast<int>(tabs.size()))
    action.Collection = TvqTab::GetCollection(&tabs[size_t(action.TabIndex)]);
  if (action.Collection == nullptr) AssertFailed("Assertion failure", "RefEdit", 3991);
  bool visible = false, enabled = false;
  host_.Policies().Make->UpdateAddAction(action, visible, enabled);
  const bool handOver = action.ByShortcut && action.Area != focusedArea_;
  action.ByShortcut = false;
  if (handOver) {
    for (const std::unique_ptr<TvqAddAction>& other : addActions_) {
      if (other.get() == &action) continue;
      host_.Policies().Make->UpdateAddAction(*other, visible, enabled);
      if (other->Area != focusedArea_) continue;
      if (TReferentItem* created = RunAddAction(*other)) return created;
    }
  }
  return RunAddAction(action);
}

TReferentItem* TRefEditCommandSet::RunAddAction(TvqAddAction& action) {
  bool visible = false, enabled = false;
  host_.Policies().Make->UpdateAddAction(action, visible, enabled);
  if (!visible || !enabled) return nullptr;
  TReferentItem* created = nullptr;
  if (action.Area == TvqArea::Groups) {
    created = transfer_.AddNewGroup(action.Collection, action.ItemClass, action.AddingToParent);
    host_.DropQueuedReports(created);
    host_.FocusInspectorOn(created);
  } else if (action.Area == TvqArea::Items) {
    bool refused = false;
    created = transfer_.AddCommandItems(action.ItemClass, action.CreatingCopyOf, action.AddingToParent, refused);
    if (refused) return nullptr;
    // The table edits the new row in place.
    if (host_.ViewMode() != vmTable) host_.FocusInspectorOn(created);
  }
  host_.Changed();
  return created;
}

}  // namespace vq
