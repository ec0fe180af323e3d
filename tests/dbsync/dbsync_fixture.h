// Helpers of the DB-sync tests: a log capture over every level, and small
// file and stream utilities.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/system/errors.h"
#include "rtl/streams.h"

namespace vq::test {

// Takes every log level while it lives.
class TDBSyncLog : public ILogWriter {
 public:
  static std::shared_ptr<TDBSyncLog> Install() {
    auto log = std::make_shared<TDBSyncLog>();
    for (int level = 0; level < 6; ++level) SetLogWriter(level, log);
    return log;
  }
  static void Uninstall() {
    for (int level = 0; level < 6; ++level) SetLogWriter(level, nullptr);
  }
  void WriteLine(std::string_view line) override {
    std::lock_guard lock(m_);
    lines_.emplace_back(line);
  }
  int Count(std::string_view text) const {
    std::lock_guard lock(m_);
    int n = 0;
    for (auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }
  std::string All() const {
    std::lock_guard lock(m_);
    std::string all;
    for (auto& l : lines_) all += l + "\n";
    return all;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

// Installs a log capture for a scope.
struct TScopedDBSyncLog {
  std::shared_ptr<TDBSyncLog> log = TDBSyncLog::Install();
  ~TScopedDBSyncLog() { TDBSyncLog::Uninstall(); }
  TDBSyncLog* operator->() const { return log.get(); }
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls condition until it holds (true) or ten seconds pass (false): the
// threads under test are real ones.
template <typename F>
bool Eventually(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string ReadAll(TStream& stream) {
  std::string all;
  char buf[4096];
  for (std::int64_t n; (n = stream.Read(buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  return all;
}

}  // namespace vq::test

namespace vq::test {

// Runs 7zz from PATH with args through the shell, the key written to its
// standard input (twice: adding asks for it again), its output to outFile or
// nowhere. Answers the exit status, -1 when it could not start.
inline int Run7zz(const std::string& args, const std::string& key, const std::string& outFile = "/dev/null") {
  std::string command = "7zz " + args + " > '" + outFile + "' 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "w");
  if (p == nullptr) return -1;
  std::string input = key + "\n" + key + "\n";
  std::fwrite(input.data(), 1, input.size(), p);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool Have7zz() { return std::system("command -v 7zz >/dev/null 2>&1") == 0; }

}  // namespace vq::test
