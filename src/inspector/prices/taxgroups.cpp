#include "inspector/prices/taxgroups.h"

#include <algorithm>
#include <climits>

#include <QCursor>
#include <QMenu>

#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/money/taxes.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/availability.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr size_t kCaptionLimit = 256;

std::string Cut(std::string text) {
  if (text.size() > kCaptionLimit) text.resize(kCaptionLimit);
  return text;
}

TReferentItem* LookUp(int32_t refNo, int32_t ident) {
  if (ident == 0) return nullptr;
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c != nullptr ? static_cast<TReferentItem*>(c->FindItem(ident)) : nullptr;
}

// Binds editor to the objects and property of like.
void BindLike(TvqPropertyEditor* editor, TvqPropertyEditor* like) {
  editor->SetPropCount(like->PropCount);
  for (int i = 0; i < like->PropCount; ++i) editor->SetPropEntry(i, like->GetComponent(i), like->GetPropInfoAt(i));
}

TAvailabilityScheduleCollCommon* GlobalSchedule() {
  return ObjectAs<TAvailabilityScheduleCollCommon>(
      static_cast<TObject*>(GetCollectionByRefNo(kAvailabilityGlobalRefNo, true, true)));
}

// The restaurants that get a row: codes from 1, accessible, by code.
std::vector<TVQ7Restaurant*> RestaurantsByCode() {
  std::vector<TVQ7Restaurant*> list;
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  for (int32_t i = 0; restaurants != nullptr && i < restaurants->GetCount(); ++i) {
    auto* r = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(restaurants->GetItem(i)));
    if (r != nullptr && r->GetCode() >= 1 && IsItemAccessible(r)) list.push_back(r);
  }
  std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->GetCode() < b->GetCode(); });
  return list;
}

}  // namespace

TClass TPropEditMenuItemTaxGroup::GetItemClass() { return TTaxDishType::StaticClass(); }

bool TPropEditMenuItemTaxGroup::HasAttribute(int attribute) {
  return attribute == paSubProperties || attribute == paNotMovable || TRefProperty::HasAttribute(attribute);
}

void TPropEditMenuItemTaxGroup::GetProperties(TObject*, const TvqGetPropEditProc& proc) {
  for (TVQ7Restaurant* restaurant : RestaurantsByCode()) {
    auto* row = new TPropEditMenuItemTaxGroup4RestItem(nullptr, PropCount, this);
    BindLike(row, this);
    row->SetRestaurant(restaurant);
    proc(row);
  }
}

void TPropEditMenuItemTaxGroup::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex != kTaxGroupButton) return TRefProperty::ButtonClick(info);
  const std::optional<int> mode = Dialogs().RunModal(&ShowTaxGroupMenu, TaxGroupMenuCaptions());
  if (mode && info.Inspector != nullptr) RegroupTaxGroupRows(*info.Inspector, *mode);
  // Rows moved, no value changed.
  throw EPropertyUnchanged();
}

TClass TPropEditMenuItemTaxGroup4RestItem::GetItemClass() { return TTaxDishType::StaticClass(); }

void TPropEditMenuItemTaxGroup4RestItem::GetName(std::string& name) {
  name = restaurant_ != nullptr ? Cut(restaurant_->GetItemName()) : std::string();
}

void TPropEditMenuItemTaxGroup4RestItem::SetRestaurant(TVQ7Restaurant* restaurant) {
  restaurant_ = restaurant;
  region_ = LookUp(kRestaurantRegionsRefNo, restaurant->FRegion.Value());
  franchise_ = LookUp(kRestaurantFranchisesRefNo, restaurant->FFranchise.Value());
  concept_ = LookUp(kRestaurantConceptsRefNo, restaurant->FConcept.Value());
}

int32_t TPropEditMenuItemTaxGroup4RestItem::RestaurantCode() const {
  return restaurant_ != nullptr ? restaurant_->GetCode() : 0;
}

std::string TPropEditMenuItemTaxGroup4RestItem::GroupText(int mode) const {
  TReferentItem* group = mode == 1 ? region_ : mode == 2 ? franchise_ : mode == 3 ? concept_ : nullptr;
  return group != nullptr ? Cut(group->GetItemName()) : std::string();
}

int32_t TPropEditMenuItemTaxGroup4RestItem::GetValueAt(int index) {
  auto* item = ObjectAs<TReferentItem>(GetComponent(index));
  if (restaurant_ == nullptr || item == nullptr || item->GetCollection() == nullptr) return 0;
  GlobalSchedule();
  return GetAvailabilityTaxGroup(restaurant_->GetIdent(), item->GetCollection()->GetRefID(), item->GetIdent());
}

void TPropEditMenuItemTaxGroup4RestItem::SetRefValue(int32_t value) {
  TAvailabilityScheduleCollCommon* schedule = GlobalSchedule();
  if (schedule == nullptr || restaurant_ == nullptr) return;
  for (int i = 0; i < PropCount; ++i) {
    auto* item = ObjectAs<TReferentItem>(GetComponent(i));
    if (item == nullptr || item->GetCollection() == nullptr) continue;
    schedule->SetTaxGroup(restaurant_->GetIdent(), item->GetIdent(), item->GetCollection()->GetRefID(), value);
  }
}

TClass TPropEditMenuItemTaxGroupGroup::GetItemClass() { return TTaxDishType::StaticClass(); }

bool TPropEditMenuItemTaxGroupGroup::HasAttribute(int attribute) {
  return attribute == paNotMovable || TRefProperty::HasAttribute(attribute);
}

