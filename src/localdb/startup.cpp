#include "localdb/startup.h"

#include "localdb/propconv.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "localdb/sqlitekinds.h"
#include "localdb/vqdatabaseabs.h"

namespace vq {

void InitLocalDatabases() {
  RegisterQdbDriver();  // first: "qdb" heads the format registry
  RegisterSQLiteKinds();
  RegisterABSDriver();
  TPropConv::RegisterStandardHandlers();
}

}  // namespace vq
