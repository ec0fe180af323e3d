#include "localdb/startup.h"

#include "localdb/caches/blobrwcache.h"
#include "localdb/copier.h"
#include "localdb/propconv.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "localdb/sqlitekinds.h"
#include "localdb/vqdatabaseabs.h"
#include "localdb/vqdatabasememdx.h"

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
