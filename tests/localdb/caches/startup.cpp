#include "localdb/base/startup.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() { InitLocalDatabases(); }

}  // namespace vq::test
