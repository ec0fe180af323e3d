#include "domain/halls/selectortypes.h"

namespace vq {

VQ_BEGIN_CLASS(TVQ7SelectorType)
VQ_END_CLASS

TVQ7SelectorTypes::TVQ7SelectorTypes() : TClassifier(TVQ7SelectorType::StaticClass(), 16, 16) {
  SetIdentRange(1, kMaxSelectorType);
}

VQ_BEGIN_CLASS(TVQ7SelectorTypes)
VQ_END_CLASS

}  // namespace vq
