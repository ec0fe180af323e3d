#include "refload/dbkinds.h"

#include "localdb/sqlite/sqlitekinds.h"
#include "localdb/sqlite/vqdatabaseabs.h"
#include "rtl/sysutils.h"

namespace vq {

TVQDBIntfClass GetDatabaseDriverClass(const std::string& kind) {
  if (SameText(kind, "SQLiteCMN")) return &TvqdbSQLiteCMN::Class();
  if (SameText(kind, "SQLiteENC")) return &TvqdbSQLiteENC::Class();
  if (SameText(kind, "ABSviaSQL") || SameText(kind, "ABSviaQDB")) return &TvqdbABS::Class();
  // A known kind whose engine (the "vq7" enciphered format) this build does
  // not carry: refused by name rather than served by another engine that
  // would misread its files.
  for (const char* absent : {"SQLiteOvalis"})
    if (SameText(kind, absent)) throw EBaseKindError("Database kind " + kind + " is not available in this build");
  throw EBaseKindError("Unknown database kind: " + kind);
}

}  // namespace vq
