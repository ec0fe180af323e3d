// The marked error line of the designers' code editors (the form's text
// view, the event scripts): white text on a red background until the owner
// clears it. GUI thread only.
#pragma once

class QsciScintilla;

namespace vq {

// Sets the editor up for the mark (once, after its lexer is set).
void SetUpErrorLine(QsciScintilla* editor);
// Marks line (0-based) and only that line; a negative line clears the mark.
void MarkErrorLine(QsciScintilla* editor, int line);
void ClearErrorLine(QsciScintilla* editor);
// The marked line; -1 when none.
int MarkedErrorLine(const QsciScintilla* editor);
// Whether the text at the byte position is drawn in the mark's white.
bool ErrorTextAt(const QsciScintilla* editor, int position);

}  // namespace vq
