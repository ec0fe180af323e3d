// The editor classes behind RegisterMapItemEditors (they bring the
// inspector's headers along, so the light header leaves them out).
#pragma once

#include <cstdint>

#include "inspector/base/propedit.h"
#include "inspector/editors/scalareditors.h"

namespace vq {

// TFontType of TMapItem's FontType: every type but the automatic ones.
class THallPlanItemFontEdit : public TUserEnumProperty {
  VQ_PROPERTY_EDITOR(THallPlanItemFontEdit, TUserEnumProperty);
  bool SuitableIndex(std::int64_t ordinal) override;
};

// The Items row of a menu panel or tab control: "[%d items]" ("[unknown]"
// for any other panel) and a button that opens the window listing them.
class TMenuItemsProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TMenuItemsProperty, TvqPropertyEditor);
  bool HasAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
};

// The Items row of an image-list format: "[%d items]" and the window of its entries.
class TfmtImageListItemsProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TfmtImageListItemsProperty, TvqPropertyEditor);
  bool HasAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
};

}  // namespace vq
