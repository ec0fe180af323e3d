#include "localdb/base/startup.h"
#include "support/test_main.h"

namespace vq::test {

// DB sync stands on the local databases.
void StartTestProgram() { InitLocalDatabases(); }

}  // namespace vq::test
