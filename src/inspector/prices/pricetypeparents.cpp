#include "inspector/prices/pricetypeparents.h"

#include <algorithm>

#include "domain/menu/prices.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

TPriceParentChains::TPriceParentChains(std::vector<int32_t> inspected, TParentOf parentOf)
    : inspected_(std::move(inspected)), parentOf_(std::move(parentOf)) {}

bool TPriceParentChains::Admits(int32_t candidate) {
  chain_.clear();
  for (int32_t ident = candidate; ident != 0; ident = parentOf_(ident)) {
    if (admitted_.count(ident) != 0) break;
    const bool refused = static_cast<int>(chain_.size()) >= kMaxDepth || refused_.count(ident) != 0 ||
                         std::find(inspected_.begin(), inspected_.end(), ident) != inspected_.end();
    if (refused) {
      refused_.insert(chain_.begin(), chain_.end());
      return false;
    }
    chain_.push_back(ident);
  }
  admitted_.insert(chain_.begin(), chain_.end());
  return true;
}

void TPriceTypeParentProperty::GetValues(const TvqGetValueProc& proc) {
  std::vector<int32_t> inspected;
  for (int i = 0; i < PropCount; ++i)
    if (auto* type = ObjectAs<TPriceType>(GetComponent(i))) inspected.push_back(type->GetIdent());
  TReferentCollection* types = CollectionByRefNo(kPriceTypesRefNo);
  TPriceParentChains chains(std::move(inspected), [types](int32_t ident) {
    auto* type = types != nullptr ? ObjectAs<TPriceType>(types->FindItem(ident)) : nullptr;
    return type != nullptr ? type->FParentPriceType.Value() : 0;
  });
  chains_ = &chains;
  ScopeExit reset([this] { chains_ = nullptr; });
  TRefProperty::GetValues(proc);
}

int32_t TPriceTypeParentProperty::GetRefName() { return kPriceTypesRefNo; }

bool TPriceTypeParentProperty::SuitableItem(const TSuitableItemInfo& info) {
  if (!TRefProperty::SuitableItem(info)) return false;
  return chains_ == nullptr || info.Item == nullptr || chains_->Admits(info.Item->GetIdent());
}

}  // namespace vq
