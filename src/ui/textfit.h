// Text fitted into a rectangle (the captions of on-screen keyboard keys):
// word wrapping at a font size, the largest size whose lines fit, and drawing
// lines aligned in a rectangle. Widths scale linearly with the size, from the
// font's widths at its em square. GUI thread only.
#pragma once

#include <QFont>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace vq {

// The fonts of text fitting, by index: 0-9 "Times New Roman" of base sizes
// 5..72, 10-13 "Courier NEW" of 10, 12, 15, 72; 9 and 13 size themselves.
struct TFitFont {
  const char* Face;
  int BaseSize;
};
inline constexpr int kFitFontCount = 14;
extern const TFitFont kFitFonts[kFitFontCount];
bool IsSelfSizingFont(int fontIndex);

// A font of that face whose em height is size pixels; "Courier NEW" medium weight.
QFont CreateFontBySize(const std::string& face, int charset, int size);

// The width of a text at size 1 (a fraction of the em square).
using TEmWidth = std::function<double(const std::string& text)>;
// The em widths of a font index; null when the face has no scalable outlines.
TEmWidth FontEmWidths(int fontIndex);

// Lays text out at size into lines no wider than rect: 2 when it fits with
// breaks at spaces only, 1 when a word had to be cut, 0 when a character does
// not fit or the lines are taller than rect.
int WrapTextToBox(const std::string& text, const QRect& rect, int size, const TEmWidth& width,
                  std::vector<std::string>& lines);
// The size for the lines (joined by blanks) in rect, laid out into lines;
// one less than the size at which the search stopped. -1 when the font index
// has no scalable face.
int FindFittingFontSize(const QRect& rect, std::vector<std::string>& lines, int charset, int fontIndex);
int FindFittingFontSize(const QRect& rect, std::vector<std::string>& lines, int fontIndex, const TEmWidth& width);

// Alignment flags: 2 right, 4 centred horizontally (else left), 8 centred vertically.
inline constexpr int kAlignRight = 2, kAlignHCenter = 4, kAlignVCenter = 8;
// Draws lines of lineHeight from the top (or the centred block); stops at the
// first line that would pass the bottom. False when lineHeight is not positive.
bool DrawTextLines(QPainter& painter, const std::vector<std::string>& lines, const QRect& rect, int flags,
                   int lineHeight, int charset, int fontIndex);
// One line at size; false when size is below 1.
bool DrawTextInRect(QPainter& painter, const std::string& text, const QRect& rect, int flags, int size, int charset,
                    int fontIndex);

}  // namespace vq
