#include "designers/selectoropen.h"

#include "inspector/dialogeditors.h"

namespace vq {

void InstallSelectorDesigner() {
  OpenSelectorEditorHook.Set(&OpenSelectorDesigner);
  OpenSelectorEditorForGroupHook.Set(&OpenSelectorDesignerForGroup);
}

}  // namespace vq
