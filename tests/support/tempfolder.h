// A fresh folder for one test's files under $TMPDIR (or /tmp when it is not
// set), removed with all it holds when the object ends. Every suite makes its
// temporary files here, so a run can be pointed at another disk as a whole.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vq::test {

class TTempFolder {
 public:
  explicit TTempFolder(std::string_view prefix = "vq") {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make a folder from " + pattern);
    path_ = buffer.data();
  }
  ~TTempFolder() {
    if (keep_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder, without a trailing slash.
  const std::string& Path() const { return path_; }
  // Leaves the folder behind, so a failing test's logs can be read.
  void Keep() { keep_ = true; }
  // A name inside the folder.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace vq::test
