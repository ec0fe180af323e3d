// The colouring of a stored form's text in the form designer's text view:
// the stream's words (object, inherited, inline, end, item), names, quoted
// strings, numbers and { } comments. GUI thread only.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <vector>

namespace vq {

class TComponentStreamLexer : public QsciLexerCustom {
  Q_OBJECT
 public:
  enum TStyle { tsDefault = 0, tsKeyword = 1, tsString = 2, tsNumber = 3, tsComment = 4, tsSymbol = 5 };

  explicit TComponentStreamLexer(QObject* parent = nullptr);
  const char* language() const override { return "Component stream"; }
  QString description(int style) const override;
  void styleText(int start, int end) override;

  // The style of every byte of a UTF-8 text (the editor's positions are bytes).
  static std::vector<int> Styles(const QByteArray& text);
};

}  // namespace vq
