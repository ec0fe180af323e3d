#include "designers/keyboard/layouteditlang.h"

#include "core/text/datalangs.h"
#include "inspector/editors/scalareditors.h"
#include "rtl/sysutils.h"

namespace vq {

int KbdPropEditLanguage(const std::string& propName, bool userList) {
  if (userList) return IsAltLanguageActive() ? 2 : 1;
  return SameText(propName, "AltName") ? 2 : 1;
}

int KbdPropEditLanguage(TvqPropertyEditor& editor) {
  std::string name;
  editor.GetName(name);
  return KbdPropEditLanguage(name, EditorInheritsFrom(editor.EditorClass(), TUserEnumProperty::StaticEditorClass()));
}

}  // namespace vq
