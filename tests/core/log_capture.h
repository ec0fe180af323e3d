// A log writer that keeps the lines of a test, for assertions on what the
// error kernel logged.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kernel/errorkernel.h"

namespace vq::test {

class LogCapture : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard<std::mutex> lock(m_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(m_);
    return lines_;
  }
  // Lines containing text.
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_);
    int n = 0;
    for (auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

}  // namespace vq::test
