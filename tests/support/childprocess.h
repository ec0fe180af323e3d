// A program a test starts as a child process, with its standard input and
// output on pipes: the reference server, a test station. Killed and reaped
// when the object goes, so a failed assertion leaves no process behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/tempfolder.h"
#include "support/tiedspawn.h"

namespace vq::test {

class TChildProcess {
 public:
  static constexpr int kLineTimeoutMs = 20000;

  // lineTimeoutMs: how long ReadLine and Ask wait for a line unless told.
  TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                int lineTimeoutMs = kLineTimeoutMs)
      : lineTimeoutMs_(lineTimeoutMs) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      throw std::runtime_error("pipe");
    }
    pid_ = SpawnTiedToTest(program, arguments, {{in[0], 0}, {out[1], 1}});
    const int rc = pid_ > 0 ? 0 : -1;
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + program);
    }
  }
  TChildProcess(const std::string& program, const std::string& argument, int lineTimeoutMs = kLineTimeoutMs)
      : TChildProcess(program, std::vector<std::string>{argument}, lineTimeoutMs) {}
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  ~TChildProcess() {
    Kill();
    close(toChild_);
    close(fromChild_);
  }

  // The next line the child writes; nullopt when none comes in time
  // (timeoutMs, or the child's line time-out when negative).
  std::optional<std::string> ReadLine(int timeoutMs = -1) {
    if (timeoutMs < 0) timeoutMs = lineTimeoutMs_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fromChild_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fromChild_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  bool Send(const std::string& command) {
    const std::string line = command + "\n";
    return write(toChild_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  // Sends a command line and answers the reply line ("" when none came).
  std::string Ask(const std::string& command, int timeoutMs = -1) {
    if (!Send(command)) return "";
    return ReadLine(timeoutMs).value_or("");
  }
  void Signal(int signal) { kill(pid_, signal); }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool Alive() const { return pid_ > 0 && kill(pid_, 0) == 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  // The process's threads, from its status file; -1 when it cannot be read.
  long Threads() const { return StatusField("Threads:", -1); }
  // Resident memory in KiB, 0 when it cannot be read.
  long RssKiB() const { return StatusField("VmRSS:", 0); }
  pid_t Pid() const { return pid_; }
  // The exit status once the child ended (waits for it); -1 when it was killed.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  long StatusField(const std::string& name, long fallback) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return fallback;
  }

  int lineTimeoutMs_;
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string buffer_;
};

// Runs a shell command line; answers its exit status (-1 when it did not
// exit) and everything it wrote to either output.
inline std::pair<int, std::string> RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  char chunk[512];
  while (fgets(chunk, sizeof chunk, pipe)) output += chunk;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The demo data folder that the run's setup test made (tests/support/makedemo.sh,
// the folder in VQ_TEST_DEMO) with the same server program: its demo folder in
// source and what the server printed in output. False outside CTest, or when
// that folder is of another program or incomplete: the caller then makes one.
inline bool MadeDemoOfRun(const std::string& refserv, std::string& source, std::string& output) {
  const char* run = std::getenv("VQ_TEST_DEMO");
  if (run == nullptr || *run == '\0') return false;
  const std::filesystem::path folder(run);
  std::error_code error;
  std::ifstream program(folder / "program");
  std::string made;
  if (!std::getline(program, made) || !std::filesystem::equivalent(made, std::filesystem::absolute(refserv), error) ||
      error)
    return false;
  std::ifstream printed(folder / "output.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>()};
  if (text.find("Password: ") == std::string::npos) return false;
  source = (folder / "demo").string();
  output = text;
  return true;
}

// The reporting cluster that the run's setup test loaded with the sales of its
// demo (makedemo.sh), stopped, for a test to copy and start: its "reporting"
// folder (data/ in it), or "" where MadeDemoOfRun finds no demo of refserv or
// PostgreSQL was missing; the caller then makes and loads one of its own.
inline std::string ReportingOfRun(const std::string& refserv) {
  std::string source, output;
  if (!MadeDemoOfRun(refserv, source, output)) return "";
  const std::filesystem::path reporting = std::filesystem::path(source).parent_path() / "reporting";
  std::error_code error;
  return std::filesystem::exists(reporting / "data" / "PG_VERSION", error) ? reporting.string() : "";
}

// Copies a demo folder (or its data folder) from source to target for one
// test. The DB-sync journals (every file below a folder named "Journal", some
// three thousand small files of the demo's history) are hard-linked instead:
// copying and deleting them was half of a chain test's start. A server writes
// a journal version into a file of its own (a new file, or a temporary one
// renamed; again only with the same bytes) and deletes the ones it has passed,
// so a test never changes the content it shares. Elsewhere, or where a link fails (another file
// system), a file is copied. skip: names of source's own entries left out.
inline void CopyDemoFolder(const std::filesystem::path& source, const std::filesystem::path& target,
                           const std::vector<std::string>& skip = {}) {
  namespace fs = std::filesystem;
  fs::create_directories(target);
  struct TLevel {
    fs::path from, to;
    bool journal;
  };
  std::vector<TLevel> todo{{source, target, false}};
  bool top = true;
  while (!todo.empty()) {
    const TLevel level = todo.back();
    todo.pop_back();
    for (const fs::directory_entry& entry : fs::directory_iterator(level.from)) {
      const std::string name = entry.path().filename().string();
      if (top && std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
      const fs::path to = level.to / name;
      if (entry.is_directory()) {
        fs::create_directory(to, entry.path());
        todo.push_back({entry.path(), to, level.journal || name == "Journal"});
        continue;
      }
      std::error_code linked;
      if (level.journal) fs::create_hard_link(entry.path(), to, linked);
      if (!level.journal || linked) fs::copy(entry.path(), to, fs::copy_options::copy_symlinks);
    }
    top = false;
  }
}

// Makes a demo data folder with "refserv --init-demo folder"; answers the
// administrator's password, which it prints once, or "" when it failed.
// output receives everything it wrote.
//
// Building the demo takes seconds (the server writes and syncs every item), so
// a test program runs it once per server program, into a folder of its own
// that lives as long as the program, and gives each call a copy: every test
// still gets a folder it may change freely, the same as a fresh one but for
// the secrets (credential and passwords), which the copies share. Under CTest
// one setup test of the run has made it already (see MadeDemoOfRun).
inline std::string InitDemoFolder(const std::string& refserv, const std::string& folder, std::string& output) {
  struct TMadeDemo {
    std::unique_ptr<TTempFolder> root;
    std::string source, output, password;
  };
  static std::map<std::string, std::unique_ptr<TMadeDemo>> made;
  output.clear();
  std::unique_ptr<TMadeDemo>& demo = made[refserv];
  if (!demo) {
    auto fresh = std::make_unique<TMadeDemo>();
    if (!MadeDemoOfRun(refserv, fresh->source, fresh->output)) {
      fresh->root = std::make_unique<TTempFolder>("vqdemo");
      fresh->source = fresh->root->File("demo");
      FILE* init = popen((refserv + " --init-demo '" + fresh->source + "' 2>&1").c_str(), "r");
      if (init == nullptr) return "";
      char line[512];
      while (fgets(line, sizeof line, init)) fresh->output += line;
      if (pclose(init) != 0) {
        output = fresh->output;
        return "";
      }
    }
    const std::size_t at = fresh->output.find("Password: ");
    if (at == std::string::npos) {
      output = fresh->output;
      return "";
    }
    fresh->password = fresh->output.substr(at + 10, fresh->output.find('\n', at) - at - 10);
    demo = std::move(fresh);
  }
  const std::string& source = demo->source;
  CopyDemoFolder(source, folder);
  // What the server printed, naming the folder the caller asked for.
  output = demo->output;
  if (const std::size_t at = output.find(source); at != std::string::npos) output.replace(at, source.size(), folder);
  return demo->password;
}

// Copies a demo folder's data folder (demo/data) to target for one test's
// server. The demo's outgoing DB-sync folder belongs to the server that made
// it and stays behind: a server under another station name starts a fresh one.
inline void CopyDemoData(const std::string& demoData, const std::string& target) {
  CopyDemoFolder(demoData, target, {"DBSync"});
}

}  // namespace vq::test
