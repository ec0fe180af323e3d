#include "designers/hallplan/hallplanopen.h"

#include "inspector/domainrows/dialogeditors.h"

namespace vq {

void InstallHallPlanDesigner() { OpenHallPlanEditorHook.Set(&OpenHallPlanDesigner); }

}  // namespace vq
