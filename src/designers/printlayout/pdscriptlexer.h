// The code editor's colouring of layout scripts: Pascal words, strings and
// comments, the layout's keyword lists and bracketed names classified by
// the layout highlighter. GUI thread only.
#pragma once

#include <Qsci/qscilexercustom.h>

#include "designers/printlayout/pdmemonames.h"

namespace vq {

class TLayoutScriptLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  enum TStyle {
    sDefault,
    sKeyword,
    sComment,
    sString,
    sIVars,
    sDataSetsAndVariables,
    sEscapeCommands,
    sDataSetsRecStat,
    sDynaDataSets,
    sDynaPredef,
    sDynaAttributes,
    sDynaAggregates,
    sDynaEscape,
    sStyleCount
  };
  explicit TLayoutScriptLexer(QObject* parent = nullptr);
  const char* language() const override { return "LayoutScript"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  void styleText(int start, int end) override;
  // The names of the object's band, rebuilt each time the editor shows.
  void Refresh(TPDReport* report, TPDBand* band, const TLayoutNameClassifier* names);
  // The style of each byte of a UTF-8 text (tests).
  std::vector<int> StyleOf(const std::string& text) const;

 private:
  TScriptKeywordLists lists_;
  const TLayoutNameClassifier* names_ = nullptr;
};

}  // namespace vq
