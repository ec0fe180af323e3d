#include "cashscreen/screenio.h"
#include "check/checkstartup.h"
#include "checkview/checkview.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitCheckModel();
  RegisterCashScreenClasses();
  RegisterCheckViewClasses();
}

}  // namespace vq::test
