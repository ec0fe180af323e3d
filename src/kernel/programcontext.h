// The program context: what a program talks to, in one place. Each program's
// start-up routine builds one and tears it down in reverse; a model asks it
// for the user's dialogs, the clock, random numbers, settings, the programs
// it starts and its server calls, and a test installs its own (scripted
// dialogs, a manual clock, fixed numbers, a launcher that records, fake calls).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rtl/datetime.h"

namespace vq {

class Clock;
// The server-call interface (core/system/servercalls.h): the network's is
// above this library, so the context only holds it.
class TServerCalls;

// The kinds of messages a program shows.
enum class TMessageKind { Information, Warning, Error };

// A file the user picks: to open (it must exist) or to save.
struct TFileChoice {
  bool Save = false;
  std::string Caption{};
  // "Caption|patterns|Caption|patterns", patterns separated by ';'.
  std::string Filter{};
  std::string DefaultExt{};
  // The folder or file the dialog starts on.
  std::string Start{};
  // A chosen link is the link's own name, not its target's.
  bool DontResolveSymlinks = false;
};

// A question answered by one of several buttons (captions as shown).
struct TChoice {
  std::string Caption{};
  std::string Question{};
  std::vector<std::string> Buttons{};
  // The button Enter presses.
  int Default = 0;
  // The button Escape and closing the window press, and nobody's answer; -1: none.
  int Cancel = -1;
};

// The user's dialogs. The program's implementation shows windows (src/ui);
// the scripted one answers for tests and unattended programs.
class TUserDialogs {
 public:
  TUserDialogs() = default;
  TUserDialogs(const TUserDialogs&) = delete;
  TUserDialogs& operator=(const TUserDialogs&) = delete;
  virtual ~TUserDialogs() = default;

  // True for Yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // A line of text under a caption and a prompt, text the proposal; false for Cancel.
  virtual bool AskText(const std::string& caption, const std::string& prompt, std::string& text) = 0;
  // The chosen file's name; empty when cancelled.
  virtual std::string ChooseFile(const TFileChoice& choice) = 0;
  virtual void ShowMessage(TMessageKind kind, const std::string& text) = 0;
  // The same under the caption of its own window.
  virtual void ShowMessage(TMessageKind kind, const std::string& caption, const std::string& text) = 0;
  // The index of the button pressed; choice.Cancel when nobody attends or the
  // window closed without a button.
  virtual int AskChoice(const TChoice& choice) = 0;

  // Runs a modal window over args: show is the function that shows it; its
  // result is the window's. Scripted dialogs answer with the function scripted
  // for show, unattended ones as if the user cancelled (R{}).
  template <class R, class... P, class... A>
  R RunModal(R (*show)(P...), A&&... args) {
    if (const std::any* scripted = ScriptedModal(ModalKey(show)))
      return std::any_cast<const std::function<R(P...)>&>(*scripted)(std::forward<A>(args)...);
    if (ShowsWindows()) return show(std::forward<A>(args)...);
    if constexpr (!std::is_void_v<R>) return R{};
  }

  // Whether the program's own message forms show as windows; otherwise their
  // questions go to AskChoice and their messages to ShowMessage.
  virtual bool ShowsMessageForms() const { return ShowsWindows(); }

 protected:
  using TModalKey = void (*)();
  template <class R, class... P>
  static TModalKey ModalKey(R (*show)(P...)) {
    return reinterpret_cast<TModalKey>(show);
  }
  // Whether RunModal shows the window itself when nothing is scripted.
  virtual bool ShowsWindows() const = 0;
  // The std::function scripted for a modal window; null when none.
  virtual const std::any* ScriptedModal(TModalKey) const { return nullptr; }
};

// Nobody to ask: every question is answered no, every choice, text, file and
// window cancelled; messages go nowhere (servers and tools report through their logs).
class TUnattendedDialogs final : public TUserDialogs {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  bool AskText(const std::string&, const std::string&, std::string&) override { return false; }
  std::string ChooseFile(const TFileChoice&) override { return {}; }
  void ShowMessage(TMessageKind, const std::string&) override {}
  void ShowMessage(TMessageKind, const std::string&, const std::string&) override {}
  int AskChoice(const TChoice& choice) override { return choice.Cancel; }

