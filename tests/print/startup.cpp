#include "domain/model/startup.h"
#include "print/pddb.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The reference paths over the demo chain load collections as the program
// does, on the domain model and the loader its start-up routine sets up.
void StartTestProgram() {
  RegisterPDDataClasses();
  InitDomainModel();
  InitReferenceLoader();
}

}  // namespace vq::test
