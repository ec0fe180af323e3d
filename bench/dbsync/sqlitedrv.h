// The driver the DB-sync benchmarks keep their databases with.
#pragma once

#include "localdb/sqlite/sqlitekinds.h"

namespace vq::bench {

inline const TVQDBIntf& SQLiteDrv() { return TvqdbSQLiteCMN::Class(); }

}  // namespace vq::bench
