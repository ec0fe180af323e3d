#include "print/pdsubst.h"

#include "print/pdprnt.h"
#include "rtl/sysutils.h"

namespace vq {

void TMemoText::AppendTemplate(std::string_view text) {
  text_ += text;
  fromTemplate_.insert(fromTemplate_.end(), text.size(), 1);
}

void TMemoText::AppendValue(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') continue;
    text_ += c;
    fromTemplate_.push_back(0);
  }
}

void TMemoText::Append(const TMemoText& other) {
  text_ += other.text_;
  fromTemplate_.insert(fromTemplate_.end(), other.fromTemplate_.begin(), other.fromTemplate_.end());
}

TMemoText TMemoText::Slice(size_t from, size_t to) const {
  TMemoText out;
  to = std::min(to, text_.size());
  if (from >= to) return out;
  out.text_ = text_.substr(from, to - from);
  out.fromTemplate_.assign(fromTemplate_.begin() + static_cast<ptrdiff_t>(from),
                           fromTemplate_.begin() + static_cast<ptrdiff_t>(to));
  return out;
}

TMemoText ExpandLine(std::string_view line, const TMemoValueOf& valueOf) {
  TMemoText out;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t open = line.find('[', pos);
    // A "[" as the line's last character opens nothing.
    if (open == std::string_view::npos || open + 1 >= line.size()) {
      out.AppendTemplate(line.substr(pos));
      break;
    }
    out.AppendTemplate(line.substr(pos, open - pos));
    int depth = 0;
    bool inDouble = false, inSingle = false;
    size_t close = std::string_view::npos;
    for (size_t i = open; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"' && !inSingle)
        inDouble = !inDouble;
      else if (c == '\'' && !inDouble)
        inSingle = !inSingle;
      else if (!inDouble && !inSingle) {
        if (c == '[') {
          ++depth;
        } else if (c == ']' && --depth == 0) {
          close = i;
          break;
        }
      }
    }
    if (close == std::string_view::npos) {
      // Unclosed: the expression ends before the line's last character and
      // the rest of the line is consumed.
      out.AppendValue(valueOf(line.substr(open + 1, line.size() - 1 - (open + 1))));
      break;
    }
    out.AppendValue(valueOf(line.substr(open + 1, close - open - 1)));
    pos = close + 1;
  }
  return out;
}

std::vector<TMemoText> SplitMemoLines(const TMemoText& text) {
  std::vector<TMemoText> lines;
  const std::string& s = text.Text();
  size_t start = 0, i = 0;
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(text.Slice(start, i));
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < s.size()) lines.push_back(text.Slice(start, s.size()));
  return lines;
}

std::vector<TMemoText> ExpandContent(const std::vector<std::string>& content, const TMemoValueOf& valueOf) {
  std::vector<TMemoText> lines;
  for (const std::string& line : content) {
    TMemoText expanded = ExpandLine(line, valueOf);
    if (expanded.Empty()) {
      lines.emplace_back();
      continue;
    }
    for (TMemoText& piece : SplitMemoLines(expanded)) lines.push_back(std::move(piece));
  }
  return lines;
}

TMemoText JoinMemoLines(const std::vector<TMemoText>& lines) {
  TMemoText out;
  for (const TMemoText& l : lines) {
    out.Append(l);
    out.AppendTemplate("\r\n");
  }
  return out;
}

std::string ReplacePrinterTags(const TMemoText& text) {
  const std::string& s = text.Text();
  auto findTemplate = [&](char c, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
      if (s[i] == c && text.IsTemplate(i)) return i;
    return std::string::npos;
  };
  std::string out;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t lt = findTemplate('<', pos);
    const size_t gt = findTemplate('>', pos);
    if (lt == std::string::npos || gt == std::string::npos || gt < lt) break;
    out.append(s, pos, lt - pos);
    bool allTemplate = true;
    for (size_t i = lt; i <= gt && allTemplate; ++i) allTemplate = text.IsTemplate(i);
    const std::string inside = Trim(std::string_view(s).substr(lt + 1, gt - lt - 1));
    const std::string codes = allTemplate ? TagToCodes(inside) : std::string();
    if (allTemplate && !codes.empty() && codes[0] != '<')
      out += codes;
    else
      out.append(s, lt, gt - lt + 1);  // not a known code: as written
    pos = gt + 1;
  }
  if (pos < s.size()) out.append(s, pos, std::string::npos);
  return out;
}

int VisibleLength(std::string_view text) {
  const TPrinterCodes& c = PrinterCodes();
  int n = 0;
  bool inParam = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (c.Esc && b == c.Esc) {
      if (i + 1 < text.size()) inParam = !inParam && static_cast<uint8_t>(text[i + 1]) >= c.ParamThreshold;
      ++i;
    } else if (!inParam) {
      ++n;
    }
  }
  return n;
}

std::string AlignRow(std::string_view text, int width, TAlignment alignment) {
  const int free = width - VisibleLength(text);
  std::string out;
  if (free > 0) {
    if (alignment == taRightJustify) out.assign(static_cast<size_t>(free), ' ');
    if (alignment == taCenter) out.assign(static_cast<size_t>(free / 2), ' ');
  }
  out += text;
  return out;
}

std::vector<std::string> WrapRow(std::string_view line, int width) {
  std::vector<std::string> pieces;
  width = std::max(width, 1);
  std::string rest(line);
  std::string before;  // codes met earlier in the line
  do {
    std::string head = CutVisible(rest, width, true);
    pieces.push_back(before + head + ExtractCodes(rest, rest.size()));
    before += ExtractCodes(head, head.size());
  } while (!rest.empty());
  return pieces;
}

}  // namespace vq
