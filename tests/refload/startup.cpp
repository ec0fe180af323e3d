#include "domain/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The loader stands on the domain model (which starts the reference model).
void StartTestProgram() { InitDomainModel(); }

}  // namespace vq::test
