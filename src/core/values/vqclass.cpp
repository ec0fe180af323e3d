#include "core/values/vqclass.h"

namespace vq {

bool IsMoneyTypeInfo(const TTypeInfo* type) {
  return type == TypeInfo_TMoney() || type == TypeInfo_TPriceValue() || type == TypeInfo_TPriceValueMain();
}

int TypeDecimalPlaces(const TTypeInfo* type) { return type->Decimals; }

int PropDecimalPlaces(const TPropInfo* prop, int64_t* scale) {
  const int d = TypeDecimalPlaces(prop->PropType);
  if (scale != nullptr && d > 0) *scale = PowerOf10(uint8_t(d));
  return d;
}

namespace {

struct OperationRef {
  int32_t operation;
  int32_t refNum;
};

constexpr OperationRef kOperationRefs[] = {
    {400, 13}, {401, 15}, {402, 68}, {403, 64}, {405, 26}, {406, 50}, {419, 90}, {423, 64}, {929, 162}, {939, 16},
};

}  // namespace

int32_t GetOperationParamRefNum(int32_t operationCode) {
  for (const auto& e : kOperationRefs)
    if (e.operation == operationCode) return e.refNum;
  return 0;
}

int32_t GetRefNumOperation(int32_t refNum) {
  // 90 has no way back, and 64 answers its first operation only.
  if (refNum == 90) return 0;
  for (const auto& e : kOperationRefs)
    if (e.refNum == refNum) return e.operation;
  return 0;
}

}  // namespace vq
