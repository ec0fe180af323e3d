// The reference editor's dialogs answered by a test: scripted dialogs that
// hand the editor's error boxes, its Yes/No questions, its chooser windows
// and its string choices to the functions the test sets. Where it sets none,
// nobody answers: a question is answered no, a choice and a window
// cancelled. They are a program context of their own, current while they
// live, or the dialogs of a test's context.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "refedit/tree/chooser.h"
#include "support/scriptedcontext.h"

namespace vq::test {

class TEditorDialogs {
 public:
  TEditorDialogs() : own_(std::in_place), dialogs_(own_->Dialogs) { Answer(); }
  // On the dialogs of a context the test made: their messages and choices
  // come here while this lives; their Yes/No questions (OnConfirm is not
  // asked), files and windows stay the test's.
  explicit TEditorDialogs(TScriptedDialogs& dialogs) : dialogs_(dialogs) { Answer(); }
  ~TEditorDialogs() {
    if (own_) return;
    dialogs_.OnMessage = nullptr;
    dialogs_.OnChoice = nullptr;
  }
  TEditorDialogs(const TEditorDialogs&) = delete;
  TEditorDialogs& operator=(const TEditorDialogs&) = delete;

  // The dialogs themselves, for the test's other answers.
  TScriptedDialogs& Dialogs() { return dialogs_; }

  // The window's error messages (question empty) and error questions; true for Yes.
  std::function<bool(const std::string& message, const std::string& question)> OnError;
  // The window's Yes/No questions (delete, recover, reset); true for Yes.
  std::function<bool(const std::string& text)> OnConfirm;
  // What the chooser window does with the prepared chooser; true for OK.
  // Without a function the chooser is cancelled.
  void OnChooser(std::function<bool(TfmRefEdit& chooser)> answer) {
    dialogs_.OnModal(&ShowChooserModal,
                     [answer = std::move(answer)](TfmRefEdit& chooser) { return answer ? answer(chooser) : false; });
  }
  // The line chosen of a string choice; -1 cancels, as no function does.
  void OnChooseString(std::function<int(const std::string& caption, const std::vector<std::string>& lines)> answer) {
    dialogs_.OnModal(&ChooseStringModal,
                     [answer = std::move(answer)](const std::string& caption, const std::vector<std::string>& lines) {
                       const int line = answer ? answer(caption, lines) : -1;
                       return line >= 0 ? std::optional<int>(line) : std::nullopt;
                     });
  }

 private:
  void Answer() {
    dialogs_.OnMessage = [this](TMessageKind kind, const std::string& text) {
      if (kind == TMessageKind::Error && OnError) OnError(text, {});
    };
    // An error box with a question: the question follows the message after
    // an empty line, and its buttons are Yes and No.
    dialogs_.OnChoice = [this](const TChoice& choice) {
      if (!OnError) return choice.Cancel;
      const size_t cut = choice.Question.rfind("\n\n");
      const std::string message = cut == std::string::npos ? choice.Question : choice.Question.substr(0, cut);
      const std::string question = cut == std::string::npos ? std::string() : choice.Question.substr(cut + 2);
      const std::string button = OnError(message, question) ? "&Yes" : "&No";
      for (size_t i = 0; i < choice.Buttons.size(); ++i)
        if (choice.Buttons[i] == button) return static_cast<int>(i);
      return choice.Cancel;
    };
    if (own_) dialogs_.OnQuestion = [this](const std::string& text) { return OnConfirm ? OnConfirm(text) : false; };
  }

  std::optional<TScriptedContext> own_;
  TScriptedDialogs& dialogs_;
};

}  // namespace vq::test
