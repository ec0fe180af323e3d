// The common script editor: a modal form over TCommonScriptEditorModel with a
// code editor, the compiler's messages and Compile, OK and Cancel. The
// inspector's script row opens it through EditItemScript. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>

class QListWidget;
class QPushButton;
class QsciScintilla;

namespace vq {

class TCommonScriptEditorModel;
class TVQ7PasScript;

class TfmCommonScriptEditor : public QDialog {
 public:
  // Loads the item; raises for a kind without an executor.
  explicit TfmCommonScriptEditor(TVQ7PasScript* item, QWidget* parent = nullptr);
  ~TfmCommonScriptEditor() override;

  TCommonScriptEditorModel& Model() { return *model_; }
  QsciScintilla* Editor() const { return editor_; }
  QListWidget* Messages() const { return messages_; }
  // Compile: lists the messages; true when the script compiles.
  bool CompileScript();
  // OK closes only when the script compiles, and then stores it.
  void done(int result) override;
  // The caption and the buttons in the active language.
  void Retranslate();

 protected:
  // The program's language changed: the captions follow.
  bool event(QEvent* event) override;

 private:
  void TextChanged();
  void ShowLines();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::unique_ptr<TCommonScriptEditorModel> model_;
  QsciScintilla* editor_ = nullptr;
  QListWidget* messages_ = nullptr;
  QPushButton* compile_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool showing_ = false;
};

// Edits the item's script in the form; true when it was closed with OK.
bool EditItemScript(TVQ7PasScript* item);

// Sets the inspector's script and price formula rows to open their editors; at start-up.
void InstallScriptEditors();

}  // namespace vq
