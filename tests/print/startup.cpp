#include "print/pddb.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() { RegisterPDDataClasses(); }

}  // namespace vq::test
