// The user's dialogs as windows: the program's message boxes, Qt's text and
// file dialogs and message boxes, and modal windows shown by their own
// functions. Yes/no questions and uncaptioned messages may come from any task;
// choices, captioned messages, text and file dialogs from the GUI thread.
#pragma once

#include "kernel/programcontext.h"

namespace vq {

class TQtDialogs final : public TUserDialogs {
 public:
  bool AskYesNo(const std::string& question) override;
  bool AskText(const std::string& caption, const std::string& prompt, std::string& text) override;
  std::string ChooseFile(const TFileChoice& choice) override;
  void ShowMessage(TMessageKind kind, const std::string& text) override;
  void ShowMessage(TMessageKind kind, const std::string& caption, const std::string& text) override;
  int AskChoice(const TChoice& choice) override;

 protected:
  bool ShowsWindows() const override { return true; }
};

// A filter "Caption|patterns|..." as Qt's dialogs read it ("Caption (patterns);;...");
// a caption that ends with its patterns in brackets is taken as it is.
std::string QtFileFilter(const std::string& filter);

}  // namespace vq
