// Syntax colouring of a script text in a rich-text editor (the print-layout
// memo editor and the script editors): numbers, keywords, comments, strings
// and the names a resolver knows, each piece coloured and made bold.
// GUI thread only.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "ui/graphics.h"

class QTextEdit;

namespace vq {

// Knows an upper-cased name (a word, "[NAME]"'s inner name or "<NAME>"):
// sets its colour and answers true.
using TSyntaxResolver = std::function<bool(const QString& upperName, TColor& color)>;

struct TSyntaxSpan {
  int Start;  // in UTF-16 units of the text
  int Length;
  TColor Color;
  bool Bold;
  friend bool operator==(const TSyntaxSpan&, const TSyntaxSpan&) = default;
};

inline constexpr TColor clGreen = 0x008000, clTeal = 0x808000, clNavy = 0x800000, clBlack = 0;
// The system's grey text colour (resolved through ColorToRGB when shown).
inline constexpr TColor clGrayText = 0x80000011;

// The coloured pieces of text; nothing for a blank text. The full mode adds
// comments, strings and keywords. A missing resolver raises EAssertionFailed.
std::vector<TSyntaxSpan> SyntaxSpans(const QString& text, bool fullMode, const TSyntaxResolver& resolver);
// Colours the editor's text by SyntaxSpans, everything else plain black;
// keeps the caret and selection.
void HighlightSyntax(QTextEdit& editor, bool fullMode, const TSyntaxResolver& resolver);

}  // namespace vq
