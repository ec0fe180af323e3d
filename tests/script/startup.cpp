#include "support/test_main.h"

namespace vq::test {

// The engine needs no start-up wiring.
void StartTestProgram() {}

}  // namespace vq::test
