// Nothing a test starts outlives the test process: a child process starts a
// private PostgreSQL cluster, or a program, and dies by a signal without
// running its destructors; the server, its folder and the program must go all
// the same.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/pgcluster.h"
#include "support/tiedspawn.h"

namespace vq::test {
namespace {

// The first line a descriptor gives within the time, without its end.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return line;
    char c;
    if (read(fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Alive and not a zombie: whoever inherits an orphan may be slow to reap it.
bool Running(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
  return false;
}

TEST(PgClusterLifetime, EndsWithTheTestProcessThatStartedIt) {
  for (int signal : {SIGKILL, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signal));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
      close(report[0]);
      std::string folder = "!";
      try {
        folder = (new PgCluster)->SocketFolder();
      } catch (...) {
      }
      folder += "\n";
      if (write(report[1], folder.data(), folder.size()) < 0) _exit(2);
      for (;;) pause();
    }
    close(report[1]);
    const std::string folder = ReadLine(report[0], 120000);
    close(report[0]);
    if (folder.empty() || folder == "!") {
      kill(test, SIGKILL);
      waitpid(test, nullptr, 0);
      FAIL() << "the cluster did not start";
    }
    pid_t postmaster = 0;
    std::ifstream(folder + "/data/postmaster.pid") >> postmaster;
    ASSERT_GT(postmaster, 0) << folder;
    ASSERT_TRUE(Alive(postmaster));

    kill(test, signal);
    int status = 0;
    waitpid(test, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((Alive(postmaster) || std::filesystem::exists(folder)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Alive(postmaster));
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

TEST(TiedSpawnLifetime, AProgramEndsWithTheTestProcessThatStartedIt) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    close(report[0]);
    const std::string line = std::to_string(SpawnTiedToTest("/bin/sleep", {"600"}, {})) + "\n";
    if (write(report[1], line.data(), line.size()) < 0) _exit(2);
    for (;;) pause();
  }
  close(report[1]);
  const std::string line = ReadLine(report[0], 20000);
  close(report[0]);
  const pid_t program = line.empty() ? -1 : std::stoi(line);
  ASSERT_GT(program, 0) << line;
  ASSERT_TRUE(Running(program));

  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Running(program) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Running(program));
}

}  // namespace
}  // namespace vq::test
