#include "shell/frame/currentrest.h"

#include <algorithm>

#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/stations.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/refremote.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TFindByNetName)
VQ_END_CLASS

namespace {

constexpr std::size_t kRestaurantListThreshold = 20;

TEmployee* CurrentEmployee() {
  TReferentCollection* employees = GetCollectionByRefNo(kEmployeesRefNo, true, false);
  if (employees == nullptr) return nullptr;
  return employees->Find<TEmployee>(CurrentManUser().FIdent);
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<TRestaurantChoice> EditableItems(int32_t refNo) {
  std::vector<TRestaurantChoice> out;
  TReferentCollection* collection = CollectionByRefNo(refNo);
  if (collection == nullptr) return out;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* item = ObjectAs<TReferentItem>(static_cast<TObject*>(collection->GetItem(i)));
    if (!RefItemIsUsable(item)) continue;
    auto* restaurant = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(item));
    if (restaurant != nullptr && !UserHasRight(restaurant->FEditRight)) continue;
    out.push_back({item->GetName(), item->GetIdent()});
  }
  std::stable_sort(out.begin(), out.end(), [](const TRestaurantChoice& a, const TRestaurantChoice& b) {
    return UpperCase(a.Name) < UpperCase(b.Name);
  });
  return out;
}

std::vector<TRestaurantChoice> EditableRestaurants() { return EditableItems(kRestaurantsRefNo); }

bool OffersRestaurantList(bool debug, std::size_t restaurants) {
  return debug && restaurants > kRestaurantListThreshold;
}

int32_t CurrentRestaurantIdent() {
  TEmployee* employee = CurrentEmployee();
  return employee == nullptr ? -1 : employee->FDefaultRestaurant.Value();
}

bool SetCurrentRestaurant(int32_t ident) {
  TEmployee* employee = CurrentEmployee();
  if (employee == nullptr || employee->FDefaultRestaurant.Value() == ident) return false;
  TRPCResults results;
  RPCExecChecked(RefServerName, kRPCSetEmployeeRest, {TVarRec(employee->GetIdent()), TVarRec(ident)}, results,
                 ShortTimeout);
  return true;
}

TItemSelectModel::TItemSelectModel(std::vector<TRestaurantChoice> candidates) : candidates_(std::move(candidates)) {
  std::stable_sort(candidates_.begin(), candidates_.end(), [](const TRestaurantChoice& a, const TRestaurantChoice& b) {
    return UpperCase(a.Name) < UpperCase(b.Name);
  });
}

void TItemSelectModel::ShowAll(int32_t preselect) {
  rows_.clear();
  selected_ = -1;
  for (const TRestaurantChoice& c : candidates_) {
    if (c.Ident == preselect) selected_ = static_cast<int>(rows_.size());
    rows_.push_back(&c);
  }
  if (selected_ < 0 && !rows_.empty()) selected_ = 0;
  lastFilter_.clear();
}

bool TItemSelectModel::ApplyFilter(const std::string& text) {
  const std::string upper = UpperCase(Trimmed(text));
  if (upper == lastFilter_) return false;
  if (upper.empty()) {
    ShowAll(rows_.empty() || selected_ < 0 ? -1 : rows_[selected_]->Ident);
    return true;
  }
  rows_.clear();
  selected_ = -1;
  for (const TRestaurantChoice& c : candidates_) {
    const std::string name = UpperCase(c.Name);
    if (name.find(upper) == std::string::npos) continue;
    if (name.rfind(upper, 0) == 0) selected_ = static_cast<int>(rows_.size());
    rows_.push_back(&c);
  }
  if (selected_ < 0 && !rows_.empty()) selected_ = 0;
  lastFilter_ = upper;
  return true;
}

int32_t TItemSelectModel::Result(bool ok) const {
  if (!ok || selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) return -1;
  return rows_[selected_]->Ident;
}

void TFindByNetName::Init(bool activeOnly, std::span<const TVarRec> args) {
  TFindItemFilter::Init(activeOnly, args);
  NetName = args.empty() ? std::string() : VarRecToStr(args[0]);
}

bool TFindByNetName::Matches(TReferentItem* item) {
  if (NetName.empty() || item == nullptr) return false;
  auto* object = static_cast<TObject*>(item);
  if (auto* group = ObjectAs<TCashGroup>(object)) return SameText(group->FNetName, NetName);
  if (auto* server = ObjectAs<TVQReportServer>(object)) return SameText(server->FNetworkName.Value(), NetName);
  if (auto* station = ObjectAs<TCashStation>(object)) return SameText(station->FNetName, NetName);
  return false;
}

}  // namespace vq
