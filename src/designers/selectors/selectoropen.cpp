#include "designers/selectors/selectoropen.h"

#include "inspector/domainrows/dialogeditors.h"

namespace vq {

void InstallSelectorDesigner() {
  OpenSelectorEditorHook.Set(&OpenSelectorDesigner);
  OpenSelectorEditorForGroupHook.Set(&OpenSelectorDesignerForGroup);
}

}  // namespace vq
