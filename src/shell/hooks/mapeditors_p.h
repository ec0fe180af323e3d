// The editor classes behind RegisterMapItemEditors (they bring the
// inspector's headers along, so the light header leaves them out).
#pragma once

#include <cstdint>

#include "inspector/editors/scalareditors.h"

namespace vq {

// TFontType of TMapItem's FontType: every type but the automatic ones.
class THallPlanItemFontEdit : public TUserEnumProperty {
  VQ_PROPERTY_EDITOR(THallPlanItemFontEdit, TUserEnumProperty);
  bool SuitableIndex(std::int64_t ordinal) override;
};

}  // namespace vq
