// The item validator registry: item validation hands every reference item to
// it after the collection's own checks. No validator is registered in this
// system, so the registry stays unset and its step does nothing.
#pragma once

#include <memory>

#include "rtl/forward.h"

namespace vq {

class TReferentItem;

class TReferentItemValidators {
 public:
  virtual ~TReferentItemValidators() = default;

  // When the registry is set: Validate(class, item) for every class from the
  // item's real class up to, not including, TReferentItem, most derived
  // first. Without registry nothing happens.
  static void ValidateItem(TReferentItem* item);

  // Checks item as an instance of cls; the base accepts everything.
  virtual void Validate(TClass cls, TReferentItem* item) {}
};

// The process-wide registry; null throughout a normal run.
std::unique_ptr<TReferentItemValidators>& ReferentItemValidators();

}  // namespace vq
