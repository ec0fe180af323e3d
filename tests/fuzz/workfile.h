// The file a fuzz target writes each input to before its code under test opens
// it: made once per process, and gone when the run ends (libFuzzer and the
// replay both leave through exit()).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vq::fuzz {

class TWorkFile {
 public:
  // A new file /tmp/<prefix>-XXXXXX; Path() is empty when none could be made.
  explicit TWorkFile(const char* prefix) {
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0) {
      close(fd);
      path_ = name;
    }
  }
  ~TWorkFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vq::fuzz
