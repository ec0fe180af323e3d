// Steps a benchmark program leaves for after its last case. main runs them,
// the last registered first, before any static object is destroyed: a
// fixture whose station threads or tasks still run stops them there, while
// the kernels they call into are whole. A static object's destructor is too
// late for that.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vq::bench {

inline std::vector<std::function<void()>>& EndSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

inline void AtEnd(std::function<void()> step) { EndSteps().push_back(std::move(step)); }

inline void RunEndSteps() {
  std::vector<std::function<void()>>& steps = EndSteps();
  while (!steps.empty()) {
    std::function<void()> step = std::move(steps.back());
    steps.pop_back();
    step();
  }
}

}  // namespace vq::bench
