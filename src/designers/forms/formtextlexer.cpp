#include "designers/forms/formtextlexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <cctype>

namespace vq {

namespace {

// The highlight colour of menus, as comments and numbers of the text view show.
const QColor kMenuHighlight(0x33, 0x99, 0xFF);

bool IsKeyword(const QByteArray& word) {
  const QByteArray w = word.toLower();
  return w == "object" || w == "inherited" || w == "inline" || w == "end" || w == "item";
}

bool IsFormWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

}  // namespace

TComponentStreamLexer::TComponentStreamLexer(QObject* parent) : QsciLexerCustom(parent) {
  setDefaultFont(QFont("Monospace"));
  setColor(Qt::black, tsDefault);
  setColor(Qt::darkBlue, tsKeyword);
  QFont bold("Monospace");
  bold.setBold(true);
  setFont(bold, tsKeyword);
  setColor(Qt::darkGreen, tsString);
  setColor(kMenuHighlight, tsNumber);
  setColor(kMenuHighlight, tsComment);
  setColor(Qt::darkGray, tsSymbol);
}

QString TComponentStreamLexer::description(int style) const {
  switch (style) {
    case tsDefault:
      return "Default";
    case tsKeyword:
      return "Keyword";
    case tsString:
      return "String";
    case tsNumber:
      return "Number";
    case tsComment:
      return "Comment";
    case tsSymbol:
      return "Symbol";
    default:
      return {};
  }
}

std::vector<int> TComponentStreamLexer::Styles(const QByteArray& text) {
  std::vector<int> styles(size_t(text.size()), tsDefault);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const char c = text[i];
    qsizetype j = i + 1;
    int style = tsDefault;
    if (c == '\'') {
      // A quoted piece ends at a lone quote or the line's end; '' stays inside.
      while (j < n && text[j] != '\n') {
        if (text[j] == '\'') {
          if (j + 1 < n && text[j + 1] == '\'') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      style = tsString;
    } else if (c == '{') {
      while (j < n && text[j - 1] != '}') ++j;
      style = tsComment;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '#' ||
               ((c == '-' || c == '+') && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      while (j < n && (std::isxdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
      style = tsNumber;
    } else if (IsFormWordChar(c)) {
      while (j < n && IsFormWordChar(text[j])) ++j;
      style = IsKeyword(text.mid(i, j - i)) ? tsKeyword : tsDefault;
    } else if (std::ispunct(static_cast<unsigned char>(c))) {
      style = tsSymbol;
    }
    for (qsizetype k = i; k < j; ++k) styles[size_t(k)] = style;
    i = j;
  }
  return styles;
}

void TComponentStreamLexer::styleText(int, int end) {
  if (!editor()) return;
  // Stored forms are small: the whole text up to end is styled again, so a
  // quote or comment opened earlier is always seen.
  const QByteArray text = editor()->text().toUtf8().left(end);
  const std::vector<int> styles = Styles(text);
  startStyling(0);
  for (size_t i = 0; i < styles.size();) {
    size_t j = i;
    while (j < styles.size() && styles[j] == styles[i]) ++j;
    setStyling(int(j - i), styles[i]);
    i = j;
  }
}

}  // namespace vq
