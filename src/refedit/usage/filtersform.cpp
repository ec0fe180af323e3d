#include "refedit/usage/filtersform.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/text/localize.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/menu/prices.h"
#include "domain/money/discounts.h"
#include "domain/periphery/checklists.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/access.h"
#include "domain/staff/awards.h"
#include "domain/stations/devices.h"
#include "refedit/forms/notesforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/usage/usagekinds.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/editorhooks.h"

namespace vq {

void TRestaurantSelectItem::SetRestaurant(int32_t ident) { FRestaurant = TLinkToRestaurant(ident); }

void TRestaurantSelectItem::SetFilterRestaurant(TLinkToRestaurant value) {
  if (value.Value() == FRestaurant.Value()) return;
  FRestaurant = value;
  if (OnChange) OnChange();
}

VQ_BEGIN_CLASS(TRestaurantSelectItem)
VQ_PROP(filter_Restaurant, &Self::FRestaurant, &Self::SetFilterRestaurant);
VQ_END_CLASS

// The usage rules with the form's own answers for the pivot and the tree.
class TfmFilters::TFormUsage : public TUsageList {
 public:
  explicit TFormUsage(TfmFilters& form) : TUsageList(nullptr), form_(form) {
    HasNode = [this](TReferentItem* object) { return form_.AcceptObject(object) && !IsItemDeleted(object); };
  }
  bool UsageItemApplies(TReferentItem* object) const override { return form_.UsageItemApplies(object); }

