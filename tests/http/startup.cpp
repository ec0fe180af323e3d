#include "support/test_main.h"

namespace vq::test {

// The HTTP library needs no start-up wiring of its own.
void StartTestProgram() {}

}  // namespace vq::test
