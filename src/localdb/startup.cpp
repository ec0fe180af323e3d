#include "localdb/startup.h"

#include "localdb/propconv.h"
#include "localdb/sqlcollprp.h"
#include "localdb/sqlitekinds.h"

namespace vq {

void InitLocalDatabases() {
  RegisterSQLiteKinds();
  TPropConv::RegisterStandardHandlers();
  InstallSQLCollectionPropsStore();
}

}  // namespace vq
