#include "refs/items/startup.h"
#include "support/test_main.h"
#include "ui_fixture.h"

namespace vq::test {

// The windows' layer itself needs no wiring; the reference model below it
// installs the object streams the about box's remote call uses.
void StartTestProgram() {
  InitReferenceModel();
  uitest::FailCasesThatLeaveTasks();
}

}  // namespace vq::test
