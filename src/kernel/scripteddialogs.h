// Dialogs that answer from a script: a function that answers each kind of
// question, else the answers queued for it; the functions scripted for modal
// windows; and a record of what was asked and shown. With nothing scripted a
// question is answered no, a choice, a text, a file and a window cancelled, as
// an unattended program must.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/programcontext.h"

namespace vq {

class TScriptedDialogs final : public TUserDialogs {
 public:
  bool AskYesNo(const std::string& question) override;
  bool AskText(const std::string& caption, const std::string& prompt, std::string& text) override;
  std::string ChooseFile(const TFileChoice& choice) override;
  void ShowMessage(TMessageKind kind, const std::string& text) override;
  void ShowMessage(TMessageKind kind, const std::string& caption, const std::string& text) override;
  int AskChoice(const TChoice& choice) override;

  // Answer in place of the queues and see each message as it is shown. Set
  // them before the dialogs are used, not while other threads ask.
  std::function<bool(const std::string& question)> OnQuestion;
  std::function<bool(const std::string& caption, const std::string& prompt, std::string& text)> OnText;
  std::function<std::string(const TFileChoice& choice)> OnFile;
  std::function<void(TMessageKind kind, const std::string& text)> OnMessage;
  std::function<int(const TChoice& choice)> OnChoice;
  // The program's message forms show as windows (a test that clicks them);
  // everything else stays scripted.
  bool ShowForms = false;

  // The answers of the next questions, in order.
  void AnswerYesNo(bool yes);
  // An answer of the next text question; cancelled answers Cancel.
  void AnswerText(std::string text, bool cancelled = false);
  // The next file chosen (empty: cancelled).
  void AnswerFile(std::string fileName);
  // The button pressed for the next choice (its index).
  void AnswerChoice(int button);
  // What RunModal(show, ...) does from now on instead of showing its window.
  template <class R, class... P, class F>
  void OnModal(R (*show)(P...), F&& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    modals_[ModalKey(show)] = std::function<R(P...)>(std::forward<F>(answer));
  }
  // From now on RunModal(show, ...) shows its window as the program does.
  template <class R, class... P>
  void ShowWindow(R (*show)(P...)) {
    OnModal(show, show);
  }

  // What was asked, chosen and shown, each in order.
  std::vector<std::string> Questions() const;
  std::vector<std::string> Prompts() const;
  std::vector<TFileChoice> FileChoices() const;
  std::vector<TChoice> Choices() const;
  struct TShown {
    TMessageKind Kind;
    std::string Text;
    std::string Caption;
  };
  std::vector<TShown> Messages() const;
  // Only the texts of the messages.
  std::vector<std::string> MessageTexts() const;

  bool ShowsMessageForms() const override { return ShowForms; }

 protected:
  bool ShowsWindows() const override { return false; }
  const std::any* ScriptedModal(TModalKey key) const override;

 private:
  struct TTextAnswer {
    std::string Text;
    bool Cancelled;
  };
  mutable std::mutex mutex_;
  std::deque<bool> yesNo_;
  std::deque<TTextAnswer> texts_;
  std::deque<std::string> files_;
  std::deque<int> choiceAnswers_;
  std::map<TModalKey, std::any> modals_;
  std::vector<std::string> questions_, prompts_;
  std::vector<TFileChoice> fileChoices_;
  std::vector<TChoice> choices_;
  std::vector<TShown> messages_;
};

}  // namespace vq
