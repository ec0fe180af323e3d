// The device a cash station or a restaurant prints on for one printer
// purpose (the row's property index is the purpose).
#pragma once

#include <cstdint>
#include <string>

#include "inspector/links/linkprop.h"

namespace vq {

// System parameter 32: with value 2 a device of any restaurant may be chosen.
inline constexpr int32_t kPrinterAnyRestaurantParam = 32;

class TPrinterAssignmentEditor : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPrinterAssignmentEditor, TRefProperty);
  int32_t GetRefName() override;
  void GetEditorKey(std::string& key) override;
  bool HasAttribute(int attribute) override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  // The item accessors of the row give 0: the lists are read and written here.
  int32_t GetValueAt(int index) override;
  void SetRefValue(int32_t value) override;
  // Bit 0: the row is read-only; bit 1: it reads as a missing value.
  uint32_t StateBits();
};

void RegisterPrinterAssignmentEditor();

}  // namespace vq