 private:
  TfmFilters& form_;
};

TfmFilters::TfmFilters(TUserDialogs& dialogs)
    : TfmRefEdit(dialogs), usageImpl_(std::make_unique<TFormUsage>(*this)), usage_(*usageImpl_) {
  usage_.UserRestaurant = [this] { return UserRestaurant(); };
  restaurantSelect_.OnChange = [this] {
    usage_.SetRestaurantFilter(restaurantSelect_.Restaurant());
    Refresh();
  };
}

TfmFilters::~TfmFilters() {
  if (filters_ != nullptr) filters_->Notifications().RemoveAllOf(this);
  if (TReferentCollection* pivot = CollectionByRefNo(usage_.PivotCollection()))
    pivot->Notifications().RemoveAllOf(this);
  if (internal_ != nullptr) {
    SetClassifier(nullptr);
    internal_->Release();
  }
}

TObject* TfmFilters::UsageClassifier() {
  const int32_t refNo = vq::UsageKind(usage_.UsageKind()).ObjectRefNo;
  TReferentCollection* objects = refNo != 0 ? GetCollectionByRefNo(refNo, true, true) : nullptr;
  if (objects == nullptr || dynamic_cast<TClassifier*>(objects) != nullptr) return objects;
  // A plain collection hangs flat under a classifier of the form's own.
  TInternalClassifier* previous = internal_;
  internal_ = TInternalClassifier::CreateInternalClassifier(FormClassName() + "_Classifer");
  internal_->AddLeafCollection(objects);
  if (previous != nullptr) {
    SetClassifier(internal_);
    previous->Release();
  }
  return internal_;
}

void TfmFilters::SetUsageKind(int kind) {
  if (!usage_.SetUsageKind(kind)) return;
  SetClassifier(UsageClassifier());
  ApplyTreeRule();
  if (creating_) return;
  if (TvqClassTree* tree = Tree()) tree->drawTreeItems();
  drawListItems();
}

void TfmFilters::ApplyTreeRule() {
  TvqClassTree* tree = Tree();
  if (tree == nullptr) return;
  // Every level of objects shows, the qualified objects among them.
  tree->Rule().FlatAllLevels = true;
  tree->Rule().TreeDepth = 3;
  tree->SetAcceptItem(&TfmFilters::AcceptTreeItem, this);
}

bool TfmFilters::AcceptTreeItem(void* data, TReferentItem* item, TReferentItem* /*parent*/) {
  return static_cast<TfmFilters*>(data)->AcceptObject(item);
}

bool TfmFilters::AcceptObject(TReferentItem* object) { return usage_.AcceptsObject(object); }

void TfmFilters::SetPivotCollection(int32_t refNo) {
  if (refNo == usage_.PivotCollection()) return;
  if (TReferentCollection* old = CollectionByRefNo(usage_.PivotCollection())) old->Notifications().RemoveAllOf(this);
  usage_.SetPivotCollection(refNo);
  usage_.SelectPivot(nullptr);
  TReferentCollection* pivot = refNo != 0 ? CollectionByRefNo(refNo) : nullptr;
  if (pivot == nullptr) return;
  pivot->Notifications().AddToList(kNotifySync, NotifyMethod<&TfmFilters::PivotChanged>(this));
  if (!creating_) FillPivotCombo();
}

bool TfmFilters::IsPivotItem(TReferentItem* item) {
  return item != nullptr && ItemAllowedHook(item) && !IsItemDeleted(item) &&
         GetItemRefNo(item) == usage_.PivotCollection();
}

void TfmFilters::FillPivotCombo() {
  pivotNodes_.clear();
  TReferentCollection* pivot = CollectionByRefNo(usage_.PivotCollection());
  if (pivot == nullptr) return;
  auto* classifier = dynamic_cast<TClassifier*>(pivot);
  pivotHierarchical_ = classifier != nullptr && !classifier->FlatTree;
  TReferentItem* root = classifier != nullptr ? classifier->GetRoot() : nullptr;
  // Children by parent (null: top level), each sorted by caption.
  std::map<TReferentItem*, std::vector<TReferentItem*>> children;
  if (pivotHierarchical_ && root != nullptr) {
    // The tree below the root, leaf children included (the parameters under
    // their groups); a refused item's subtree stays out.
    std::vector<TReferentItem*> parents{root};
    std::vector<TReferentItem*> kids;
    std::set<TReferentItem*> seen{root};
    while (!parents.empty()) {
      TReferentItem* parent = parents.back();
      parents.pop_back();
      GetChildItemsList(parent, kids);
      for (TReferentItem* child : kids) {
        if (child == nullptr || !seen.insert(child).second || !IsPivotItem(child)) continue;
        children[parent == root ? nullptr : parent].push_back(child);
        parents.push_back(child);
      }
    }
  } else {
    for (int32_t i = 0; i < pivot->GetCount(); ++i) {
      TReferentItem* item = pivot->Item(i);
      if (item == root || !IsPivotItem(item)) continue;
      TReferentItem* parent = pivotHierarchical_ ? classifier->GetParentItem(item) : nullptr;
      if (parent == root) parent = nullptr;
      children[parent].push_back(item);
    }
  }
  for (auto& [parent, list] : children)
    std::stable_sort(list.begin(), list.end(), [](TReferentItem* a, TReferentItem* b) {
      return CompareText(a->GetItemName(), b->GetItemName()) < 0;
    });
  std::vector<std::pair<TReferentItem*, int>> pending;
  const auto push = [&](TReferentItem* parent, int depth) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    for (auto child = it->second.rbegin(); child != it->second.rend(); ++child) pending.emplace_back(*child, depth);
  };
  push(nullptr, 0);
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    pivotNodes_.push_back({item, depth});
    push(item, depth + 1);
  }
}

bool TfmFilters::SelectPivot(TReferentItem* pivot) {
  if (pivot == usage_.CurrentPivot()) return true;
  if (!creating_ && !Session().Send(false)) return false;
  usage_.SelectPivot(pivot);
  if (creating_) return true;
  if (TvqClassTree* tree = Tree()) tree->drawTreeItems();
  UpdateTabs();
  drawListItems();
  return true;
}

