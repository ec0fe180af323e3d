#include "check/checkmoney.h"

#include "core/values/fixedfmt.h"
#include "domain/money/currencies.h"

namespace vq {

TCheckRounding RoundingOf(const TCurrency* currency) {
  if (!currency) return {};
  return {currency->FRoundMethod, currency->FRoundRule};
}

int64_t CheckLineSum(const TCheckRounding& rounding, int64_t price, int64_t quantity) {
  return MulPriceByQuantity(price, quantity, rounding.Method);
}

int64_t CheckFinalSum(const TCheckRounding& rounding, int64_t sum) {
  return RoundMoneyToStep(sum, rounding.Step, rounding.Method);
}

int64_t ConvertToBasicSum(const TCheckRounding& basic, int64_t originalSum, int64_t dbKurs, int64_t basicRate) {
  return ConvertSumByRatesToStep(originalSum, dbKurs, basicRate, basic.Method, basic.Step);
}

}  // namespace vq
