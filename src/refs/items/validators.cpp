#include "refs/items/validators.h"

#include "refs/items/referent.h"

namespace vq {

[[gnu::hot]] std::unique_ptr<TReferentItemValidators>& ReferentItemValidators() {
  static std::unique_ptr<TReferentItemValidators> registry;
  return registry;
}

[[gnu::hot]] void TReferentItemValidators::ValidateItem(TReferentItem* item) {
  TReferentItemValidators* registry = ReferentItemValidators().get();
  if (registry == nullptr || item == nullptr) return;
  const TClass stop = TReferentItem::StaticClass();
  for (TClass cls = item->GetRealClass(); cls != nullptr && cls != stop; cls = cls->ClassParent())
    registry->Validate(cls, item);
}

}  // namespace vq
