// The two places where check amounts are rounded: every price-times-quantity
// product by the rounding method of the order's currency, and the final line
// sum to the step of the currency's money rule; without an order rrMath and
// the one-cent step apply. Conversion into the basic currency rounds to the
// cent with the mirrored method, then to the basic currency's step. All in
// 64-bit fixed point (money 2 decimals, quantities 3, rates 4); an overflow
// raises instead of wrapping.
#pragma once

#include <cstdint>

#include "core/values/numeric.h"

namespace vq {

class TCurrency;

struct TCheckRounding {
  TRoundRule Method = rrMath;
  TMoneyRoundRule Step = rr1Cent;
};

// The rounding of a currency; null (no order or no currency) gives rrMath
// and the one-cent step.
TCheckRounding RoundingOf(const TCurrency* currency);

// price x quantity at the cent, rounded by the context's method.
int64_t CheckLineSum(const TCheckRounding& rounding, int64_t price, int64_t quantity);
// A line sum rounded to the context's step (mirrored methods for negatives
// are the core's RoundMoneyToStep rule: the method acts on the magnitude).
int64_t CheckFinalSum(const TCheckRounding& rounding, int64_t sum);
// originalSum at rate dbKurs into a basic currency of rate basicRate with
// that currency's rounding: to the cent by the mirrored method, then to the
// step by the method (mirrored for zero and negative amounts).
int64_t ConvertToBasicSum(const TCheckRounding& basic, int64_t originalSum, int64_t dbKurs, int64_t basicRate);

}  // namespace vq
