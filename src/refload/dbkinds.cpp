#include "refload/dbkinds.h"

#include "localdb/sqlitekinds.h"
#include "rtl/sysutils.h"

namespace vq {

TVQDBIntfClass GetDatabaseDriverClass(const std::string& kind) {
  if (SameText(kind, "SQLiteCMN")) return &TvqdbSQLiteCMN::Class();
  if (SameText(kind, "SQLiteENC")) return &TvqdbSQLiteENC::Class();
  // Known kinds whose engines (the "vq7" enciphered format and the embedded
  // database) this build does not carry: refused by name rather than served
  // by another engine that would misread their files.
  for (const char* absent : {"SQLiteOvalis", "ABSviaSQL", "ABSviaQDB"})
    if (SameText(kind, absent)) throw EBaseKindError("Database kind " + kind + " is not available in this build");
  throw EBaseKindError("Unknown database kind: " + kind);
}

}  // namespace vq
