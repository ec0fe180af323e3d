// The library manager: in-process registries of the server functions that
// remote stations may call and of the rights that guard them, and the only
// door through which native libraries are loaded (from configured folders).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// What a registered server function carries; the network kernel hands its
// call context to Procedure.
struct TServerFunction {
  static constexpr size_t kMaxNameLength = 31;
  std::string Name;
  int32_t Kind = 0;  // 4, 5 or 6
  int32_t AccessMask = 0;
  std::function<void(void* call)> Procedure;
  int32_t Option = 0;
  int32_t Flags = 0;
  int32_t Right = 0;
};

// Registers fn under its name (1 to 31 characters); a later registration of
// the same name replaces the earlier one. False for an invalid name.
bool RegisterServerFunction(TServerFunction fn);

// The function registered under name, matched without regard to ASCII case;
// nullopt when none.
std::optional<TServerFunction> FindServerFunction(std::string_view name);

// Removes every registered function (shut-down, tests).
void ClearServerFunctions();

// Declares a right with its description (none when absent).
void RegisterRight(int32_t right, std::optional<std::string> description);

// Whether right was declared, and its description.
bool IsRightRegistered(int32_t right);
std::optional<std::string> GetRightDescription(int32_t right);
// The declared rights in ascending order.
std::vector<int32_t> RegisteredRights();
void ClearRights();

// The folders native libraries may be loaded from (the program's own).
void SetLibraryFolders(std::vector<std::filesystem::path> folders);
std::vector<std::filesystem::path> LibraryFolders();

// Loads the first of the ';'-separated absolute file names that lies inside
// a configured folder and loads; the module handle, or nullptr when none
// does. Bare names and paths outside the folders are never loaded.
void* LoadLibraryFromFolders(std::string_view fileNames);

// Unloads a library loaded by LoadLibraryFromFolders; false for any other
// handle or when unloading fails.
bool UnloadLibrary(void* handle);

}  // namespace vq
