#include "print/data/checkds.h"

#include <limits>

#include "check/checkitem.h"
#include "check/ordersessions.h"
#include "print/data/vq7ds.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

constexpr int64_t kFracUnit = 1000000;

}  // namespace

VarType MoneyToFracChecked(int64_t money) {
  constexpr int64_t kMissing = std::numeric_limits<int64_t>::max();
  constexpr int64_t kBound = kMissing / (kFracUnit / 100);
  if (money == kMissing) return VarFromFrac(0);
  if (money > kBound) money = kBound;
  return VarFromFrac(CheckedMul<int64_t>(money, kFracUnit / 100));
}

VarType MoneyToFrac(int64_t money) { return VarFromFrac(CheckedMul<int64_t>(money, kFracUnit / 100)); }
VarType QuantityToFrac(int64_t quantity) { return VarFromFrac(CheckedMul<int64_t>(quantity, kFracUnit / 1000)); }
VarType RateToFrac(int64_t rate) { return VarFromFrac(CheckedMul<int64_t>(rate, kFracUnit / 10000)); }
int64_t FracToMoney(const VarType& value) { return Tvq7PDDataSet::FracToMoney(value); }

int32_t LineSortOrder(const TCheckItem& item) {
  const TOrderSession* session = item.GetSession();
  if (!session) return 0;
  if (session->RemindFlag == pfPrinted || session->PrintFlag == pfPrinted)
    return static_cast<int32_t>(static_cast<uint32_t>(session->SortOrder) * 1000u +
                                static_cast<uint32_t>(item.SortOrder));
  const TOrderSessions* root = session->GetRoot();
  if (!root) return 0;
  const int32_t lines = root->GetLineCount();
  for (int32_t i = 0; i < lines; ++i)
    if (root->GetLine(i) == &item) return i;
  return lines;
}

const char* TaxRateFieldName(int n) {
  static const char* const names[] = {"TaxRate1", "TaxRate2", "TaxRate3", "TaxRate4",
                                      "TaxRate5", "TaxRate6", "TaxRate7", "TaxRate8"};
  return n >= 0 && n < 8 ? names[n] : "";
}

}  // namespace vq
