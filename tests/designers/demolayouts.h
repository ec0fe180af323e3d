// The demo chain's print layouts the designer tests open by number.
#pragma once

#include <cstdint>

namespace vq::test {

inline constexpr int32_t kBillLayout = 1;
inline constexpr int32_t kFiscalReceiptLayout = 6;

}  // namespace vq::test
