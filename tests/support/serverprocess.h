// vq7refserv started by a test on an ini file, stopped (SIGTERM, then
// waited for) with the object; its first output line names its port.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq::test {

class TServerProcess {
 public:
  explicit TServerProcess(const std::string& ini) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = VQ7REFSERV_PATH;
    std::vector<char*> argv{program.data(), const_cast<char*>(ini.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = fdopen(out[0], "r");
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
