// The MCR algorithm script editor ("Mcr Algorithm Script Editor"): the
// Pascal function of a script algorithm with its fixed declaration as line
// 1, or the shared declarations of a script header, checked through the
// card-reader executor; OK stores only a script that passes the check. The
// inspector's McrScrpt row opens it through RunScriptFormHook. The model is
// headless; the form is GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "script_qt/scriptform.h"

namespace vq {

class TMcrAlgorithm;
struct TScriptFormRequest;

namespace script {
class TMcrExecutor;
}

extern tErrorDescr eMcrScriptNotSaved;  // 594

class TMcrScriptEditorModel {
 public:
  // The algorithm is not owned; null edits a script header-like text.
  explicit TMcrScriptEditorModel(TMcrAlgorithm* algorithm);
  ~TMcrScriptEditorModel();

  // Every algorithm but a script header is a function algorithm.
  bool IsFunctionAlgorithm() const;
  // "MCR" and the ident; the line that declares that function.
  std::string McrFunctionName() const;
  std::string McrFunctionDeclaration() const;

  // The editor's lines become the text; a function algorithm gets its
  // declaration as line 1.
  void SetAlgorithmScript(const std::string& text);
  // The lines as text (CR LF), without line 1 of a function algorithm.
  std::string GetAlgorithmScript() const;
  // On showing: an empty function algorithm gets the default body.
  void Show();
  const std::vector<std::string>& Lines() const { return lines_; }
  // Takes the editor's lines after a change and puts the declaration back
  // on line 1; true when that changed them.
  bool SetLines(std::vector<std::string> lines);
  // Enter on line 1 moves down instead of splitting it; the line to go to.
  int EnterOnHeader();

  // Compiles the algorithm's script (behind the script headers of its
  // device types) and runs it once; errors raise.
  bool CheckMcrScript();
  // OK: true when the form may close (an empty editor, or a passing check);
  // otherwise Messages holds the error and the form stays.
  bool Accept();
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  TMcrAlgorithm* algorithm_;
  std::unique_ptr<script::TMcrExecutor> executor_;
  std::vector<std::string> lines_;
  std::vector<std::string> messages_;
};

class TfmMcrScript : public TScriptEditorForm {
 public:
  explicit TfmMcrScript(TMcrAlgorithm* algorithm, QWidget* parent = nullptr);
  ~TfmMcrScript() override;

  TMcrScriptEditorModel& Model() { return *model_; }
  void SetAlgorithmScript(const std::string& text);
  // Compile: the check; its error is listed.
  bool CompileScript() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  const std::vector<std::string>& Lines() const override;
  bool SetLines(std::vector<std::string> lines) override;
  int EnterOnHeader() override;
  // A script header has no declaration line.
  bool HeaderFixed() const override;

 private:
  std::unique_ptr<TMcrScriptEditorModel> model_;
};

// Opens the editor on the request's algorithm and text; on OK the request's
// text is the script to store.
int EditMcrScript(TScriptFormRequest& request);

}  // namespace vq
