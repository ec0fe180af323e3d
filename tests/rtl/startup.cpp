#include "support/test_main.h"

namespace vq::test {

// The libraries under test need no start-up wiring.
void StartTestProgram() {}

}  // namespace vq::test
