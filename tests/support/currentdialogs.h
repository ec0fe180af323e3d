// Dialogs that pass every question to the dialogs of the program context
// current when it is asked. A test hands them to a model it makes before (or
// without) installing its own context, so the model reaches whatever context
// the test installs later, as the test's scripted dialogs expect.
#pragma once

#include <any>
#include <string>

#include "kernel/programcontext.h"

namespace vq::test {

class TCurrentProgramDialogs final : public TUserDialogs {
 public:
  bool AskYesNo(const std::string& question) override { return ProgramDialogs().AskYesNo(question); }
  bool AskText(const std::string& caption, const std::string& prompt, std::string& text) override {
    return ProgramDialogs().AskText(caption, prompt, text);
  }
  std::string ChooseFile(const TFileChoice& choice) override { return ProgramDialogs().ChooseFile(choice); }
  void ShowMessage(TMessageKind kind, const std::string& text) override { ProgramDialogs().ShowMessage(kind, text); }
  void ShowMessage(TMessageKind kind, const std::string& caption, const std::string& text) override {
    ProgramDialogs().ShowMessage(kind, caption, text);
  }
  int AskChoice(const TChoice& choice) override { return ProgramDialogs().AskChoice(choice); }
  bool ShowsMessageForms() const override { return ProgramDialogs().ShowsMessageForms(); }

 protected:
  bool ShowsWindows() const override { return (ProgramDialogs().*&TReach::ShowsWindows)(); }
  const std::any* ScriptedModal(TModalKey key) const override {
    return (ProgramDialogs().*&TReach::ScriptedModal)(key);
  }

 private:
  // Names the protected parts of the dialogs so that another instance's can be called.
  struct TReach : TUserDialogs {
    using TUserDialogs::ScriptedModal;
    using TUserDialogs::ShowsWindows;
  };
};

// One for the whole test program: it keeps no state of its own.
inline TUserDialogs& CurrentProgramDialogs() {
  static TCurrentProgramDialogs dialogs;
  return dialogs;
}

}  // namespace vq::test
