#include "localdb/startup.h"

#include "localdb/propconv.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "localdb/sqlitekinds.h"

namespace vq {

void InitLocalDatabases() {
  RegisterQdbDriver();  // first: "qdb" heads the format registry
  RegisterSQLiteKinds();
  TPropConv::RegisterStandardHandlers();
}

}  // namespace vq
