#include "refload/dbkinds.h"

#include "localdb/sqlite/sqlitekinds.h"
#include "localdb/sqlite/vqdatabaseabs.h"
#include "rtl/sysutils.h"

namespace vq {

TVQDBIntfClass GetDatabaseDriverClass(const std::string& kind) {
  if (SameText(kind, "SQLiteCMN")) return &TvqdbSQLiteCMN::Class();
  if (SameText(kind, "SQLiteENC")) return &TvqdbSQLiteENC::Class();
  if (SameText(kind, "SQLiteOvalis")) return &TvqdbSQLiteOvalis::Class();
  if (SameText(kind, "ABSviaSQL") || SameText(kind, "ABSviaQDB")) return &TvqdbABS::Class();
  throw EBaseKindError("Unknown database kind: " + kind);
}

}  // namespace vq
