#include "localdb/startup.h"

#include "localdb/propconv.h"
#include "localdb/sqlitekinds.h"

namespace vq {

void InitLocalDatabases() {
  RegisterSQLiteKinds();
  TPropConv::RegisterStandardHandlers();
}

}  // namespace vq
