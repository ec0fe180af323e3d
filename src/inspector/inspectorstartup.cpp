#include "inspector/inspectorstartup.h"

#include "core/localize.h"
#include "inspector/propaliases.h"
#include "inspector/propapplies.h"
#include "inspector/propedit.h"
#include "inspector/propreg.h"

namespace vq {

void InstallPropertyEditing() {
  RegisterStandardPropertyEditors();
  PropertyParametersHook.Set(&GetClassInfoPropertyParameters);
  EditablePropertyHook.Set(&PropertyApplies);
  AliasTranslationHook.Set([](const std::string& text) { return Translate(text); });
}

}  // namespace vq