void TfmFilters::PivotChanged(const TNotifyArgs& args) {
  if (args.Origin > 1) return;
  switch (args.ChangeType) {
    case nInserted:
    case nUpdated:
    case nDeleted:
    case nTreeChildAdded:
    case nTreeChildRemoved:
    case nPriorityOrderChanged:
      break;
    default:
      return;
  }
  TReferentItem* current = usage_.CurrentPivot();
  // The parent node of a removed pivot, taken before the nodes go.
  TReferentItem* parent = nullptr;
  for (size_t i = 0; i < pivotNodes_.size(); ++i) {
    if (pivotNodes_[i].Item != current) continue;
    for (size_t j = i; j-- > 0;)
      if (pivotNodes_[j].Depth < pivotNodes_[i].Depth) {
        parent = pivotNodes_[j].Item;
        break;
      }
  }
  FillPivotCombo();
  const bool kept = std::any_of(pivotNodes_.begin(), pivotNodes_.end(),
                                [current](const TPivotNode& node) { return node.Item == current; });
  if (!kept && current != nullptr) {
    const bool parentKept = std::any_of(pivotNodes_.begin(), pivotNodes_.end(),
                                        [parent](const TPivotNode& node) { return node.Item == parent; });
    usage_.SelectPivot(parentKept ? parent : pivotNodes_.empty() ? nullptr : pivotNodes_.front().Item);
  }
  if (args.ChangeType == nPriorityOrderChanged) return;
  if (!kept || args.ChangeType != nInserted) {
    if (TvqClassTree* tree = Tree()) tree->drawTreeItems();
    drawListItems();
  }
}

void TfmFilters::SetRestaurantFilter(int32_t ident) {
  if (ident == usage_.RestaurantFilter()) return;
  usage_.SetRestaurantFilter(ident);
  restaurantSelect_.SetRestaurant(ident);
  if (TReferentItem* restaurant = ident != 0 ? FindItemByRefNo(137, ident, false) : nullptr) restaurant->AfterLoad();
  Refresh();
}

void TfmFilters::Refresh() {
  if (creating_) return;
  TReferentItem* current = usage_.CurrentPivot();
  FillPivotCombo();
  const bool kept = std::any_of(pivotNodes_.begin(), pivotNodes_.end(),
                                [current](const TPivotNode& node) { return node.Item == current; });
  usage_.SelectPivot(kept ? current : pivotNodes_.empty() ? nullptr : pivotNodes_.front().Item);
  if (TvqClassTree* tree = Tree()) tree->drawTreeItems();
  drawListItems();
}

void TfmFilters::InitForm() {
  filters_ = ObjectAs<TFilters>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  usage_.SetFilters(filters_);
  InitUsageKind();
  ApplyTreeRule();
  if (filters_ != nullptr)
    filters_->Notifications().AddToList(kNotifyAfter,
                                        NotifyMethod<&TfmRefEdit::CollectionChanged>(static_cast<TfmRefEdit*>(this)));
  SetShowRootNode(false);
  TfmRefEdit::InitForm();
  FillPivotCombo();
  if (usage_.CurrentPivot() == nullptr && !pivotNodes_.empty()) usage_.SelectPivot(pivotNodes_.front().Item);
}

void TfmFilters::TRules::PrepareShow() {
  if (const int32_t own = form_.UserRestaurant(); own != 0) form_.SetRestaurantFilter(own);
  if (TvqClassTree* tree = form_.Tree()) tree->drawTreeItems();
  form_.UpdateTabs();
  form_.drawListItems();
}

void TfmFilters::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = Translate(vq::UsageKind(usage_.UsageKind()).Caption);
  imageIndex = kCaptionImage;
}

bool TfmFilters::TRules::AcceptsTabCollection(TReferentCollection* /*parent*/, TReferentCollection* /*collection*/,
                                              bool /*inherited*/) {
  // The objects are the tree's; the one tab lists conditions.
  return false;
}

void TfmFilters::TRules::AddTabs(std::vector<TvqTab>& tabs) {
  if (form_.filters_ == nullptr) return;
  TvqTab tab;
  tab.Owner = &form_;
  tab.Index = static_cast<int>(tabs.size());
  tab.Caption = Translate("Usages");
  tab.Collection = form_.filters_;
  tab.ItemClass = TFilter::StaticClass();
  tab.ImageIndex = ToolImageIndexHook("US_" + std::string(TFilter::StaticClass()->ClassName()));
  tab.AllowAdd = false;
  tab.Kind = 3;
  tabs.push_back(tab);
}

bool TfmFilters::TRules::TabShowItem(TReferentItem* rowItem, const TvqTab& tab) {
  return IRefEditRowPolicy::TabShowItem(rowItem, tab) && form_.usage_.ShowsCondition(rowItem);
}

bool TfmFilters::TRules::ItemVisible(TReferentItem* item) { return form_.usage_.ConditionVisible(item); }

