#include "domain/startup.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
}

}  // namespace vq::test
