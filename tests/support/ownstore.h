#pragma once
// The windows' kept settings ("user.ini", the keyboard drivers' folder) of a
// test program go into its own temporary folder instead of the working
// folder: the shards of one program run side by side there, and one shard's
// window settings (a list's view style, a splitter) would reach the other's
// windows half-way through a test.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/propstore.h"

namespace vq::test {

inline void KeepWindowSettingsInOwnFolder() {
  static const std::string folder = [] {
    const char* temp = std::getenv("TMPDIR");
    const std::filesystem::path path = std::filesystem::path(temp && *temp ? temp : "/tmp") / "window-settings";
    std::filesystem::create_directories(path);
    return path.string();
  }();
  SetStoreBaseFolder(folder);
}

}  // namespace vq::test
