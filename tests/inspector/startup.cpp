#include "domain/startup.h"
#include "inspector/propreg.h"
#include "support/test_main.h"

namespace vq::test {

// The editors stand on the domain model; the program registers the standard
// editors at start-up.
void StartTestProgram() {
  InitDomainModel();
  RegisterStandardPropertyEditors();
}

}  // namespace vq::test
