// The lineage of a synchronised database: its "DBCOMPATIBILITY" rows hold
// compatibility GUIDs, and a backup may replace a database only when it
// holds the database's newest one.
#pragma once

#include <string>

namespace vq {

class TVQDBIntf;

struct TdbChecker {
  // The GUID of the row with the greatest SIFR; empty when there is none or
  // it is null. A missing table raises the database layer's exception.
  static std::string LastRecGUID(const TVQDBIntf& driver, const std::string& alias);
  // True when recGUID is empty or a row holds it (letter case ignored; the
  // GUID is a bound value compared whole, never a pattern).
  static bool HasRecGUID(const TVQDBIntf& driver, const std::string& alias, const std::string& recGUID);
  // Creates the table when missing and gives it a first GUID when it has
  // none: the database starts a lineage of its own.
  static void EnsureLineage(const TVQDBIntf& driver, const std::string& alias);
};

}  // namespace vq
