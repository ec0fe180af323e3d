// The money, rate and sample helpers the check datasets share.
#pragma once

#include <cstdint>

#include "check/checkitem.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "core/values/fixedfmt.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "print/data/checkds.h"
#include "print/data/vq7ds.h"
#include "refs/items/refregistry.h"

namespace vq {

// The tax-rate fields a dish or discount part carries.
inline constexpr int kTaxRateFields = 8;

inline VarType Money(int64_t value) { return MoneyToFracChecked(value); }
inline VarType ByRate(int64_t value, int64_t rate) { return MoneyToFracChecked(MoneyByRate(value, rate, rrMath)); }

// The rate of the order's basic currency; 1.0000 without one.
inline int64_t BasicRateOf(const TCheckItem* item) {
  const TOrder* order = item && item->GetSession() ? item->GetSession()->GetOrder() : nullptr;
  TCurrency* currency = order ? RefItemOf<TCurrency>(kCurrenciesRefNo, order->iBasicCurrency) : nullptr;
  return currency ? currency->GetRate().Value() : 10000;
}

// A sample draw from 0 to max.
inline int32_t Draw(int32_t max) { return PrintSampleDraw(max + 1); }

}  // namespace vq
