#include "inspector/base/inspectorstartup.h"

#include "inspector/base/propreg.h"

namespace vq {

void InstallPropertyEditing() { RegisterStandardPropertyEditors(); }

}  // namespace vq
