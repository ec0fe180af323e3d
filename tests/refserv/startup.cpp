#include "domain/model/startup.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The server stands on the domain model and the reference loader.
void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
}

}  // namespace vq::test