bool TfmFilters::TRules::CollectionAllowAdd(TReferentCollection* collection, TClass cls) {
  return IRefEditMakePolicy::CollectionAllowAdd(collection, cls) && collection == form_.filters_;
}

void TfmFilters::TRules::AddHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) {
  const uint32_t shown = vq::UsageKind(form_.usage_.UsageKind()).Properties;
  for (int bit = 0; bit < kFilterPropertyCount; ++bit)
    if (!((shown >> bit) & 1u)) names.emplace_back(kFilterPropertyNames[bit]);
}

bool TfmFilters::CanAddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault) const {
  return usage_.CanAddUsageFilters(objects, asDefault);
}

bool TfmFilters::AddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault) {
  if (objects.empty() || !StartNewSelection()) return false;
  std::vector<TFilter*> made = usage_.AddUsageFilters(objects, asDefault);
  if (made.empty()) return false;
  Session().SetChangeCount(Session().ChangeCount() + static_cast<int>(made.size()));
  drawListItems();
  Transfer().SelectCreated(std::vector<TReferentItem*>(made.begin(), made.end()));
  return true;
}

namespace {
constexpr const char* kAddFilterCommand = "aAddFilter";
constexpr const char* kAddDefaultFilterCommand = "aAddDefaultFilter";

const char* DefaultUsageCaption(int kind) {
  return vq::UsageKind(kind).DefaultUsage ? "&Add as Default Usage" : "&Add Utmost Usage";
}
}  // namespace

std::string TfmFilters::AddDefaultCaption() const { return DefaultUsageCaption(usage_.UsageKind()); }

std::vector<TFormToolCommand> TfmFilters::ToolCommands() const {
  return {{kAddFilterCommand, kAddCaption, 0, 1, nullptr, "Ctrl+U"},
          {kAddDefaultFilterCommand, DefaultUsageCaption(usage_.UsageKind()), 1, 1, nullptr, "Ctrl+D"}};
}

void TfmFilters::UpdateToolCommand(std::string_view name, bool& visible, bool& enabled) {
  if (name == kAddFilterCommand || name == kAddDefaultFilterCommand)
    enabled = AddFilterEnabled(name == kAddDefaultFilterCommand);
}

bool TfmFilters::ExecuteToolCommand(std::string_view name) {
  if (name != kAddFilterCommand && name != kAddDefaultFilterCommand) return false;
  return ExecuteAddFilter(name == kAddDefaultFilterCommand);
}

bool TfmFilters::AddFilterEnabled(bool asDefault) {
  return filters_ != nullptr && UserHasCollectionPrivilege(filters_, 1) &&
         CanAddUsageFilters(SelectedGroups(), asDefault);
}

bool TfmFilters::TreeDoubleClick() {
  const std::vector<TReferentItem*> groups = SelectedGroups();
  if (groups.empty() || groups.front() == nullptr || !CanAddUsageFilters(groups, false)) return false;
  return AddUsageFilters(groups, false);
}

bool TfmFilters::TRules::AcceptsExternalDrop(bool onTree, const std::vector<TReferentItem*>& dragged,
                                             TReferentItem* target) {
  if (onTree || form_.filters_ == nullptr || !UserHasCollectionPrivilege(form_.filters_, 1)) return false;
  auto* condition = ObjectAs<TFilter>(static_cast<TObject*>(target));
  return form_.CanAddUsageFilters(dragged, condition != nullptr && condition->IsDefaultUsage());
}

int TfmFilters::TRules::DropExternalItems(const std::vector<TReferentItem*>& items, TReferentItem* target) {
  if (!form_.AddUsageFilters(items, false)) return 0;
  auto* before = ObjectAs<TFilter>(static_cast<TObject*>(target));
  const std::vector<TReferentItem*> made = form_.Rows().Selected();
  // Each goes right in front of the target, so they keep their order.
  if (before != nullptr)
    for (TReferentItem* item : made) form_.usage_.PlaceBefore(ObjectAs<TFilter>(static_cast<TObject*>(item)), before);
  form_.drawListItems();
  return static_cast<int>(made.size());
}

