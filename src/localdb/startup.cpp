#include "localdb/startup.h"

#include "localdb/sqlitekinds.h"

namespace vq {

void InitLocalDatabases() { RegisterSQLiteKinds(); }

}  // namespace vq
