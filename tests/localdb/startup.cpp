#include "localdb/base/startup.h"
#include "localdb/refsql/sqlcollprp.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  InitLocalDatabases();
  InstallSQLCollectionPropsStore();
}

}  // namespace vq::test
