#include "designers/hallplanopen.h"

#include "inspector/dialogeditors.h"

namespace vq {

void InstallHallPlanDesigner() { OpenHallPlanEditorHook.Set(&OpenHallPlanDesigner); }

}  // namespace vq
