#include "designers/printlayout/pdscriptlexer.h"

#include <Qsci/qsciscintilla.h>

#include <array>
#include <cctype>

#include "designers/printlayout/pddimattrs.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

bool IsPascalWord(const std::string& upper) {
  static const std::set<std::string> kWords{
      "AND",  "ARRAY", "BEGIN", "BREAK",     "CASE",   "CONST",    "CONTINUE", "DIV", "DO",   "DOWNTO",
      "ELSE", "END",   "EXIT",  "FALSE",     "FOR",    "FUNCTION", "IF",       "IN",  "MOD",  "NIL",
      "NOT",  "OF",    "OR",    "PROCEDURE", "RECORD", "REPEAT",   "SHL",      "SHR", "THEN", "TO",
      "TRUE", "TYPE",  "UNTIL", "VAR",       "WHILE",  "WITH",     "XOR"};
  return kWords.contains(upper);
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

uint32_t ColourOfStyle(int style) {
  switch (style) {
    case TLayoutScriptLexer::sKeyword:
      return 0x800000;
    case TLayoutScriptLexer::sComment:
      return 0x808080;
    case TLayoutScriptLexer::sString:
      return kClrGreen;
    case TLayoutScriptLexer::sIVars:
      return kClrRed;
    case TLayoutScriptLexer::sDataSetsAndVariables:
    case TLayoutScriptLexer::sDynaDataSets:
      return kClrGreen;
    case TLayoutScriptLexer::sEscapeCommands:
      return kClrMaroon;
    case TLayoutScriptLexer::sDataSetsRecStat:
    case TLayoutScriptLexer::sDynaPredef:
      return kClrFuchsia;
    case TLayoutScriptLexer::sDynaAttributes:
      return kClrBlue;
    case TLayoutScriptLexer::sDynaAggregates:
    case TLayoutScriptLexer::sDynaEscape:
      return kClrTeal;
    default:
      return kClrBlack;
  }
}

int DynaStyle(const std::string& className) {
  static const std::pair<const char*, int> kClasses[] = {{"DataSetsAndVariables", TLayoutScriptLexer::sDynaDataSets},
                                                         {"PredefVars", TLayoutScriptLexer::sDynaPredef},
                                                         {"Attributes", TLayoutScriptLexer::sDynaAttributes},
                                                         {"Aggregates", TLayoutScriptLexer::sDynaAggregates},
                                                         {"EscapeCMDs", TLayoutScriptLexer::sDynaEscape}};
  for (const auto& [name, style] : kClasses)
    if (className == name) return style;
  return TLayoutScriptLexer::sDefault;
}

}  // namespace

TLayoutScriptLexer::TLayoutScriptLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString TLayoutScriptLexer::description(int style) const {
  static const std::array<const char*, sStyleCount> kNames{"Default",        "Keyword",         "Comment",
                                                           "String",         "IVars",           "DataSetsAndVariables",
                                                           "EscapeCommands", "DataSetsRecStat", "DataSetsAndVariables",
                                                           "PredefVars",     "Attributes",      "Aggregates",
                                                           "EscapeCMDs"};
  return style >= 0 && style < sStyleCount ? QString::fromLatin1(kNames[static_cast<size_t>(style)]) : QString();
}

QColor TLayoutScriptLexer::defaultColor(int style) const {
  const uint32_t c = ColourOfStyle(style);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont TLayoutScriptLexer::defaultFont(int style) const {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  // Scintilla sizes fonts by points.
  font.setPointSize(10);
  font.setBold(style == sKeyword || style >= sIVars);
  return font;
}

void TLayoutScriptLexer::Refresh(TPDReport* report, TPDBand* band, const TLayoutNameClassifier* names) {
  lists_ = BuildScriptKeywordLists(report, band);
  names_ = names;
}

std::vector<int> TLayoutScriptLexer::StyleOf(const std::string& text) const {
  std::vector<int> styles(text.size(), sDefault);
  TSynVQDynaSyn dyna(names_);
  size_t i = 0;
  auto fill = [&](size_t from, size_t to, int style) {
    for (size_t k = from; k < to && k < styles.size(); ++k) styles[k] = style;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || (c == '(' && i + 1 < text.size() && text[i + 1] == '*')) {
      const std::string close = c == '{' ? "}" : "*)";
      const size_t end = text.find(close, i + 1);
      const size_t stop = end == std::string::npos ? text.size() : end + close.size();
      fill(i, stop, sComment);
      i = stop;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = text.find('\n', i);
      const size_t stop = end == std::string::npos ? text.size() : end;
      fill(i, stop, sComment);
      i = stop;
    } else if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      const size_t stop = end == std::string::npos ? text.size() : end + 1;
      fill(i, stop, sString);
      i = stop;
    } else if (c == '[') {
      // A bracketed name is one token for the layout highlighter.
      const size_t end = text.find(']', i + 1);
      if (end == std::string::npos || text.find('\n', i) < end) {
        ++i;
        continue;
      }
      const std::string inside = text.substr(i + 1, end - i - 1);
      dyna.SetLine(inside);
      fill(i + 1, end, DynaStyle(dyna.TokenClass(inside)));
      i = end + 1;
    } else if (c == '<') {
      const size_t end = text.find('>', i + 1);
      if (end != std::string::npos && lists_.EscapeCommands.contains(UpperCase(text.substr(i, end - i + 1)))) {
        fill(i, end + 1, sEscapeCommands);
        i = end + 1;
      } else {
        ++i;
      }
    } else if (IsWordChar(c)) {
      // Dotted words ("Dishes.Price") are looked up whole.
      size_t end = i;
      while (end < text.size() && (IsWordChar(text[end]) || text[end] == '.')) ++end;
      const std::string upper = UpperCase(text.substr(i, end - i));
      int style = sDefault;
      if (lists_.IVars.contains(upper))
        style = sIVars;
      else if (lists_.DataSetsRecStat.contains(upper))
        style = sDataSetsRecStat;
      else if (lists_.DataSetsAndVariables.contains(upper))
        style = sDataSetsAndVariables;
      else if (IsPascalWord(upper))
        style = sKeyword;
      fill(i, end, style);
      i = end;
    } else {
      ++i;
    }
  }
  return styles;
}

void TLayoutScriptLexer::styleText(int start, int end) {
  QsciScintilla* scintilla = editor();
  if (!scintilla) return;
  // Comments and brackets may span the edited range: the whole text is styled.
  const std::string text = scintilla->text().toStdString();
  const std::vector<int> styles = StyleOf(text);
  (void)start;
  (void)end;
  startStyling(0);
  size_t i = 0;
  while (i < styles.size()) {
    size_t run = i;
    while (run < styles.size() && styles[run] == styles[i]) ++run;
    setStyling(static_cast<int>(run - i), styles[i]);
    i = run;
  }
}

}  // namespace vq
