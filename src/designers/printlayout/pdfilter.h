// The band filter editor ("Filters"): a band's Filter as a condition list or
// a script that sets Filter, edited in simple mode (the statements between
// "begin" and "end") or advanced mode (the whole script), checked by the
// layout script interpreter before it is stored in its one-line form.
// GUI thread only.
#pragma once

#include <string>

#include "designers/printlayout/pdmemonames.h"
#include "designers/printlayout/pdscriptcheck.h"
#include "designers/printlayout/pdtoolwindow.h"

class QCheckBox;
class QsciScintilla;

namespace vq {

class TUserDialogs;

class TPDBand;
class TLayoutScriptLexer;

// The marker line of a filter written in simple mode.
inline constexpr std::string_view kShortNotation = "{(*#ShortNotation#*)}";
// What simple mode puts before the user's text: the marker, "begin", two line breaks.
inline constexpr int kShortNotationHead = 30;

class TFilterModel {
 public:
  // Loads the band's stored Filter in display names; its window tells a
  // failed check through dialogs.
  TFilterModel(TPDBand& band, TUserDialogs& dialogs);
  TUserDialogs& Dialogs() const { return dialogs_; }
  std::string Caption() const;
  // The editor's text, lines separated by "\n".
  std::string EditorText;
  bool Advanced() const { return advanced_; }
  // Wraps the text in begin/end, or drops its first and last line.
  void SetAdvanced(bool advanced);
  // In advanced mode simple mode is offered only for a plain begin-end block.
  bool CanSwitch() const;
  // The filter as written: empty, the advanced script, or the marked
  // simple-mode script (line breaks "\r\n").
  std::string FilterText() const;
  // Compiles the filter's check script; on failure the message and the
  // editor position of the error (the simple-mode head not counted).
  TScriptCheckResult Check() const;
  // The filter in system names, its lines joined by ";", into the band.
  void Store();
  TPDBand& Band() const { return *band_; }
  const TLayoutNameClassifier& Names() const { return names_; }

 private:
  void Load(const std::string& text);
  TUserDialogs& dialogs_;
  TPDBand* band_;
  TLayoutNameClassifier names_;
  // The band's calculated fields seen by the check while the model lives.
  TCalcFieldsDataSetScope calcFields_;
  bool advanced_ = false;
};

class TfmPDFilter : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDFilter(QWidget* parent = nullptr);
  void Bind(TFilterModel* model);
  // True when confirmed; the band's Filter is then replaced.
  static bool EditBandFilter(TUserDialogs& dialogs, TPDBand& band);

  QsciScintilla* Editor() const { return editor_; }
  QCheckBox* AdvancedBox() const { return chkAdvanced_; }
  void done(int result) override;

 private:
  TFilterModel* model_ = nullptr;
  QsciScintilla* editor_;
  TLayoutScriptLexer* lexer_;
  QCheckBox* chkAdvanced_;
  bool loading_ = false;
};
bool ShowFilter(TFilterModel& model);

}  // namespace vq
