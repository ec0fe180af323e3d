#include "ui/textfit.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vq {

const TFitFont kFitFonts[kFitFontCount] = {{"Times New Roman", 5},  {"Times New Roman", 6},  {"Times New Roman", 7},
                                           {"Times New Roman", 8},  {"Times New Roman", 10}, {"Times New Roman", 12},
                                           {"Times New Roman", 14}, {"Times New Roman", 18}, {"Times New Roman", 24},
                                           {"Times New Roman", 72}, {"Courier NEW", 10},     {"Courier NEW", 12},
                                           {"Courier NEW", 15},     {"Courier NEW", 72}};

bool IsSelfSizingFont(int fontIndex) { return fontIndex == 9 || fontIndex == 13; }

QFont CreateFontBySize(const std::string& face, int /*charset*/, int size) {
  QFont font(QString::fromStdString(face));
  font.setPixelSize(std::max(1, size));
  if (face == "Courier NEW") {
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::Monospace);
  } else {
    font.setStyleHint(QFont::Serif);
  }
  return font;
}

TEmWidth FontEmWidths(int fontIndex) {
  if (fontIndex < 0 || fontIndex >= kFitFontCount) return nullptr;
  constexpr int kEm = 1024;
  const QFont font = CreateFontBySize(kFitFonts[fontIndex].Face, 0, kEm);
  const QFontInfo info(font);
  if (!QFontDatabase::isSmoothlyScalable(info.family(), info.styleName())) return nullptr;
  auto metrics = std::make_shared<QFontMetricsF>(font);
  return [metrics](const std::string& text) { return metrics->horizontalAdvance(QString::fromStdString(text)) / kEm; };
}

int WrapTextToBox(const std::string& text, const QRect& rect, int size, const TEmWidth& width,
                  std::vector<std::string>& lines) {
  lines.clear();
  const double limit = rect.width();
  auto fits = [&](const std::string& s) { return width(s) * size <= limit; };
  bool cut = false;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    while (pos < n && text[pos] == ' ') ++pos;
    if (pos >= n) break;
    std::string line;
    while (pos < n) {
      std::size_t start = pos;
      while (start < n && text[start] == ' ') ++start;
      if (start >= n) {
        pos = n;  // trailing spaces are dropped
        break;
      }
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = n;
      const std::string word = text.substr(start, end - start);
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (fits(candidate)) {
        line = candidate;
        pos = end;
        continue;
      }
      if (line.empty()) {
        std::size_t count = 0;
        while (count < word.size() && fits(word.substr(0, count + 1))) ++count;
        if (count == 0) return 0;
        line = word.substr(0, count);
        pos = start + count;
        cut = true;
      }
      break;
    }
    lines.push_back(line);
  }
  if (static_cast<long long>(lines.size()) * size > rect.height()) return 0;
  return cut ? 1 : 2;
}

int FindFittingFontSize(const QRect& rect, std::vector<std::string>& lines, int fontIndex, const TEmWidth& width) {
  if (!width || fontIndex < 0 || fontIndex >= kFitFontCount) return -1;
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : " ") + l;
  const bool selfSizing = IsSelfSizingFont(fontIndex);
  int size = kFitFonts[fontIndex].BaseSize;
  int remembered = -1;
  std::vector<std::string> rememberedLines, laid;
  for (;;) {
    const int outcome = WrapTextToBox(text, rect, size, width, laid);
    bool stop = outcome == 2 || (outcome == 1 && !selfSizing);
    if (outcome == 1 && selfSizing && remembered < 0) {
      remembered = size;
      rememberedLines = laid;
    }
    if (!stop && selfSizing && size <= 5 && remembered >= 0) {
      size = remembered;
      laid = rememberedLines;
      stop = true;
    }
    --size;
    if (stop || size < 1) break;
  }
  lines = laid;
  return size;
}

int FindFittingFontSize(const QRect& rect, std::vector<std::string>& lines, int /*charset*/, int fontIndex) {
  return FindFittingFontSize(rect, lines, fontIndex, FontEmWidths(fontIndex));
}

namespace {
int LineLeft(const QRect& rect, int flags, int lineWidth) {
  if (flags & kAlignRight) return rect.right() + 1 - lineWidth;
  if (flags & kAlignHCenter) return rect.left() + (rect.width() - lineWidth) / 2;
  return rect.left();
}
const char* FaceOf(int fontIndex) {
  return fontIndex >= 0 && fontIndex < kFitFontCount ? kFitFonts[fontIndex].Face : "Times New Roman";
}
}  // namespace

bool DrawTextLines(QPainter& painter, const std::vector<std::string>& lines, const QRect& rect, int flags,
                   int lineHeight, int charset, int fontIndex) {
  if (lineHeight <= 0) return false;
  const QFont font = CreateFontBySize(FaceOf(fontIndex), charset, lineHeight);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  int top = rect.top();
  if (flags & kAlignVCenter) top += std::max(0, (rect.height() - static_cast<int>(lines.size()) * lineHeight) / 2);
  for (const std::string& line : lines) {
    if (top + lineHeight > rect.bottom() + 1) break;
    const QString text = QString::fromStdString(line);
    painter.drawText(QPoint(LineLeft(rect, flags, metrics.horizontalAdvance(text)), top + metrics.ascent()), text);
    top += lineHeight;
  }
  return true;
}

bool DrawTextInRect(QPainter& painter, const std::string& text, const QRect& rect, int flags, int size, int charset,
                    int fontIndex) {
  if (size < 1) return false;
  const QFont font = CreateFontBySize(FaceOf(fontIndex), charset, size);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QString line = QString::fromStdString(text);
  int top = rect.top();
  if (flags & kAlignVCenter) top += std::max(0, (rect.height() - size) / 2);
  painter.drawText(QPoint(LineLeft(rect, flags, metrics.horizontalAdvance(line)), top + metrics.ascent()), line);
  return true;
}

}  // namespace vq
