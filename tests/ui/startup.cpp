#include "refs/items/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The windows' layer itself needs no wiring; the reference model below it
// installs the object streams the about box's remote call uses.
void StartTestProgram() { InitReferenceModel(); }

}  // namespace vq::test
