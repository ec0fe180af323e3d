// The named server operations the manager runs on one item through
// "RPCRefSetCustProp" (collection, ident, operation, value). The price copy
// is served here; the others refuse with 5112 naming the operation.
#pragma once

#include <cstdint>

namespace vq {

class TVarRec;

// Copies every price of the price type `from` into the price type `into`:
// a price of the same object and species is changed, a missing one is made.
// Prices of `into` without a counterpart stay. The session user needs the
// right to change prices; both types must exist and differ.
void CopyPriceValuesFromInto(std::int32_t from, std::int32_t into);

void RegisterCustPropFunctions();

}  // namespace vq
