// Starts a program for a test so that it cannot outlive the test: the child
// asks the kernel for SIGKILL when its parent goes. A test program that
// crashes would otherwise leave its servers running, and they hold the
// output pipe the test runner waits on.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace vq::test {

// Returns the child's pid, or -1 when it could not be started. Each pair in
// redirects is dup2(from, to) in the child; every other descriptor keeps its
// close-on-exec flag. The kernel ties the child to the starting thread, so a
// child must be started by a thread that lives as long as the child should.
inline pid_t SpawnTiedToTest(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::pair<int, int>>& redirects) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here on: the test process has threads.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  for (const auto& [from, to] : redirects)
    if (dup2(from, to) < 0) _exit(127);
  execve(program.c_str(), argv.data(), environ);
  _exit(127);
}

}  // namespace vq::test
