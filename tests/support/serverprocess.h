// vq7refserv started by a test on an ini file, stopped (SIGTERM, then
// waited for) with the object; its first output line names its port.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/tiedspawn.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {

class TServerProcess {
 public:
  explicit TServerProcess(const std::string& ini) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = SpawnTiedToTest(VQ7REFSERV_PATH, {ini}, {{out[1], 1}});
    close(out[1]);
    output_ = fdopen(out[0], "r");
    const int rc = pid_ > 0 ? 0 : -1;
    if (rc != 0) throw std::runtime_error("cannot start vq7refserv");
  }
  ~TServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (output_) fclose(output_);
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The first line the server writes ("PORT <n>").
  std::string FirstLine() {
    char line[256] = {};
    if (!fgets(line, sizeof line, output_)) return "";
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

}  // namespace vq::test
