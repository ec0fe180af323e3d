#include "domain/model/uniquename.h"

#include <cstdint>

namespace vq {
namespace {

// Reads an integer as the platform's integer reading does: optional sign,
// decimal digits, or hexadecimal after "$" or "0x". complete tells whether
// the whole text was read; the value is that of the part that was.
int64_t ReadInteger(const std::string& text, bool& complete) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    char c = text[i];
    int d = c >= '0' && c <= '9'                 ? c - '0'
            : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
    if (d < 0 || value > (INT32_MAX - d) / base) break;
    value = value * base + d;
  }
  complete = digits > 0 && i == text.size();
  return negative ? -value : value;
}

}  // namespace

std::string MakeUniqueName(const std::string& name, const std::function<bool(const std::string&)>& accepted) {
  std::size_t open = std::string::npos;
  std::size_t close = std::string::npos;
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')' && close == std::string::npos) close = i;
    if (name[i] == '(' && open == std::string::npos) open = i;
    if (open != std::string::npos && close != std::string::npos) break;
  }
  bool replace = false;
  int64_t counter = 0;
  if (open != std::string::npos && close != std::string::npos && open < close && close + 1 == name.size()) {
    bool complete = false;
    counter = ReadInteger(name.substr(open + 1, close - open - 1), complete);
    replace = complete;
  }
  for (;;) {
    ++counter;
    std::string candidate = replace ? name.substr(0, open + 1) + std::to_string(counter) + ")"
                                    : name + " (" + std::to_string(counter) + ")";
    if (accepted(candidate)) return candidate;
  }
}

}  // namespace vq
