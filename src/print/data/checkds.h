// What the receipt datasets share: check-model values as layout values, and
// the sort key of a dish line.
#pragma once

#include <cstdint>

#include "print/pdvalues.h"

namespace vq {

class TCheckItem;

// Money (2 decimals) as a frac: the missing-amount mark High(Int64) gives 0
// and large amounts are bounded so that the product fits. Raises on overflow.
VarType MoneyToFracChecked(int64_t money);
// Money or percent (2 decimals) as a frac; raises on overflow.
VarType MoneyToFrac(int64_t money);
// Quantities and weights (3 decimals) as a frac; raises on overflow.
VarType QuantityToFrac(int64_t quantity);
// Rates (4 decimals) as a frac; raises on overflow.
VarType RateToFrac(int64_t rate);
// A frac read back as money with 2 decimals, truncated toward zero.
int64_t FracToMoney(const VarType& value);

// "TaxRate1" to "TaxRate8" for n = 0 to 7: the tax-column fields.
const char* TaxRateFieldName(int n);

// The sort key of a line: printed sessions by their own and the line's sort
// order, lines of unprinted sessions by their place in the check.
int32_t LineSortOrder(const TCheckItem& item);

}  // namespace vq
