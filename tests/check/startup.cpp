#include "check/checkitem.h"
#include "check/checkstartup.h"
#include "checktestkinds.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitCheckModel();
  RegisterTestKinds();
  TTestLine::OnSessionLoaded = nullptr;
  TTestLine::OnDestroy = nullptr;
}

}  // namespace vq::test
