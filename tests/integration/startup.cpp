#include "support/test_main.h"

namespace vq::test {

// The programs under test run as child processes; this one needs no wiring.
void StartTestProgram() {}

}  // namespace vq::test
