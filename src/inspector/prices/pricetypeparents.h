// The parent price type's link editor: its drop-down offers only price
// types whose chain of parents ends at a price type without a parent, so a
// pick can never close a cycle through the inspected type.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "inspector/links/linkprop.h"

namespace vq {

// Parent chains walked for one drop-down list. A chain is refused when it
// reaches an inspected type, a type already known to lead into a refused
// chain, or kMaxDepth types; every type on a refused chain is remembered,
// so later candidates leading into it are refused at once and one list
// costs time linear in the collection.
class TPriceParentChains {
 public:
  static constexpr int kMaxDepth = 255;
  // The parent's ident of a price type, 0 for none (or a missing parent).
  using TParentOf = std::function<int32_t(int32_t ident)>;

  TPriceParentChains(std::vector<int32_t> inspected, TParentOf parentOf);
  bool Admits(int32_t candidate);
  bool Refused(int32_t ident) const { return refused_.count(ident) != 0; }

 private:
  std::vector<int32_t> inspected_;
  TParentOf parentOf_;
  std::unordered_set<int32_t> refused_;
  // Types whose chain is known to end at a root: a chain reaching one ends there too.
  std::unordered_set<int32_t> admitted_;
  std::vector<int32_t> chain_;
};

class TPriceTypeParentProperty : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPriceTypeParentProperty, TRefProperty);

  void GetValues(const TvqGetValueProc& proc) override;
  // Always the price types collection, registered or not.
  int32_t GetRefName() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;

 private:
  // Only while GetValues builds the list.
  TPriceParentChains* chains_ = nullptr;
};

}  // namespace vq
