// The captions the cash-screen benchmarks give their buttons: every third one
// short, the rest long enough to wrap.
#pragma once

#include <string>

namespace vq::bench {

inline std::string DishCaption(int i) {
  return i % 3 == 0 ? "Soup " + std::to_string(i) : "Dish of the day " + std::to_string(i);
}

}  // namespace vq::bench
