#include "kernel/scripteddialogs.h"

namespace vq {

bool TScriptedDialogs::AskYesNo(const std::string& question) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    questions_.push_back(question);
  }
  if (OnQuestion) return OnQuestion(question);
  std::lock_guard<std::mutex> lock(mutex_);
  if (yesNo_.empty()) return false;
  const bool yes = yesNo_.front();
  yesNo_.pop_front();
  return yes;
}

bool TScriptedDialogs::AskText(const std::string& caption, const std::string& prompt, std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    prompts_.push_back(prompt.empty() ? caption : prompt);
  }
  if (OnText) return OnText(caption, prompt, text);
  std::lock_guard<std::mutex> lock(mutex_);
  if (texts_.empty()) return false;
  TTextAnswer answer = std::move(texts_.front());
  texts_.pop_front();
  if (answer.Cancelled) return false;
  text = std::move(answer.Text);
  return true;
}

std::string TScriptedDialogs::ChooseFile(const TFileChoice& choice) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fileChoices_.push_back(choice);
  }
  if (OnFile) return OnFile(choice);
  std::lock_guard<std::mutex> lock(mutex_);
  if (files_.empty()) return {};
  std::string file = std::move(files_.front());
  files_.pop_front();
  return file;
}

void TScriptedDialogs::ShowMessage(TMessageKind kind, const std::string& text) { ShowMessage(kind, {}, text); }

void TScriptedDialogs::ShowMessage(TMessageKind kind, const std::string& caption, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({kind, text, caption});
  }
  if (OnMessage) OnMessage(kind, text);
}

int TScriptedDialogs::AskChoice(const TChoice& choice) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    choices_.push_back(choice);
  }
  if (OnChoice) return OnChoice(choice);
  std::lock_guard<std::mutex> lock(mutex_);
  if (choiceAnswers_.empty()) return choice.Cancel;
  const int button = choiceAnswers_.front();
  choiceAnswers_.pop_front();
  return button;
}

void TScriptedDialogs::AnswerYesNo(bool yes) {
  std::lock_guard<std::mutex> lock(mutex_);
  yesNo_.push_back(yes);
}

void TScriptedDialogs::AnswerText(std::string text, bool cancelled) {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.push_back({std::move(text), cancelled});
}

void TScriptedDialogs::AnswerFile(std::string fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.push_back(std::move(fileName));
}

void TScriptedDialogs::AnswerChoice(int button) {
  std::lock_guard<std::mutex> lock(mutex_);
  choiceAnswers_.push_back(button);
}

std::vector<std::string> TScriptedDialogs::Questions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return questions_;
}

std::vector<std::string> TScriptedDialogs::Prompts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prompts_;
}

std::vector<TFileChoice> TScriptedDialogs::FileChoices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fileChoices_;
}

std::vector<TChoice> TScriptedDialogs::Choices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return choices_;
}

std::vector<TScriptedDialogs::TShown> TScriptedDialogs::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<std::string> TScriptedDialogs::MessageTexts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const TShown& shown : messages_) texts.push_back(shown.Text);
  return texts;
}

const std::any* TScriptedDialogs::ScriptedModal(TModalKey key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = modals_.find(key);
  return found == modals_.end() ? nullptr : &found->second;
}

}  // namespace vq
