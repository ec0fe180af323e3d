#include "localdb/sqlcollprp.h"
#include "localdb/startup.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitLocalDatabases();
  InstallSQLCollectionPropsStore();
}

}  // namespace vq::test
