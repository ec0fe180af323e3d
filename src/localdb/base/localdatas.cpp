#include "localdb/base/localdatas.h"

#include <filesystem>
#include <mutex>

#include "core/system/errors.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitekinds.h"

namespace vq {

namespace {

tErrorDescr eTooOld{.Code = 33,
                    .NoLastError = 1,
                    .Format = "Database \"%s\" have structure version %d, but server needs %d. Database ignored."};
tErrorDescr eTooNew{.Code = 33,
                    .NoLastError = 1,
                    .Format =
                        "Database \"%s\" minimal compatible structure version %d, but server can work only with %d. "
                        "Database ignored."};

struct LocalDatasState {
  std::mutex lock;
  IPtr<IItemSaveLoadIntf> intf;
  TVQDBIntfClass driver = nullptr;
};

LocalDatasState& St() {
  static LocalDatasState s;
  return s;
}

}  // namespace

bool OpenLocalDatas(const std::string& fileName, const std::string& password, bool readOnly) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return false;
  TVQDBIntfClass driver = TRefsBaseIntf::GetDBIntfClass();
  if (!driver) driver = &TvqdbSQLiteCMN::Class();
  driver->OpenDBAlias(fileName, password, kLocalDataAlias);
  std::int32_t number = 0, minimal = 0;
  driver->getVersionManager(kLocalDataAlias)->GetStructureVersion(kLocalDataBaseName, number, minimal);
  if (number < kLocalDataStructureVersion) {
    ProcessErrorDescr(eTooOld, {fileName, number, kLocalDataStructureVersion});
    driver->CloseDBAlias(kLocalDataAlias);
    return false;
  }
  if (minimal > kLocalDataStructureVersion) {
    ProcessErrorDescr(eTooNew, {fileName, minimal, kLocalDataStructureVersion});
    driver->CloseDBAlias(kLocalDataAlias);
    return false;
  }
  IPtr<IItemSaveLoadIntf> made(new TLocalDBItemSaveLoadIntf(driver, true, nullptr, kLocalDataAlias));
  {
    std::lock_guard<std::mutex> g(St().lock);
    St().intf = std::move(made);
    St().driver = driver;
  }
  if (driver->isDriverKindOf(&TvqdbSQLite::Class())) driver->setReadOnly(kLocalDataAlias, readOnly);
  return true;
}

IPtr<IItemSaveLoadIntf> LocalDatasSaveLoad() {
  std::lock_guard<std::mutex> g(St().lock);
  return St().intf;
}

void CloseLocalDatas() {
  IPtr<IItemSaveLoadIntf> old;
  TVQDBIntfClass driver = nullptr;
  {
    std::lock_guard<std::mutex> g(St().lock);
    old = std::move(St().intf);
    driver = std::exchange(St().driver, nullptr);
  }
  if (driver) driver->CloseDBAlias(kLocalDataAlias);
}

}  // namespace vq
