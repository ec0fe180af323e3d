#include "domain/model/startup.h"
#include "loader_classes.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The loader stands on the domain model (which starts the reference model).
void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
  RegisterLoaderTestClasses();
}

}  // namespace vq::test