int32_t TPropEditMenuItemTaxGroupGroup::GetValueAt(int index) {
  if (Restaurants.empty()) return 0;
  const int32_t first = Restaurants.front()->GetValueAt(index);
  for (size_t i = 1; i < Restaurants.size(); ++i)
    if (Restaurants[i]->GetValueAt(index) != first) return 0;
  return first;
}

void TPropEditMenuItemTaxGroupGroup::SetRefValue(int32_t value) {
  for (TPropEditMenuItemTaxGroup4RestItem* restaurant : Restaurants) restaurant->SetRefValue(value);
}

const std::vector<std::string>& TaxGroupMenuCaptions() {
  static const std::vector<std::string> captions = {Translate("Do not group"), Translate("Group by Regions"),
                                                    Translate("Group by Franchisee"), Translate("Group by Concept")};
  return captions;
}

bool RegroupTaxGroupRows(TvqInspectorModel& inspector, int mode) {
  TvqInspectorRow* top = inspector.FocusedRow();
  if (top == nullptr || top->Kind != TvqRowKind::Property || top->Children.empty() || top->Editor == nullptr)
    return false;
  ScopeExit done([&] { inspector.RowsRegrouped(); });
  struct TCollected {
    TvqInspectorRow* Row;
    std::string Text;
    int32_t Code;
    bool StillUnder;
  };
  std::vector<TCollected> collected;
  std::vector<TvqInspectorRow*> groups;
  auto textOf = [&](TvqInspectorRow* row) {
    auto* r = dynamic_cast<TPropEditMenuItemTaxGroup4RestItem*>(row->Editor);
    return r != nullptr ? r->GroupText(mode) : std::string();
  };
  auto codeOf = [](TvqInspectorRow* row) {
    auto* r = dynamic_cast<TPropEditMenuItemTaxGroup4RestItem*>(row->Editor);
    return r != nullptr ? r->RestaurantCode() : INT32_MAX;
  };
  // Collect: the rows of group rows come out; ungrouped ones with no text stay.
  const std::vector<TvqInspectorRow*> children = top->Children;
  for (TvqInspectorRow* child : children) {
    if (dynamic_cast<TPropEditMenuItemTaxGroupGroup*>(child->Editor) != nullptr) {
      groups.push_back(child);
      const std::vector<TvqInspectorRow*> inner = child->Children;
      for (TvqInspectorRow* row : inner) {
        inspector.DetachRow(row);
        collected.push_back({row, textOf(row), codeOf(row), false});
      }
      continue;
    }
    const std::string text = textOf(child);
    if (!text.empty()) inspector.DetachRow(child);
    collected.push_back({child, text, codeOf(child), text.empty()});
  }
  if (collected.empty()) return true;
  std::stable_sort(collected.begin(), collected.end(), [](const TCollected& a, const TCollected& b) {
    if (a.Text.empty() != b.Text.empty()) return !a.Text.empty();
    if (!a.Text.empty()) return CompareText(a.Text, b.Text) < 0;
    return a.Code < b.Code;
  });
  TvqInspectorRow* current = nullptr;
  size_t reused = 0;
  for (const TCollected& c : collected) {
    if (c.Text.empty()) {
      inspector.AppendChildRow(top, c.Row);
      continue;
    }
    auto* currentEditor = current != nullptr ? static_cast<TPropEditMenuItemTaxGroupGroup*>(current->Editor) : nullptr;
    if (currentEditor == nullptr || currentEditor->Caption != c.Text) {
      TPropEditMenuItemTaxGroupGroup* editor = nullptr;
      if (reused < groups.size()) {
        current = groups[reused++];
        editor = static_cast<TPropEditMenuItemTaxGroupGroup*>(current->Editor);
        editor->Restaurants.clear();
        current->Name = current->Caption = c.Text;
        inspector.AppendChildRow(top, current);
      } else {
        editor = new TPropEditMenuItemTaxGroupGroup(nullptr, top->Editor->PropCount, top->Editor);
        BindLike(editor, top->Editor);
        current = inspector.AddChildPropertyRow(top, editor, c.Text);
      }
      editor->Caption = c.Text;
      current->Visible = true;
      current->Expanded = false;
    }
    inspector.AppendChildRow(current, c.Row);
    static_cast<TPropEditMenuItemTaxGroupGroup*>(current->Editor)
        ->Restaurants.push_back(static_cast<TPropEditMenuItemTaxGroup4RestItem*>(c.Row->Editor));
  }
  for (size_t i = reused; i < groups.size(); ++i) inspector.FreeRow(groups[i]);
  return true;
}

TvqEditPropertiesClass TMenuItemTaxGroupProperties() {
  static const TvqEditPropertiesRec rec{"TMenuItemTaxGroupProperties", TvqEditKind::Combo};
  return &rec;
}

void RegisterTaxGroupEditors() {
  if (TClass menuItems = GetClass("TVQ7MenuItem"))
    RegisterPropertyEditor(VQ_TYPEINFO(TLinkToTaxDishType), menuItems, "TaxDishType",
                           TPropEditMenuItemTaxGroup::StaticEditorClass());
  RegisterEditPropertiesMapper(TPropEditMenuItemTaxGroup::StaticEditorClass(), TMenuItemTaxGroupProperties());
}

std::optional<int> ShowTaxGroupMenu(const std::vector<std::string>& captions) {
  QMenu menu;
  for (size_t i = 0; i < captions.size(); ++i)
    menu.addAction(QString::fromStdString(captions[i]))->setData(static_cast<int>(i));
  QAction* chosen = menu.exec(QCursor::pos());
  if (chosen == nullptr) return std::nullopt;
  return chosen->data().toInt();
}

}  // namespace vq
