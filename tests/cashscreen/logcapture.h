// Collects the lines the error kernel writes to a log level, for tests that
// check what a component logs.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/errorkernel.h"

namespace vq::test {

class TLogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard lock(m_);
    lines_.emplace_back(line);
  }
  // The lines so far, which are then forgotten.
  std::vector<std::string> Take() {
    std::lock_guard lock(m_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

}  // namespace vq::test
