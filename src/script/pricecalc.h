// Price calculation on the station: when a price, a dish or a modifier
// changes, every usual price type whose formulas apply to the object (and
// every type that depends on those) is evaluated for it, and the results
// are written back to the prices. Constant and manual formulas give their
// fixed value; a script formula is a short Pascal program that reads other
// prices ("P12", "U12", "B12", "L12") and price constants ("C5") and leaves
// the result in PRICE. Nothing runs while price calculation is off.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/hook.h"

namespace vq {

class TPriceFormula;
class TPriceType;
class TReferentItem;

// The value a formula gives for the object (species of the formula's scope):
// a price in cents, or kNoPrice. A formula that does not compile or fails
// while running raises.
int64_t EvaluatePriceFormula(TPriceFormula* formula, TReferentItem* object);

// Recalculates and writes the prices of one object. A dependency cycle of
// formulas raises 4153 before anything is written; a formula or a write
// that fails is logged (488, 4101) and the others go on.
void RecalcObjectPrices(int32_t objectIdent, int32_t refNo);

// A recalculation writes its prices in batches of the price collection's
// local store: each begun within kPriceCommitWaitMs for the reference
// server's lock (raising when it stays taken), committed after
// kPriceCommitBatchSize writes, and other tasks run between two batches.
inline constexpr int32_t kPriceCommitWaitMs = 20000;
inline constexpr int kPriceCommitBatchSize = 200;

// Makes RecalcObjectPricesHook run RecalcObjectPrices.
void InstallPriceCalculation();

// The wall time one script formula may run before it fails with the
// engine's time-out.
inline constexpr int64_t kPriceFormulaTimeoutMs = 5000;

// Called every kPriceFormulaYieldMs while a script formula runs, so the
// windows stay alive meanwhile; the manager processes its pending events
// there (not user input). Does nothing by default.
inline constexpr int64_t kPriceFormulaYieldMs = 50;
inline Hook<void()> PriceFormulaYieldHook{[] {}};

}  // namespace vq
