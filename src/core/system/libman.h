// The program's side of the library manager: declaring the rights that guard
// server functions, and loading driver libraries through the manager so that
// only files inside the program's folders are ever loaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// Declares each right in order with the description at the same position;
// rights beyond the descriptions are declared without one.
void RegisterRights(const std::vector<int32_t>& rights, const std::vector<std::string>& descriptions);

// Loads the first loadable of the ';'-separated file names through the
// manager (inside the configured folders only); the module handle, or null
// when the text is empty or nothing could be loaded. The description and
// value identify the use to the manager.
void* LoadVersionedDLL(std::string_view fileNames, std::string_view description, int32_t value);

// Unloads a library loaded by LoadVersionedDLL; true on success.
bool UnloadDLL(void* handle);

}  // namespace vq
