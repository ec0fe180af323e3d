// Property names a data-given list of patterns hides (system parameter 292):
// one case-insensitive regular expression a line, matched anywhere in a name.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vq {

class TNamePatterns {
 public:
  // Lines that do not compile are left out: they hide nothing.
  explicit TNamePatterns(const std::string& lines);
  ~TNamePatterns();
  TNamePatterns(const TNamePatterns&) = delete;
  TNamePatterns& operator=(const TNamePatterns&) = delete;

  bool Empty() const { return compiled_.empty(); }
  bool Matches(const std::string& name) const;

 private:
  struct TCompiled;
  struct TContext;
  std::vector<std::unique_ptr<TCompiled>> compiled_;
  std::unique_ptr<TContext> context_;
};

}  // namespace vq
