#include "designers/hallplan/hallplanopen.h"

#include "designers/forms/formeditoropen.h"
#include "inspector/domainrows/dialogeditors.h"

namespace vq {

void InstallHallPlanDesigner() {
  RegisterScreenColourRows();
  OpenHallPlanEditorHook.Set(&OpenHallPlanDesigner);
}

}  // namespace vq
