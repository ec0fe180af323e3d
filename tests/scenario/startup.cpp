// The scenario programs drive other processes only: nothing to wire up.
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {}

}  // namespace vq::test
