// A benchmark program's own temporary folder, named with the process id and
// removed with what it holds when the program ends. Keep it in a
// function-local static:
//   static const bench::TProcessTempFolder folder("vq-apply-bench-");
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vq::bench {

class TProcessTempFolder {
 public:
  explicit TProcessTempFolder(const std::string& prefix)
      : path_((std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))).string()) {
    std::filesystem::create_directories(path_);
  }
  ~TProcessTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TProcessTempFolder(const TProcessTempFolder&) = delete;
  TProcessTempFolder& operator=(const TProcessTempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vq::bench