 protected:
  bool ShowsWindows() const override { return false; }
};

// Random numbers for the whole program.
class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  // A number in [0, bound); 0 when bound is not positive.
  virtual int32_t Below(int32_t bound) = 0;
};

// A random source seeded from the system; safe to call from any thread.
class TSystemRandom final : public TRandomSource {
 public:
  TSystemRandom();
  ~TSystemRandom() override;
  int32_t Below(int32_t bound) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Values the program keeps for its user between runs, by key.
class TProgramSettings {
 public:
  virtual ~TProgramSettings() = default;
  // The value of key; empty when it has none.
  virtual std::string Value(const std::string& key) const = 0;
  virtual void SetValue(const std::string& key, const std::string& value) = 0;
};

// Settings held in memory for the program's run.
class TMemorySettings final : public TProgramSettings {
 public:
  void Clear() { values_.clear(); }
  std::string Value(const std::string& key) const override;
  void SetValue(const std::string& key, const std::string& value) override;

 private:
  std::map<std::string, std::string> values_;
};

// The other programs a program starts (viewers it hands a file or a tag to):
// detached, without a shell, each argument passed as it is.
class TProgramLauncher {
 public:
  virtual ~TProgramLauncher() = default;
  // False when the program could not be started.
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args) = 0;
};

// Starts nothing: servers, tools and tests that do not expect a start.
class TNoProgramLauncher final : public TProgramLauncher {
 public:
  bool StartDetached(const std::string&, const std::vector<std::string>&) override { return false; }
};

// The context of one program. Built by its start-up routine, which owns the
// parts; while it lives it is the program's current context (the clock too),
// and its end restores the one before (contexts end in reverse). Without one, a program runs unattended:
// its questions are answered no, its windows cancelled, its messages dropped.
class TProgramContext {
 public:
  // Null parts are the unattended defaults: no dialogs, the system's random
  // numbers, settings in memory, the current clock, no program started, the
  // network's server calls.
  TProgramContext(TUserDialogs* dialogs, TRandomSource* random = nullptr, TProgramSettings* settings = nullptr,
                  Clock* clock = nullptr, TProgramLauncher* launcher = nullptr, TServerCalls* serverCalls = nullptr);
  ~TProgramContext();
  TProgramContext(const TProgramContext&) = delete;
  TProgramContext& operator=(const TProgramContext&) = delete;

  TUserDialogs& Dialogs() const { return *dialogs_; }
  TRandomSource& Random() const { return *random_; }
  TProgramSettings& Settings() const { return *settings_; }
  // The one clock: monotonic time for waits and time-outs, and the date.
  Clock& Time() const;
  TProgramLauncher& Launcher() const { return *launcher_; }
  // The installed server calls; null for the network's (ProgramServerCalls
  // in core/system/servercalls.h answers either).
  TServerCalls* ServerCalls() const { return serverCalls_; }

 private:
  friend TProgramContext& ProgramContext();
  struct TFallback {};
  // The unattended context used while no program installed one; never current.
  explicit TProgramContext(TFallback);

  TUserDialogs* dialogs_;
  TRandomSource* random_;
  TProgramSettings* settings_;
  Clock* clock_;
  TProgramLauncher* launcher_;
  TServerCalls* serverCalls_;
  Clock* previousClock_;
  TProgramContext* previous_;
};

// The context of a program nobody attends (servers, command-line tools):
// unattended dialogs, the system's random numbers and clock, settings for the
// run; it starts no other program.
class TUnattendedProgram {
 public:
  TUnattendedProgram() : context_(&dialogs_, &random_, &settings_) {}

 private:
  TUnattendedDialogs dialogs_;
  TSystemRandom random_;
  TMemorySettings settings_;
  TProgramContext context_;
};

// The current program's context.
TProgramContext& ProgramContext();
inline TUserDialogs& ProgramDialogs() { return ProgramContext().Dialogs(); }
inline TRandomSource& ProgramRandom() { return ProgramContext().Random(); }
inline TProgramSettings& ProgramSettings() { return ProgramContext().Settings(); }
inline TProgramLauncher& ProgramLauncher() { return ProgramContext().Launcher(); }
// The date and time of the context's clock.
TDateTime ProgramNow();

}  // namespace vq
