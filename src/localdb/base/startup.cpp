#include "localdb/base/startup.h"

#include "localdb/base/copier.h"
#include "localdb/base/vqdatabasememdx.h"
#include "localdb/caches/blobrwcache.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "localdb/refsql/propconv.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "localdb/sqlite/vqdatabaseabs.h"

namespace vq {

void InitLocalDatabases() {
  RegisterQdbDriver();  // first: "qdb" heads the format registry
  RegisterSQLiteKinds();
  RegisterABSDriver();
  RegisterMemDriver();
  RegisterQdbCopier();
  TPropConv::RegisterStandardHandlers();
  InstallBlobReadWriteCache();
}

}  // namespace vq
