#include "localdb/startup.h"
#include "localdb/sqlcollprp.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitLocalDatabases();
  InstallSQLCollectionPropsStore();
}

}  // namespace vq::test
