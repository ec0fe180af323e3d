// The text machinery of a memo: expanding the bracketed values of its
// template lines, turning printer tags into control sequences, laying rows
// out for the text printer and escaping them for tagged output. Inserted
// values are marked as such so that only the layout's own template text can
// carry printer tags: a dish named "<Cut>" prints as text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter);

// Text with the origin of every byte: template text of the layout, or an
// inserted value.
class TMemoText {
 public:
  TMemoText() = default;
  // Template text, trusted.
  explicit TMemoText(std::string_view templateText) { AppendTemplate(templateText); }

  void AppendTemplate(std::string_view text);
  // A value as literal text: bytes below 32 are dropped, except CR and LF.
  void AppendValue(std::string_view text);
  void Append(const TMemoText& other);

  const std::string& Text() const { return text_; }
  bool IsTemplate(size_t i) const { return fromTemplate_[i] != 0; }
  bool Empty() const { return text_.empty(); }
  // The bytes [from, to) with their marks.
  TMemoText Slice(size_t from, size_t to) const;

 private:
  std::string text_;
  std::vector<uint8_t> fromTemplate_;
};

// The value text of a bracketed expression (without its brackets), already
// formatted by the memo.
using TMemoValueOf = std::function<std::string(std::string_view expression)>;

// Expands one template line: every bracketed expression is replaced by its
// value text, which is never expanded again. An unclosed bracket takes the
// rest of the line, its expression ending before the line's last character.
TMemoText ExpandLine(std::string_view line, const TMemoValueOf& valueOf);
// Expands every template line into output lines: line breaks inside values
// start new lines; an empty result gives one empty line.
std::vector<TMemoText> ExpandContent(const std::vector<std::string>& content, const TMemoValueOf& valueOf);
// Splits at CR LF, LF or CR; a trailing break adds no line.
std::vector<TMemoText> SplitMemoLines(const TMemoText& text);
// Joins with CR LF.
TMemoText JoinMemoLines(const std::vector<TMemoText>& lines);

// Replaces every printer tag written in template text by its control
// sequence (TagToCodes); a tag holding inserted bytes stays as written.
// From a ">" that comes before the next "<" on, the text stays unchanged.
std::string ReplacePrinterTags(const TMemoText& text);

// Visible characters: control sequences and their parameters do not count.
int VisibleLength(std::string_view text);
// The row text padded in front for its alignment within `width` columns.
std::string AlignRow(std::string_view text, int width, TAlignment alignment);
// Cuts a line into pieces of at most `width` visible characters at word
// breaks; each piece carries the codes met before it and the codes of the rest.
std::vector<std::string> WrapRow(std::string_view line, int width);

}  // namespace vq
