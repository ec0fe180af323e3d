// Selector types (collection 83, idents 1..255): the kinds of selector
// hierarchy nodes, which decide the function keys a page offers by default.
#pragma once

#include <cstdint>

#include "domain/model/nameditems.h"
#include "refs/items/refcollection.h"

namespace vq {

inline constexpr int32_t kSelectorTypesRefNo = 83;
inline constexpr int32_t kMaxSelectorType = 255;

class TVQ7SelectorType : public TNameOnlyClassifierItem {
  VQ_OBJECT(TVQ7SelectorType, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
};

class TVQ7SelectorTypes : public TClassifier {
  VQ_OBJECT(TVQ7SelectorTypes, TClassifier)

 public:
  TVQ7SelectorTypes();
};

}  // namespace vq
