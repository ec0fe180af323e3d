// The window "Form Event Handlers" over its model: the Pascal code editor
// with the marked error line, the compiler's messages, Compile, Save, OK and
// Cancel. GUI thread only.
#pragma once

#include <QDialog>

#include "designers/forms/eventhandlers.h"

class QListWidget;
class QPushButton;
class QsciScintilla;

namespace vq {

class TfmEventHandlers : public QDialog {
  Q_OBJECT
 public:
  TfmEventHandlers(TEventHandlersModel& model, QWidget* parent = nullptr);

  QsciScintilla* Memo() const { return memo_; }
  QListWidget* LogData() const { return log_; }
  QPushButton* SaveButton() const { return save_; }
  // Whether the error line is marked in the memo.
  bool ErrorMarked() const;

  // The model's show step (compile, skeleton, caret) put on the memo.
  void ShowHandler();
  bool CompileNow();

 protected:
  void done(int result) override;

 private:
  void TakeText();
  void PutText();
  void ShowMessages();

  TEventHandlersModel& model_;
  QsciScintilla* memo_;
  QListWidget* log_;
  QPushButton* save_;
  bool loading_ = false;
};

// Edits the whole script with the handler's skeleton; true and the new lines on OK.
bool EditFormEventHandler(std::vector<std::string>& lines, const std::string& handler, int typeIndex,
                          std::function<void(const std::vector<std::string>&)> save, bool lockOnEdit, QWidget* parent);

}  // namespace vq
