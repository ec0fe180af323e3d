// The dish kinds beside the plain dish line: the portion, sold by portions
// of a weight. A stored dish record names its kind by its class.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <string>

#include "check/dishes.h"

namespace vq {

class TPortion : public TDish {
  VQ_OBJECT(TPortion, TDish)

 public:
  bool GetIsPortion() const { return true; }
  // The menu item priced per portion or dose with a portion weight:
  // Quantity x PortionWeight; otherwise Quantity. A change marks the dish.
  void RecalcWeight() override;
  // The menu item has ChangeQntOnce, the weight was never entered and the
  // line is opened, fixed or printed.
  bool GetWeightNeeded() const;
  // The menu item's, 0 (empty) without one.
  TWeight GetPortionWeight() const;
  std::string GetPortionName() const;
  // The price per weight unit with miUsePortionWeight (Price x Quantity /
  // Weight), else Price; 0 without a weight or a menu item.
  TMoney GetWeightPrice() const;

  TWeight Weight{0};
  int32_t ChangeCount = -1;
  bool WeightPrinted = false;

 protected:
  // While both Weight and Quantity are set, per-piece modifiers count once.
  bool CountsPiecesOnce() const override { return Weight.Value() != 0 && GetQuantity().Value() != 0; }
};

}  // namespace vq
