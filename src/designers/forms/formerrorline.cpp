#include "designers/forms/formerrorline.h"

#include <Qsci/qsciscintilla.h>

namespace vq {

namespace {

// The line's red background is a marker; its white text an indicator over
// the line's characters, which the lexer's colours do not override.
constexpr int kErrorMarker = 1;
constexpr int kErrorIndicator = 9;

}  // namespace

void SetUpErrorLine(QsciScintilla* editor) {
  editor->markerDefine(QsciScintilla::Background, kErrorMarker);
  editor->setMarkerBackgroundColor(Qt::red, kErrorMarker);
  editor->setMarkerForegroundColor(Qt::white, kErrorMarker);
  editor->indicatorDefine(QsciScintilla::TextColorIndicator, kErrorIndicator);
  editor->setIndicatorForegroundColor(Qt::white, kErrorIndicator);
  editor->setIndicatorDrawUnder(false, kErrorIndicator);
}

void ClearErrorLine(QsciScintilla* editor) {
  editor->markerDeleteAll(kErrorMarker);
  editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kErrorIndicator);
  editor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, static_cast<long>(editor->length()));
}

void MarkErrorLine(QsciScintilla* editor, int line) {
  ClearErrorLine(editor);
  if (line < 0 || line >= editor->lines()) return;
  editor->markerAdd(line, kErrorMarker);
  editor->fillIndicatorRange(line, 0, line, editor->lineLength(line), kErrorIndicator);
}

int MarkedErrorLine(const QsciScintilla* editor) {
  return const_cast<QsciScintilla*>(editor)->markerFindNext(0, 1 << kErrorMarker);
}

bool ErrorTextAt(const QsciScintilla* editor, int position) {
  return const_cast<QsciScintilla*>(editor)->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kErrorIndicator,
                                                           static_cast<long>(position)) != 0;
}

}  // namespace vq
