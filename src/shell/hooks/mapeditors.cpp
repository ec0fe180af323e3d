#include "shell/hooks/mapeditors.h"

#include "cashscreen/mapitemclass.h"
#include "inspector/base/propreg.h"
#include "shell/hooks/mapeditors_p.h"

namespace vq {

bool THallPlanItemFontEdit::SuitableIndex(std::int64_t ordinal) {
  return TUserEnumProperty::SuitableIndex(ordinal) && IsMapItemFontType(ordinal);
}

void RegisterMapItemEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  // The font-type enumeration is taken from the property itself.
  const TPropInfo* fontType = MapItemClass()->FindProperty("FontType");
  RegisterPropertyEditor(fontType->PropType, MapItemClass(), "FontType", THallPlanItemFontEdit::StaticEditorClass());
}

}  // namespace vq
