#include "designers/selectors/selectoropen.h"

#include "designers/forms/formeditoropen.h"
#include "inspector/domainrows/dialogeditors.h"

namespace vq {

void InstallSelectorDesigner() {
  RegisterScreenColourRows();
  OpenSelectorEditorHook.Set(&OpenSelectorDesigner);
  OpenSelectorEditorForGroupHook.Set(&OpenSelectorDesignerForGroup);
}

}  // namespace vq