bool TfmFilters::LocateItem(TReferentItem* item) {
  if (item == nullptr) return false;
  if (PivotBarVisible()) {
    for (const TPivotNode& node : pivotNodes_)
      if (node.Item == item) return SelectPivot(item);
  }
  if (TvqClassTree* tree = Tree(); tree != nullptr && AcceptObject(item)) return SelectGroups({item});
  return false;
}

namespace {

constexpr std::array kUsageForms{
    TUsageFormRow{"TfmFilterOrderCategories", 1, 0, "Order Categories &Usage"},
    TUsageFormRow{"TfmFilterTradeGroups", 2, 0, "T&rade Groups Usage"},
    TUsageFormRow{"TfmFilterStickyNotes", 3, 22, "S&ticky Notes Usage"},
    TUsageFormRow{"TfmFilterServiceSchemes", 4, 0, "Se&rvice Schemes Usage"},
    TUsageFormRow{"TfmFilterCashDosers", 5, 0, "Dosers Usa&ge"},
    TUsageFormRow{"TfmFilterKeyboards", 6, 76, "Keyboards &Usage"},
    TUsageFormRow{"TfmFilterSelectors", 7, 83, "Selectors &Usage"},
    TUsageFormRow{"TfmFilterDocuments", 9, 0, "Printing Schemes &Usage"},
    TUsageFormRow{"TfmFilterBusinessPeriods", 10, 0, "Business &Periods Usage"},
    TUsageFormRow{"TfmFilterDiscounts", 11, kDiscountsRefNo, "Di&scounts and Markups Usage"},
    TUsageFormRow{"TfmFilterParameters", 12, 80, "Parameters &Usage"},
    TUsageFormRow{"TfmFltAwardsPenalties", 13, 178, ""},
    TUsageFormRow{"TfmFilterForms", 14, 0, "Fo&rm Schemes Usage"},
    TUsageFormRow{"TfmFilterColorSchemes", 15, 0, "Color &Schemes Usage"},
    TUsageFormRow{"TfmFilterPriceTypes", 16, 0, "Price Types &Usage"},
    TUsageFormRow{"TfmFilterCourses", 26, 0, "Usage of Courses"},
    TUsageFormRow{"TfmFilterCheckListItems", 27, 195, "Usage of Check Lists"},
    TUsageFormRow{"TfmFilterLinkedSystemsTypes", 28, 196, "&Using Plugins configurations"},
};

// A usage form of the table: kind and pivot collection from its row.
class TfmUsageRowForm : public TfmFilters {
 public:
  TfmUsageRowForm(TUserDialogs& dialogs, const TUsageFormRow& row) : TfmFilters(dialogs), row_(row) {}
  std::string FormClassName() const override { return row_.Name; }

 protected:
  void InitUsageKind() override {
    SetUsageKind(row_.Kind);
    if (row_.PivotRefNo != 0 && GetCollectionByRefNo(row_.PivotRefNo, true, false) != nullptr)
      SetPivotCollection(row_.PivotRefNo);
  }

  const TUsageFormRow& row_;
};

// Price types that are not prices have no usage.
class TfmFilterPriceTypes : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;

 protected:
  bool AcceptObject(TReferentItem* object) override {
    if (!TfmUsageRowForm::AcceptObject(object)) return false;
    auto* type = ObjectAs<TPriceType>(static_cast<TObject*>(object));
    return type == nullptr || !type->GetFlagBit(ptNotPrice);
  }
};

// The scripts a usage form offers under its pivot, by the form's rule: a
// discount's (script type 9, the order-wide script 3 only for a discount
// applied on the order), a check list's, an award or penalty type's.
template <bool (*Applies)(TReferentItem* pivot, TReferentItem* object)>
class TfmScriptUsage : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;

 protected:
  bool UsageItemApplies(TReferentItem* object) override { return Applies(CurrentPivot(), object); }
};
using TfmFilterDiscounts = TfmScriptUsage<&DiscountUsageApplies>;
using TfmFilterCheckListItems = TfmScriptUsage<&CheckListUsageApplies>;
using TfmFltAwardsPenalties = TfmScriptUsage<&AwardPenaltyUsageApplies>;

