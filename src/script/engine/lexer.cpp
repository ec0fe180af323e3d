#include "script/engine/lexer_p.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "script/engine/program_p.h"

namespace vq::script {

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

namespace {

bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<TToken> Tokenize(std::string_view text) {
  std::vector<TToken> out;
  size_t i = 0;
  int row = 1;
  size_t lineStart = 0;
  auto make = [&](TTok kind, size_t start) {
    TToken t;
    t.Kind = kind;
    t.Pos = int(start) + 1;
    t.Row = row;
    t.Col = int(start - lineStart) + 1;
    return t;
  };
  auto fail = [&](size_t start, const char* message) {
    TToken t = make(TTok::tError, start);
    t.Text = message;
    out.push_back(std::move(t));
    return out;
  };
  auto newline = [&](size_t at) {
    ++row;
    lineStart = at + 1;
  };
  while (i < text.size()) {
    // The list counts against the memory limit before it grows.
    if (out.size() == out.capacity()) CheckMeter(int64_t(std::max<size_t>(out.size() * 2, 16) * sizeof(TToken)));
    const char c = text[i];
    if (c == '\n') {
      newline(i);
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '{') {
      const size_t start = i;
      while (i < text.size() && text[i] != '}') {
        if (text[i] == '\n') newline(i);
        ++i;
      }
      if (i == text.size()) return fail(start, "Unterminated comment");
      ++i;
      continue;
    }
    if (c == '(' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t start = i;
      i += 2;
      while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == ')')) {
        if (text[i] == '\n') newline(i);
        ++i;
      }
      if (i + 1 >= text.size()) return fail(start, "Unterminated comment");
      i += 2;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    const size_t start = i;
    if (IdentStart(c)) {
      while (i < text.size() && IdentChar(text[i])) ++i;
      TToken t = make(TTok::tIdent, start);
      t.Text = std::string(text.substr(start, i - start));
      t.Upper = UpperCase(t.Text);
      out.push_back(std::move(t));
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') {
      const bool hex = c == '$';
      if (hex) ++i;
      const size_t digits = i;
      uint64_t v = 0;
      bool overflow = false;
      while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                     : std::isdigit(static_cast<unsigned char>(text[i])))) {
        const int d =
            std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : std::toupper(text[i]) - 'A' + 10;
        const uint64_t base = hex ? 16 : 10;
        if (v > (std::numeric_limits<uint64_t>::max() - uint64_t(d)) / base) overflow = true;
        v = v * base + uint64_t(d);
        ++i;
      }
      if (i == digits) return fail(start, "Invalid number");
      bool real = false;
      if (!hex && i + 1 < text.size() && text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
        real = true;
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      }
      if (!hex && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
          real = true;
          i = j;
          while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
      }
      TToken t = make(real ? TTok::tReal : TTok::tInt, start);
      t.Text = std::string(text.substr(start, i - start));
      if (!real) {
        if (overflow || (!hex && v > uint64_t(std::numeric_limits<int64_t>::max())))
          return fail(start, "Integer constant too large");
        t.Int = int64_t(v);
      }
      out.push_back(std::move(t));
      continue;
    }
    if (c == '\'' || c == '#') {
      TToken t = make(TTok::tString, start);
      while (i < text.size() && (text[i] == '\'' || text[i] == '#')) {
        if (text[i] == '#') {
          ++i;
          const bool hex = i < text.size() && text[i] == '$';
          if (hex) ++i;
          int64_t code = 0;
          const size_t digits = i;
          while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                         : std::isdigit(static_cast<unsigned char>(text[i])))) {
            const int d =
                std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : std::toupper(text[i]) - 'A' + 10;
            code = code * (hex ? 16 : 10) + d;
            if (code > 255) return fail(start, "Invalid character code");
            ++i;
          }
          if (i == digits) return fail(start, "Invalid character code");
          t.Text.push_back(char(code));
          continue;
        }
        ++i;
        for (;;) {
          if (i >= text.size() || text[i] == '\n') return fail(start, "Unterminated string");
          if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
              t.Text.push_back('\'');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          t.Text.push_back(text[i++]);
        }
      }
      out.push_back(std::move(t));
      continue;
    }
    static const char* const kTwo[] = {":=", "<=", ">=", "<>", ".."};
    TToken t = make(TTok::tSym, start);
    for (const char* two : kTwo)
      if (text.substr(i, 2) == two) t.Text = two;
    if (t.Text.empty()) {
      if (std::string_view("+-*/=<>()[].,:;^@").find(c) == std::string_view::npos)
        return fail(start, "Invalid character");
      t.Text = std::string(1, c);
    }
    i += t.Text.size();
    t.Upper = t.Text;
    out.push_back(std::move(t));
  }
  TToken end;
  end.Kind = TTok::tEnd;
  end.Pos = int(text.size()) + 1;
  end.Row = row;
  end.Col = int(text.size() - lineStart) + 1;
  out.push_back(std::move(end));
  return out;
}

}  // namespace vq::script
