#include "domain/model/startup.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() { InitDomainModel(); }

}  // namespace vq::test
