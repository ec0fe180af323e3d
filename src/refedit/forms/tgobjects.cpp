#include "refedit/forms/tgobjects.h"

#include <array>

#include "domain/halls/visualitems.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/reftables.h"
#include "domain/model/itemsof.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/settings/availability.h"
#include "domain/settings/periods.h"
#include "refedit/tree/classtree.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"

namespace vq {

namespace {

constexpr std::array<const char*, 11> kAffiliationImages = {
    "TradeGroupNone",           "TradeGroupInh",           "TradeGroupAdded",           "TradeGroupJointly",
    "TradeGroupRemoved",        "TradeGroupAddedInh",      "TradeGroupRemovedInh",      "TradeGroupParentAdded",
    "TradeGroupParentAddedInh", "TradeGroupParentRemoved", "TradeGroupParentRemovedInh"};

// The kinds whose items carry a trade-group mark.
bool MarkedKind(TTradeObj kind) {
  switch (kind) {
    case toClassifGroup:
    case toModiGroup:
    case toModifier:
    case toDish:
    case toConsumation:
    case toCOT:
    case toCurrencyType:
    case toCurrency:
    case toDiscountType:
    case toDiscount:
    case toModiGroupCombo:
    case toMenuItemCombo:
    case toModifierCombo:
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* TradeGroupAffiliationImageName(int affiliation) {
  return affiliation >= 0 && affiliation < int(kAffiliationImages.size()) ? kAffiliationImages[size_t(affiliation)]
                                                                          : kAffiliationImages[0];
}

void TfmRefTGObjects::SetTradeGroup(int32_t ident) {
  if (ident == GetTradeGroupIdent()) return;
  if (ident == 0) {
    tradeGroup_ = nullptr;
    SetIncludedOnly(false);
    return;
  }
  // An unknown ident leaves no group chosen rather than failing the bar.
  TReferentCollection* groups = CollectionByRefNo(kTradeGroupsRefNo);
  tradeGroup_ = groups ? ObjectAs<TTradeGroup>(groups->FindItem(ident)) : nullptr;
  RedrawEditor();
}

void TfmRefTGObjects::SetIncludedOnly(bool on) {
  if (on == includedOnly_) return;
  includedOnly_ = on;
  RedrawEditor();
}

void TfmRefTGObjects::SetScheduleMarks(bool on) {
  if (on == scheduleMarks_) return;
  scheduleMarks_ = on;
  RedrawEditor();
}

int32_t TfmRefTGObjects::GetTradeGroupIdent() const { return tradeGroup_ ? tradeGroup_->GetIdent() : 0; }

bool TfmRefTGObjects::IsTradeGroupUnrestricted() {
  if (tradeGroup_ == nullptr) return true;
  TReferentCollection* collection = TvqTab::GetCollection(TabSet().Current());
  if (collection == nullptr) return false;
  // Several kinds share a collection: the first one decides.
  for (int kind = toNone; kind <= toModiScheme; ++kind)
    if (TradeObjRefNo(TTradeObj(kind)) == collection->GetRefNo()) return tradeGroup_->GetAllKind(kind);
  return true;
}

bool TfmRefTGObjects::PassesTradeGroup(TReferentItem* item) {
  if (!includedOnly_ || tradeGroup_ == nullptr) return true;
  return tradeGroup_->Contains(item);
}

void TfmRefTGObjects::InitForm() {
  // The tree's groups pass the same filter as the list's items.
  if (TvqClassTree* tree = Tree()) tree->SetAcceptItem(&TfmRefTGObjects::AcceptTreeItem, this);
  TfmRefEdit::InitForm();
}

bool TfmRefTGObjects::AcceptTreeItem(void* form, TReferentItem* item, TReferentItem*) {
  return item == nullptr || item->GetIdent() == 0 || static_cast<TfmRefTGObjects*>(form)->PassesTradeGroup(item);
}

bool TfmRefTGObjects::TRules::ItemVisible(TReferentItem* item) {
  return IRefEditRowPolicy::ItemVisible(item) && form_.PassesTradeGroup(item);
}

std::string TfmRefTGObjects::TRules::GetItemImageName(TReferentItem* item) {
  if (form_.scheduleMarks_) {
    if (auto* sales = ObjectAs<TVisualSalesClassifierItem>(item)) {
      const int32_t restaurant = CurRestaurantIdentHook();
      const int32_t period = FindAvailPeriod(restaurant, item->GetCollection()->GetRefNo(), item->GetIdent());
      if (period == 0) return "FILTER_ALWAYS";
      auto* p = RefItemOf<TPeriod>(kPeriodsRefNo, period);
      if (p == nullptr || p->GetDetails().empty()) return "FILTER_NEVERS";
      return sales->IsOnSale(restaurant, Now()) ? "FILTER_INCLUDE_NOW" : "FILTER_EXCLUDE_NOW";
    }
  }
  if (form_.tradeGroup_ != nullptr && MarkedKind(GetTradeObjOf(item)) && !form_.IsTradeGroupUnrestricted())
    return TradeGroupAffiliationImageName(GetTradeGroupAffiliation(item, form_.tradeGroup_->GetIdent()));
  return IRefEditRowPolicy::GetItemImageName(item);
}

}  // namespace vq
