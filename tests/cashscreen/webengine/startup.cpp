#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {}

}  // namespace vq::test
