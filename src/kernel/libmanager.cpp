#include "kernel/libmanager.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace vq {

namespace {

std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

struct LibRegistry {
  std::mutex m;
  std::map<std::string, TServerFunction> functions;  // by upper-case name
  std::map<int32_t, std::optional<std::string>> rights;
  std::vector<std::filesystem::path> folders;
  std::multiset<void*> loaded;
};

LibRegistry& R() {
  static LibRegistry registry;
  return registry;
}

bool InsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  auto f = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  auto rel = file.lexically_relative(f);
  return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

}  // namespace

bool RegisterServerFunction(TServerFunction fn) {
  if (fn.Name.empty() || fn.Name.size() > TServerFunction::kMaxNameLength) return false;
  std::lock_guard<std::mutex> lock(R().m);
  std::string key = Upper(fn.Name);
  R().functions[key] = std::move(fn);
  return true;
}

std::optional<TServerFunction> FindServerFunction(std::string_view name) {
  std::lock_guard<std::mutex> lock(R().m);
  auto it = R().functions.find(Upper(name));
  if (it == R().functions.end()) return std::nullopt;
  return it->second;
}

void ClearServerFunctions() {
  std::lock_guard<std::mutex> lock(R().m);
  R().functions.clear();
}

void RegisterRight(int32_t right, std::optional<std::string> description) {
  std::lock_guard<std::mutex> lock(R().m);
  R().rights[right] = std::move(description);
}

bool IsRightRegistered(int32_t right) {
  std::lock_guard<std::mutex> lock(R().m);
  return R().rights.count(right) != 0;
}

std::optional<std::string> GetRightDescription(int32_t right) {
  std::lock_guard<std::mutex> lock(R().m);
  auto it = R().rights.find(right);
  return it == R().rights.end() ? std::nullopt : it->second;
}

std::vector<int32_t> RegisteredRights() {
  std::lock_guard<std::mutex> lock(R().m);
  std::vector<int32_t> result;
  for (auto& [right, text] : R().rights) result.push_back(right);
  return result;
}

void ClearRights() {
  std::lock_guard<std::mutex> lock(R().m);
  R().rights.clear();
}

void SetLibraryFolders(std::vector<std::filesystem::path> folders) {
  std::lock_guard<std::mutex> lock(R().m);
  R().folders = std::move(folders);
}

std::vector<std::filesystem::path> LibraryFolders() {
  std::lock_guard<std::mutex> lock(R().m);
  return R().folders;
}

void* LoadLibraryFromFolders(std::string_view fileNames) {
  std::vector<std::filesystem::path> folders;
  {
    std::lock_guard<std::mutex> lock(R().m);
    folders = R().folders;
  }
  size_t start = 0;
  while (start <= fileNames.size()) {
    size_t end = fileNames.find(';', start);
    if (end == std::string_view::npos) end = fileNames.size();
    std::filesystem::path name(std::string(fileNames.substr(start, end - start)));
    start = end + 1;
    if (!name.is_absolute()) continue;
    std::error_code ec;
    // Resolving links first stops a link inside a folder from pointing out.
    auto file = std::filesystem::canonical(name, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) continue;
    bool allowed =
        std::any_of(folders.begin(), folders.end(), [&](const auto& folder) { return InsideFolder(file, folder); });
    if (!allowed) continue;
    if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      std::lock_guard<std::mutex> lock(R().m);
      R().loaded.insert(handle);
      return handle;
    }
  }
  return nullptr;
}

bool UnloadLibrary(void* handle) {
  {
    std::lock_guard<std::mutex> lock(R().m);
    auto it = handle ? R().loaded.find(handle) : R().loaded.end();
    if (it == R().loaded.end()) return false;
    R().loaded.erase(it);
  }
  return ::dlclose(handle) == 0;
}

}  // namespace vq
