// What every code editor of the program shares: the Pascal colouring and
// editing options, the edit popup ("SynEditPopup", one per form, opened on
// a right-button release over any of the form's code editors) and the
// colouring schemes kept as resources. GUI thread only.
#pragma once

#include <string>

class QMenu;
class QWidget;
class QsciLexer;
class QsciScintilla;

namespace vq {

// Gives the editor a Pascal lexer (strings green, comments grey, keywords
// navy), line numbers, tab width 2, tabs, smart tabs and tab-indent.
void SetUpCodeEditor(QsciScintilla* editor);

// Gives the editor's form the shared edit popup (made once per form) and
// opens it on a right-button release over the editor.
void AttachSynEditPopup(QsciScintilla* editor);
// The popup of the form that holds widget; null when it has none.
QMenu* SynEditPopupOf(QWidget* widget);

// Loads the colouring scheme resource of that name into the lexer; a missing
// or bad scheme leaves the lexer as it was. Returns whether it loaded.
bool LoadHighlighterScheme(QsciLexer* lexer, const std::string& name);
// The same over a scheme's text (for schemes that are not resources).
bool LoadHighlighterSchemeText(QsciLexer* lexer, const std::string& text);

}  // namespace vq
