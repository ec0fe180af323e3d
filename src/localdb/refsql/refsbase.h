// TRefsBaseIntf: which driver serves the local reference database, under
// which alias ("vq7") it is open, and the item save/load object of that
// database. Set once at start-up; read by the reference loader.
#pragma once

#include <string>

#include "localdb/base/dbintf.h"
#include "localdb/refsql/itemsaveloadsql.h"

namespace vq {

class TRefsBaseIntf {
 public:
  // Until start-up sets the configured kind: none, and callers fall back to
  // the default kind (a QDB driver here would misread the SQLite files they open).
  static TVQDBIntfClass GetDBIntfClass();
  static void SetDBIntfClass(TVQDBIntfClass driver);
  static std::string GetAlias() { return "vq7"; }
  // False without a driver class; else whether the driver is cls or descends from it.
  static bool IsDriverKind(TVQDBIntfClass cls);
  // Creates the save/load object of the driver class with versions kept,
  // replacing an earlier one.
  static void CreateItemSaveLoad(IDBItemFilterPtr itemFilter);
  static IPtr<IItemSaveLoadIntf> ItemSaveLoad();
  static bool HasItemSaveLoad();
  // Drops the object and the driver class (end of the process, tests).
  static void Reset();
};

}  // namespace vq
