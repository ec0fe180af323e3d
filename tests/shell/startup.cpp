#include "domain/model/startup.h"
#include "refload/startup.h"
#include "support/ownstore.h"
#include "support/test_main.h"
#include "ui/ui_fixture.h"

namespace vq::test {

// The shell stands on the domain model (which starts the reference model)
// and the reference loader, as the program does.
void StartTestProgram() {
  KeepWindowSettingsInOwnFolder();
  InitDomainModel();
  InitReferenceLoader();
  uitest::FailCasesThatLeaveTasks();
}

}  // namespace vq::test