// Printing schemes only: their document view groups have no usage.
class TfmFilterDocuments : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;

 protected:
  bool AcceptObject(TReferentItem* object) override {
    return TfmUsageRowForm::AcceptObject(object) && PrintingSchemeUsageAccepts(object);
  }
};

// Dosers that belong to a station.
class TfmFilterCashDosers : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;

 protected:
  bool AcceptObject(TReferentItem* object) override {
    return TfmUsageRowForm::AcceptObject(object) && CashDoserUsageAccepts(object);
  }
};

// The selector groups of the selector type chosen as pivot; an item to
// locate stands for its selector type.
class TfmFilterSelectors : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;
  bool LocateItem(TReferentItem* item) override {
    const int32_t type = UsageSelectorType(item);
    return TfmUsageRowForm::LocateItem(type != 0 ? FindItemByRefNo(kSelectorTypesRefNo, type, false) : nullptr);
  }

 protected:
  bool AcceptObject(TReferentItem* object) override { return SelectorUsageAccepts(CurrentPivot(), object); }
};

// The conditions of the one note-sets form: the pivot is fixed, its bar hidden.
class TfmFilterStickyNotes : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;

 protected:
  class TRules : public TFormRules<TfmFilterStickyNotes, TfmFilters::TRules> {
   public:
    using TFormRules<TfmFilterStickyNotes, TfmFilters::TRules>::TFormRules;

    void PrepareShow() override {
      TfmFilters::TRules::PrepareShow();
      form_.SelectPivot(FindItemByRefNo(kFormsRefNo, kNotesFormIdent, true));
      form_.HidePivotBar();
    }
  };

 private:
  TRules rules_{*this};
};

// Parameter groups and the parameters that allow exceptions are the pivots;
// a parameter's conditions show only the properties its exceptions use.
class TfmFilterParameters : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;
  bool IsPivotItem(TReferentItem* item) override { return ParameterUsagePivot(item); }

 protected:
  class TRules : public TFormRules<TfmFilterParameters, TfmFilters::TRules> {
   public:
    using TFormRules<TfmFilterParameters, TfmFilters::TRules>::TFormRules;

    void AddHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) override {
      TfmFilters::TRules::AddHiddenProps(kind, classes, names);
      for (std::string& name : ParameterUsageHiddenConditions(form_.CurrentPivot()))
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
  };

 private:
  TRules rules_{*this};
};

// Every plug-in configuration type is a pivot, deleted or not.
class TfmFilterLinkedSystemsTypes : public TfmUsageRowForm {
 public:
  using TfmUsageRowForm::TfmUsageRowForm;
  bool IsPivotItem(TReferentItem* item) override {
    return ObjectAs<TLinkedSystemsType>(static_cast<TObject*>(item)) != nullptr;
  }
};

// The script of a usage under a pivot of class P: a script of that script type.
template <class P>
bool ScriptOfTypeUnder(TReferentItem* pivot, TReferentItem* object, int32_t scriptType) {
  auto* script = ObjectAs<TVQ7PasScript>(static_cast<TObject*>(object));
  return ObjectAs<P>(static_cast<TObject*>(pivot)) != nullptr && script != nullptr &&
         script->GetMainParentIdent() == scriptType;
}

}  // namespace

bool PrintingSchemeUsageAccepts(TReferentItem* object) {
  auto* scheme = ObjectAs<TMaketScheme>(static_cast<TObject*>(object));
  return scheme == nullptr || !scheme->FFlags.Contains(msfDocumentViewGroup);
}

bool CashDoserUsageAccepts(TReferentItem* object) {
  auto* device = ObjectAs<TVQ7Device>(static_cast<TObject*>(object));
  return device != nullptr && device->GetIsDoser() && device->GetStation().Value() != 0;
}

int32_t UsageSelectorType(TReferentItem* item) {
  auto* object = static_cast<TObject*>(item);
  if (auto* node = ObjectAs<TSelectorHierarhy>(object)) return node->FSelectorType.Value();
  if (auto* group = ObjectAs<TSelectorGroup>(object)) return group->GetSelectorType();
  if (auto* page = ObjectAs<TSelector>(object)) return page->GetSelectorType();
  return 0;
}

