#include "domain/model/startup.h"
#include "cashscreen/screenio.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The map panel's chain test loads the demo's collections as the manager does.
void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
  RegisterCashScreenClasses();
}

}  // namespace vq::test
