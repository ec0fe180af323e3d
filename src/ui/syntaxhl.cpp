#include "ui/syntaxhl.h"

#include <QTextCursor>
#include <QTextEdit>

#include "rtl/sysutils.h"
#include "ui/stdhooks.h"

namespace vq {

namespace {

const QString kTokenStarts = QStringLiteral("\n\r (*+,-./;<=>[}");
const QString kTokenEnds = QStringLiteral("\n\r ()*+,-./;<=>[]{}");

bool IsKeyword(const QString& upper) {
  static const char* const kKeywords[] = {"AND",    "OR",      "NOT",    "IF",      "THEN",     "ELSE",      "BEGIN",
                                          "END",    "END.",    "CASE",   "OF",      "WHILE",    "DO",        "REPEAT",
                                          "UNTIL",  "FOR",     "TO",     "VAR",     "FUNCTION", "PROCEDURE", "INTEGER",
                                          "DOUBLE", "BOOLEAN", "STRING", "EXTENDED"};
  for (const char* k : kKeywords)
    if (upper == QLatin1String(k)) return true;
  return false;
}

bool IsNumber(const QString& word) {
  bool ok = false;
  word.toLongLong(&ok);
  if (ok) return true;
  if (!word.contains('.')) return false;
  word.toDouble(&ok);
  return ok;
}

}  // namespace

std::vector<TSyntaxSpan> SyntaxSpans(const QString& text, bool fullMode, const TSyntaxResolver& resolver) {
  if (!resolver) throw EAssertionFailed("HighlightSyntax: no name resolver", __FILE__, __LINE__);
  std::vector<TSyntaxSpan> spans;
  if (text.trimmed().isEmpty()) return spans;
  const QString s = " " + text + " ";
  const int n = static_cast<int>(s.size());
  auto add = [&](int start, int length, TColor color) { spans.push_back({start - 1, length, color, true}); };
  int i = 0;
  bool atTokenStart = true;
  while (i < n) {
    const QChar c = s[i];
    if (fullMode && c == '/' && i + 1 < n && s[i + 1] == '/') {
      int end = i;
      while (end < n && s[end] != '\n' && s[end] != '\r') ++end;
      end = std::min(end, n - 1);
      spans.push_back({i - 1, end - i, ColorToRGB(clGrayText), false});
      i = end;
      atTokenStart = true;
      continue;
    }
    if (fullMode && c == '{') {
      int end = static_cast<int>(s.indexOf('}', i + 1));
      end = end < 0 ? n - 1 : end + 1;
      spans.push_back({i - 1, end - i, ColorToRGB(clGrayText), false});
      i = end;
      atTokenStart = true;
      continue;
    }
    if (fullMode && c == '\'') {
      int end = static_cast<int>(s.indexOf('\'', i + 1));
      end = end < 0 ? n - 1 : end + 1;
      spans.push_back({i - 1, end - i, clGreen, false});
      i = end;
      atTokenStart = true;
      continue;
    }
    if (c == '[' || c == '<') {
      const QChar close = c == '[' ? ']' : '>';
      const int end = static_cast<int>(s.indexOf(close, i + 1));
      if (end > i) {
        const QString inner = s.mid(i + 1, end - i - 1);
        const QString name = c == '[' ? inner.toUpper() : ("<" + inner.trimmed() + ">").toUpper();
        TColor color = clBlack;
        if (!inner.contains('\n') && resolver(name, color)) {
          add(i, end - i + 1, color);
          i = end + 1;
          atTokenStart = true;
          continue;
        }
      }
    }
    if (kTokenEnds.contains(c)) {
      atTokenStart = kTokenStarts.contains(c);
      ++i;
      continue;
    }
    // A word runs to the next token end.
    int end = i;
    while (end < n && !kTokenEnds.contains(s[end]) && (end == i || s[end] != '\'')) ++end;
    if (atTokenStart) {
      const QString word = s.mid(i, end - i), upper = word.toUpper();
      TColor color = clBlack;
      if (IsNumber(word) || upper == "TRUE" || upper == "FALSE")
        add(i, end - i, clTeal);
      else if (fullMode && IsKeyword(upper))
        add(i, end - i, clNavy);
      else if (resolver(upper, color))
        add(i, end - i, color);
    }
    i = end;
    atTokenStart = false;
  }
  return spans;
}

void HighlightSyntax(QTextEdit& editor, bool fullMode, const TSyntaxResolver& resolver) {
  const QString text = editor.toPlainText();
  const std::vector<TSyntaxSpan> spans = SyntaxSpans(text, fullMode, resolver);
  if (text.trimmed().isEmpty()) return;
  const QTextCursor saved = editor.textCursor();
  QTextCursor cursor(editor.document());
  cursor.select(QTextCursor::Document);
  QTextCharFormat plain;
  plain.setForeground(QColor(Qt::black));
  plain.setFontWeight(QFont::Normal);
  cursor.setCharFormat(plain);
  for (const TSyntaxSpan& span : spans) {
    cursor.setPosition(span.Start);
    cursor.setPosition(span.Start + span.Length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(QColor(GetRValue(span.Color), GetGValue(span.Color), GetBValue(span.Color)));
    format.setFontWeight(span.Bold ? QFont::Bold : QFont::Normal);
    cursor.setCharFormat(format);
  }
  editor.setTextCursor(saved);
}

}  // namespace vq
