// Which tabs of an editor window apply to the selected groups, and the set
// that keeps the tabs with the current one.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/text/localize.h"
#include "refedit/window/refedittabs.h"

#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"

namespace vq {

void IRefEditTabPolicy::GetTabState(const TvqTab& tab, const std::vector<TReferentItem*>& groups, bool& visible,
                                    bool& enabled) {
  visible = TabAppliesTo(tab, groups);
  enabled = true;
  if (groups.size() <= 1) return;
  for (TReferentItem* group : groups) {
    bool alone = false, aloneEnabled = false;
    GetTabState(tab, {group}, alone, aloneEnabled);
    visible = visible && alone;
    enabled = enabled && aloneEnabled;
  }
}

bool TfmRefEdit::PropertiesPage() {
  const TvqTab* tab = tabSet_.Current();
  return tab != nullptr && tab->Properties;
}

std::vector<TReferentItem*> TfmRefEdit::GetInspectedList() {
  return PropertiesPage() ? SelectedGroups() : rows_.Selected();
}

bool IRefEditTabPolicy::TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) {
  if (TvqTab::GetCollection(&tab) == nullptr) return tab.Properties;
  // A window without tree shows its collections whatever the selection.
  if (RuledWindow().Tree() == nullptr || tab.Kind == 3) return true;
  if (groups.empty()) return TabAppliesToItem(tab, nullptr);
  for (TReferentItem* group : groups)
    if (TabAppliesToItem(tab, group)) return true;
  return false;
}

bool IRefEditTabPolicy::TabAppliesToItem(const TvqTab& tab, TReferentItem* group) {
  TObject* owner = group != nullptr ? static_cast<TObject*>(group->GetCollection()) : RuledWindow().Classifier();
  auto* classifier = dynamic_cast<TClassifier*>(owner);
  TReferentCollection* collection = TvqTab::GetCollection(&tab);
  return classifier != nullptr && collection != nullptr && classifier->GetLeafCollections().IndexOf(collection) >= 0;
}

void TRefEditTabs::Clear() {
  for (TvqTab& tab : tabs_) tab.ClearRefInfos();
  tabs_.clear();
}

void TRefEditTabs::Build() {
  Clear();
  TvqClassTree* tree = host_.Tree();
  const TRefEditPolicies& policies = host_.Policies();
  const bool readOnly = host_.ReadOnly();
  // A window without tree lists whole collections.
  const int kind = host_.CollectionsOnly() ? 3 : 1;
  const auto append = [&](TReferentCollection* collection, TClass cls, int tag) {
    TvqTab tab;
    tab.Owner = host_.TabOwner();
    tab.Index = static_cast<int>(tabs_.size());
    tab.Collection = collection;
    tab.ItemClass = cls;
    tab.Caption = GetClassCaptionPlural(cls);
    tab.AllowAdd = policies.Make->CollectionAllowAdd(collection, cls) && !readOnly;
    tab.Kind = kind;
    tab.Tag = tag;
    policies.Tabs->SetupTab(tab);
    tabs_.push_back(std::move(tab));
  };
  const int treeDepth = tree != nullptr ? tree->Rule().TreeDepth : 1;
  std::vector<TReferentCollection*> seen;
  // A collection's tab, then, for a classifier above the tree's deepest
  // level, the tabs of its leaf collections one level down (pages under
  // their groups, buttons under their pages).
  std::function<void(TReferentCollection*, TReferentCollection*, int)> build = [&](TReferentCollection* parent,
                                                                                   TReferentCollection* c, int level) {
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) return;
    seen.push_back(c);
    if (!policies.Tabs->AcceptsTabCollection(parent, c, c != nullptr)) return;
    append(c, c->GetItemClass(), 0);
    auto* nested = dynamic_cast<TClassifier*>(c);
    if (tree == nullptr || nested == nullptr || level >= treeDepth - 1) return;
    TLeafCollections& leaves = nested->GetLeafCollections();
    for (int32_t i = 0; i < leaves.Count(); ++i)
      if (TReferentCollection* leaf = leaves.GetCollection(i); leaf != nullptr && leaf != c) build(c, leaf, level + 1);
  };
  const std::vector<TReferentCollection*>& collections = host_.Collections();
  for (TReferentCollection* c : collections) {
    // The classifier's own items are the tree's groups, not a tab's rows.
    if (tree != nullptr && c == host_.Classifier()) continue;
    build(nullptr, c, 1);
  }
  policies.Tabs->AddTabs(tabs_);
  for (const auto& [cls, data] : custom_) {
    TReferentCollection* holder = nullptr;
    for (const TvqTab& tab : tabs_)
      if (holder == nullptr && tab.Collection != nullptr && tab.ItemClass != nullptr &&
          cls->InheritsFrom(tab.ItemClass))
        holder = tab.Collection;
    for (TReferentCollection* c : collections)
      if (holder == nullptr && c->GetItemClass() != nullptr && cls->InheritsFrom(c->GetItemClass())) holder = c;
    if (holder != nullptr) append(holder, cls, data);
  }
  // The nested levels' collections change the window's rows as its own do.
  for (const TvqTab& tab : tabs_)
    if (tab.Collection != nullptr) host_.ListenTo(tab.Collection);
  if (tree != nullptr) {
    TvqTab properties;
    properties.Caption = Translate("Properties");
    properties.Properties = true;
    properties.Kind = 3;
    tabs_.push_back(std::move(properties));
  }
  index_ = tabs_.empty() ? -1 : 0;
}

