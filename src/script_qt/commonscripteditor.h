// The common script editor: a modal form over TCommonScriptEditorModel with a
// code editor, the compiler's messages and Compile, OK and Cancel. The
// inspector's script row opens it through EditItemScript. GUI thread only.
#pragma once

#include <memory>

#include "script_qt/scriptform.h"

namespace vq {

class TCommonScriptEditorModel;
class TVQ7PasScript;

class TfmCommonScriptEditor : public TScriptEditorForm {
 public:
  // Loads the item; raises for a kind without an executor.
  explicit TfmCommonScriptEditor(TVQ7PasScript* item, QWidget* parent = nullptr);
  ~TfmCommonScriptEditor() override;

  TCommonScriptEditorModel& Model() { return *model_; }
  // Compile: lists the messages; true when the script compiles.
  bool CompileScript() override;
  // OK closes only when the script compiles, and then stores it.
  void done(int result) override;
  // The caption and the buttons in the active language.
  void Retranslate();

 protected:
  // The program's language changed: the captions follow.
  bool event(QEvent* event) override;
  const std::vector<std::string>& Lines() const override;
  bool SetLines(std::vector<std::string> lines) override;
  int EnterOnHeader() override;

 private:
  std::unique_ptr<TCommonScriptEditorModel> model_;
};

// Edits the item's script in the form; true when it was closed with OK.
bool EditItemScript(TVQ7PasScript* item);

// Sets the inspector's script and price formula rows to open their editors; at start-up.
void InstallScriptEditors();

}  // namespace vq
