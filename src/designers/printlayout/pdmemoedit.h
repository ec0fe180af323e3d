// The memo text and script editor ("Text editor"): a memo's content with its
// alignment and language, coloured as the user types, and the layout
// scripts of any layout object in a code editor that highlights Pascal, the
// layout's names and bracketed names; names are inserted from the
// attributes picker and a script is checked before OK is taken.
// GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "designers/printlayout/pdmemonames.h"
#include "designers/printlayout/pdscriptcheck.h"
#include "designers/printlayout/pdtoolwindow.h"
#include "print/pdsubst.h"

class QAction;
class QCheckBox;
class QTextEdit;
class QsciScintilla;

namespace vq {

class TPDBand;
class TPDMemo;
class TPDObject;
class TStringList;
class TLayoutScriptLexer;

// The band an object's names are seen from: a band itself, a memo's band,
// else the nearest enclosing band; null on a page or the report.
TPDBand* GetObjectBand(TPDObject* object);

class TMemoEditModel {
 public:
  // Content mode: a memo's content, alignment, language mark and script.
  // dialogs: those its window asks through (the picker, a failed check).
  TMemoEditModel(TPDMemo& memo, TUserDialogs& dialogs);
  // Script mode: the string-list property propName of object (Script,
  // BeforeStart, ...). Valid() is false when object has no such property.
  TMemoEditModel(TPDObject& object, const std::string& propName, TUserDialogs& dialogs);
  ~TMemoEditModel();

  TUserDialogs& Dialogs() const { return dialogs_; }

  bool Valid() const { return lines_ != nullptr; }
  bool ScriptMode() const { return scriptMode_; }
  TPDObject* Object() const { return object_; }
  TPDMemo* Memo() const { return memo_; }
  TPDBand* Band() const { return band_; }
  const TLayoutNameClassifier& Names() const { return names_; }
  std::string Caption() const;
  bool ContentEnabled() const { return memo_ != nullptr; }
  bool AlignmentEnabled() const { return !scriptMode_; }
  bool AltLangEnabled() const { return memo_ != nullptr; }

  QString Content;
  TAlignment Alignment = taLeftJustify;
  bool AltLang = false;
  // The script editor's text, without the outer begin/end.
  std::string Script;

  // "Alternative language": the content's bytes in the code page of the
  // language left, read again in that of the language entered.
  void SetAltLang(bool alternative);
  // The picker's answer is inserted as given; a memo whose name in system
  // form holds ".Alt" gets the alternative-language mark.
  void TakeAttribute(const std::string& picked);
  // The script wrapped and in system names, checked by the interpreter;
  // the error position is the editor's (the added "begin " not counted).
  TScriptCheckResult Check() const;
  void Store();

 private:
  std::string ScriptToStore() const;
  TUserDialogs& dialogs_;
  TPDObject* object_;
  TPDMemo* memo_ = nullptr;
  TPDBand* band_ = nullptr;
  TStringList* lines_ = nullptr;
  bool scriptMode_;
  TLayoutNameClassifier names_;
  // The band's calculated fields seen by the check while the model lives.
  TCalcFieldsDataSetScope calcFields_;
};

class TfmPDMemo : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDMemo(QWidget* parent = nullptr);
  ~TfmPDMemo() override;
  void Bind(TMemoEditModel* model);

  // Open the editor through dialogs (those of the row that asks).
  static bool EditContent(TUserDialogs& dialogs, TPDMemo& memo);
  // Nothing happens (false) when object has no string-list property propName.
  static bool EditScript(TUserDialogs& dialogs, TPDObject& object, const std::string& propName);

  QTextEdit* ContentEditor() const { return content_; }
  QsciScintilla* ScriptEditor() const { return script_; }
  QCheckBox* AltLangBox() const { return chkAltLang_; }
  // Colours the content's known names (the change handler runs it).
  void Recolour();
  // "Global Variables": a name from the picker at the focused editor's caret.
  void InsertVariable();
  void done(int result) override;

 protected:
  // A right-button release in either editor asks for a name too; in the
  // script editor the shared edit popup opens after it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InsertVariableInto(bool script);
  void SetAlignment(TAlignment alignment);
  TMemoEditModel* model_ = nullptr;
  QTextEdit* content_;
  QsciScintilla* script_;
  TLayoutScriptLexer* lexer_;
  QCheckBox* chkAltLang_;
  QAction *aLeft_, *aCenter_, *aRight_;
  bool recolouring_ = false;
  bool scriptFocused_ = false;
};
bool ShowMemoEdit(TMemoEditModel& model);

}  // namespace vq
