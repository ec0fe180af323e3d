// The form both script editors share: a code editor over a model's lines,
// the compiler's messages below it and Compile, OK and Cancel. A model may
// hold a fixed first line (a declaration or a header): edits that touch it
// are put back, and Enter on it moves down instead of splitting it. Its
// store keeps the window's placement in "user.ini" under the form's class
// name. GUI thread only.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QsciScintilla;

namespace vq {

class TvqFormComponent;
class TvqPropertiesStore;

class TScriptEditorForm : public QDialog {
 public:
  // Keeps the window's placement for the next run.
  ~TScriptEditorForm() override;
  QsciScintilla* Editor() const { return editor_; }
  QListWidget* Messages() const { return messages_; }
  // Compile: the model's check; its messages are listed.
  virtual bool CompileScript() = 0;

 protected:
  // The editor and message list take the names the form's stored layout gives them.
  TScriptEditorForm(const char* formName, const char* editorName, const char* messagesName, QWidget* parent);

  // The model's lines; SetLines answers whether the model changed them (the
  // fixed line put back).
  virtual const std::vector<std::string>& Lines() const = 0;
  virtual bool SetLines(std::vector<std::string> lines) = 0;
  // Enter on the first line: the line to go to.
  virtual int EnterOnHeader() = 0;
  // Whether the first line is fixed.
  virtual bool HeaderFixed() const { return true; }

  void ShowLines();
  // The editor's text into the model; shown again when the model changed it.
  void TextChanged();
  void ShowMessages(const std::vector<std::string>& messages);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The first showing restores the placement kept last time.
  void showEvent(QShowEvent* event) override;

  QsciScintilla* editor_ = nullptr;
  QListWidget* messages_ = nullptr;
  QPushButton* compile_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;

 private:
  bool showing_ = false;
  // The store's owner: the form as its store sees it; it owns the store.
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
};

}  // namespace vq
