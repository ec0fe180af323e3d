#include "domain/model/startup.h"
#include "support/ownstore.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitDomainModel();
  KeepWindowSettingsInOwnFolder();
}

}  // namespace vq::test
