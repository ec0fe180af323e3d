#include "localdb/sqlite/dbchecklib.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "core/system/errors.h"
#include "kernel/libmanager.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eCannotLoad{.Code = 657, .Raise = 1, .NoLastError = 1, .Format = "Unable to load DLL: '%s'."};
tErrorDescr eCheckFailed{
    .Code = 353, .Raise = 1, .NoLastError = 1, .Format = "External database check failed: %s, Index: %d, SQL: %s"};

struct Library {
  std::mutex lock;
  void* handle = nullptr;
  TCheckDatabaseByHandle entry = nullptr;
};

Library& Lib() {
  static Library l;
  return l;
}

}  // namespace

bool LoadCheckLibrary(const std::string& fileName) {
  // Only a bare file name: no folder part, no way out of the library folders.
  if (!IsPlainPathComponent(fileName)) return false;
  std::string candidates;
  for (const auto& folder : LibraryFolders()) {
    if (!candidates.empty()) candidates += ';';
    candidates += (folder / fileName).string();
  }
  void* handle = candidates.empty() ? nullptr : LoadLibraryFromFolders(candidates);
  if (!handle) return false;
  auto entry = reinterpret_cast<TCheckDatabaseByHandle>(::dlsym(handle, "CheckDatabaseByHandle"));
  if (!entry) {
    UnloadLibrary(handle);
    return false;
  }
  std::lock_guard<std::mutex> g(Lib().lock);
  Lib().handle = handle;
  Lib().entry = entry;
  return true;
}

bool CheckLibraryLoaded() {
  std::lock_guard<std::mutex> g(Lib().lock);
  return Lib().entry != nullptr;
}

void UnloadCheckLibrary() {
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> g(Lib().lock);
    handle = std::exchange(Lib().handle, nullptr);
    Lib().entry = nullptr;
  }
  if (handle) UnloadLibrary(handle);
}

int RunExternalDatabaseCheck(const IVQDatabaseConfigPtr& config, sqlite3* db, bool enabled, std::string& message) {
  message.clear();
  if (!enabled) return 0;
  auto* named = dynamic_cast<const IDBCheckLibConfig*>(config.get());
  if (!named) return 0;
  const std::string name = named->CheckLibraryName();
  if (name.empty()) return 0;
  if (!CheckLibraryLoaded() && !LoadCheckLibrary(name)) ProcessErrorDescr(eCannotLoad, {name});
  TCheckDatabaseByHandle entry;
  {
    std::lock_guard<std::mutex> g(Lib().lock);
    entry = Lib().entry;
  }
  int index = 0;
  const char* text = nullptr;
  const char* sql = nullptr;
  const int result = entry(db, "", &index, &text, &sql);
  if (result == 0) {
    message = "No error";
    return 0;
  }
  message = text ? text : "";
  ProcessErrorDescr(eCheckFailed, {message, index, std::string(sql ? sql : "")});
  return result;
}

}  // namespace vq