bool SelectorUsageAccepts(TReferentItem* pivot, TReferentItem* object) {
  auto* group = ObjectAs<TSelectorGroup>(static_cast<TObject*>(object));
  auto* type = ObjectAs<TVQ7SelectorType>(static_cast<TObject*>(pivot));
  return group != nullptr && type != nullptr && type->GetIdent() == group->GetSelectorType();
}

bool ParameterUsagePivot(TReferentItem* item) {
  auto* object = static_cast<TObject*>(item);
  if (ObjectAs<TParameterHierarhy>(object) != nullptr) return true;
  auto* parameter = ObjectAs<TParameter>(object);
  return parameter != nullptr && parameter->FExceptionAllowed;
}

std::vector<std::string> ParameterUsageHiddenConditions(TReferentItem* pivot) {
  std::vector<std::string> names;
  auto* parameter = ObjectAs<TParameter>(static_cast<TObject*>(pivot));
  if (parameter == nullptr) return names;
  const TFilterFlags kinds = parameter->GetExceptionFilterKinds();
  for (int bit = 0; bit < kFilterPropertyCount; ++bit)
    if (!kinds.Contains(TFilterFlag(bit))) names.emplace_back(kFilterPropertyNames[bit]);
  return names;
}

bool CheckListUsageApplies(TReferentItem* pivot, TReferentItem* object) {
  return ScriptOfTypeUnder<TCheckListRefItem>(pivot, object, 13);
}

bool AwardPenaltyUsageApplies(TReferentItem* pivot, TReferentItem* object) {
  return ScriptOfTypeUnder<TAwardsPenaltiesType>(pivot, object, 10);
}

bool DiscountUsageApplies(TReferentItem* pivot, TReferentItem* object) {
  auto* discount = ObjectAs<TDiscount>(static_cast<TObject*>(pivot));
  auto* script = ObjectAs<TVQ7PasScript>(static_cast<TObject*>(object));
  if (discount == nullptr || script == nullptr || script->GetMainParentIdent() != 9) return false;
  return script->GetIdent() != 3 || discount->GetDiscFlag(dfOnOrder);
}

namespace {

template <size_t I>
TfmRefEdit* CreateUsageForm(TUserDialogs& dialogs) {
  const std::string_view name = kUsageForms[I].Name;
  if (name == "TfmFilterPriceTypes") return new TfmFilterPriceTypes(dialogs, kUsageForms[I]);
  if (name == "TfmFilterDiscounts") return new TfmFilterDiscounts(dialogs, kUsageForms[I]);
  if (name == "TfmFilterDocuments") return new TfmFilterDocuments(dialogs, kUsageForms[I]);
  if (name == "TfmFilterCashDosers") return new TfmFilterCashDosers(dialogs, kUsageForms[I]);
  if (name == "TfmFilterSelectors") return new TfmFilterSelectors(dialogs, kUsageForms[I]);
  if (name == "TfmFilterStickyNotes") return new TfmFilterStickyNotes(dialogs, kUsageForms[I]);
  if (name == "TfmFilterParameters") return new TfmFilterParameters(dialogs, kUsageForms[I]);
  if (name == "TfmFilterLinkedSystemsTypes") return new TfmFilterLinkedSystemsTypes(dialogs, kUsageForms[I]);
  if (name == "TfmFilterCheckListItems") return new TfmFilterCheckListItems(dialogs, kUsageForms[I]);
  if (name == "TfmFltAwardsPenalties") return new TfmFltAwardsPenalties(dialogs, kUsageForms[I]);
  return new TfmUsageRowForm(dialogs, kUsageForms[I]);
}

template <size_t... I>
constexpr std::array<TRefEditFormClassInfo, sizeof...(I)> MakeUsageFormClasses(std::index_sequence<I...>) {
  return {TRefEditFormClassInfo{kUsageForms[I].Name, &CreateUsageForm<I>}...};
}

const auto kUsageFormClasses = MakeUsageFormClasses(std::make_index_sequence<kUsageForms.size()>());

}  // namespace

std::span<const TUsageFormRow> UsageFormRows() { return kUsageForms; }

TRefEditFormClass FindUsageFormClass(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kUsageFormClasses)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
