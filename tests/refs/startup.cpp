#include "refs/items/startup.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() { InitReferenceModel(); }

}  // namespace vq::test
