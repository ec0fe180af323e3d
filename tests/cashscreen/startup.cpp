#include "cashscreen/screenio.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() { RegisterCashScreenClasses(); }

}  // namespace vq::test
