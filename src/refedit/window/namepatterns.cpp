#include "refedit/window/namepatterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace vq {

struct TNamePatterns::TCompiled {
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code{nullptr, pcre2_code_free};
};

struct TNamePatterns::TContext {
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> match{pcre2_match_context_create(nullptr),
                                                                             pcre2_match_context_free};
};

TNamePatterns::TNamePatterns(const std::string& lines) : context_(std::make_unique<TContext>()) {
  // A pattern from data must not run away: bounded backtracking.
  pcre2_set_match_limit(context_->match.get(), 100000);
  pcre2_set_depth_limit(context_->match.get(), 1000);
  size_t start = 0;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.empty()) continue;
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto c = std::make_unique<TCompiled>();
    c->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), PCRE2_UTF | PCRE2_CASELESS,
                                &error, &offset, nullptr));
    if (c->code) compiled_.push_back(std::move(c));
  }
}

TNamePatterns::~TNamePatterns() = default;

bool TNamePatterns::Matches(const std::string& name) const {
  for (const auto& c : compiled_) {
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
        pcre2_match_data_create_from_pattern(c->code.get(), nullptr), pcre2_match_data_free);
    if (pcre2_match(c->code.get(), reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0, match.get(),
                    context_->match.get()) >= 0)
      return true;
  }
  return false;
}

}  // namespace vq
