#include "domain/model/startup.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The main frame and its reference-book menu stand on the domain model and
// the reference loader, as in the program.
void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
}

}  // namespace vq::test