TvqTab* TRefEditTabs::Current() { return InRange(index_) ? &tabs_[size_t(index_)] : nullptr; }

const TvqTab* TRefEditTabs::Current() const { return InRange(index_) ? &tabs_[size_t(index_)] : nullptr; }

const TvqTab* TRefEditTabs::TabOf(const TvqAddAction& action) const {
  return InRange(action.TabIndex) ? &tabs_[size_t(action.TabIndex)] : nullptr;
}

int TRefEditTabs::FirstAvailable() const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].Visible && tabs_[i].Enabled) return static_cast<int>(i);
  return -1;
}

int TRefEditTabs::VisiblePropertiesTab() const {
  for (size_t i = tabs_.size(); i-- > 0;)
    if (tabs_[i].Properties && tabs_[i].Visible) return static_cast<int>(i);
  return -1;
}

bool TRefEditTabs::ShowProperties() {
  const int properties = VisiblePropertiesTab();
  if (properties >= 0) index_ = properties;
  return properties >= 0;
}

int TRefEditTabs::Refresh() {
  int visible = 0;
  for (TvqTab& tab : tabs_) {
    host_.TabState(tab, tab.Visible, tab.Enabled);
    visible += tab.Visible ? 1 : 0;
  }
  const int previous = index_;
  const TvqTab* current = Current();
  if (current == nullptr || !current->Visible || !current->Enabled) {
    const int first = FirstAvailable();
    index_ = first >= 0 ? first : tabs_.empty() ? -1 : 0;
  }
  headersVisible_ = !(host_.CollectionsOnly() && visible == 1);
  return previous;
}

int TRefEditTabs::ChooserTab(TClass cls) const {
  if (cls == nullptr) return -1;
  const auto fits = [cls](const TvqTab& tab) {
    TClass itemClass = TvqTab::GetItemClass(&tab);
    return !tab.Properties && tab.Visible && tab.Enabled && itemClass != nullptr &&
           (itemClass->InheritsFrom(cls) || cls->InheritsFrom(itemClass));
  };
  if (const TvqTab* current = Current(); current != nullptr && fits(*current)) return -1;
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (fits(tabs_[i])) return static_cast<int>(i);
  return -1;
}

bool TRefEditTabs::Uses(const TReferentCollection* collection) const {
  for (const TvqTab& tab : tabs_) {
    if (tab.Collection == collection) return true;
    for (const TTabRefInfo& info : tab.RefInfos())
      if (info.Collection == collection) return true;
  }
  return false;
}

}  // namespace vq
