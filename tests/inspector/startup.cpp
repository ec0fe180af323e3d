#include "domain/model/startup.h"
#include "inspector/base/propreg.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The editors stand on the domain model and the loader, as the program's
// start-up routine sets them up, with the standard editors registered.
void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
  RegisterStandardPropertyEditors();
}

}  // namespace vq::test
