// The scenario agent inside vq7man-scenario, a copy of the manager that is
// the manager's own compiled main plus this agent. It installs itself when
// the application object is made (no change to the manager's start-up),
// prints "READY" and reads commands from standard input, one a line, on the
// GUI thread. Each command acts through the real widgets with QTest's mouse
// and key events and answers one line, "OK ..." or "ERR ...". A command whose
// action opens a modal window answers "OK dialog <title>: <text>" while the
// window is open; the next commands then act in that window. GUI thread only.
//
// A command is tried again every few milliseconds while what it acts on is
// not there yet (NotYet), until its time is up; once it acted it may wait for
// a condition (Then), polled by a timer, never by a blocking wait.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "common/commandtable.h"

namespace vq::scenario {

// One attempt of a command line.
class TAgentCall {
 public:
  using TUntil = std::function<std::optional<std::string>(std::string& missing)>;

  explicit TAgentCall(std::string line);
  // The line after the command's word, blanks around it removed.
  const std::string& Rest() const { return rest_; }
  // The words after the command's word.
  std::istringstream& Words() { return words_; }

  // What the command acts on is not there yet: the agent tries again until the
  // command's time is up, then answers "ERR <reason>". Answers "" for the table.
  std::string NotYet(std::string reason);
  // The command acted; its answer is what until answers once it answers
  // (polled; until says in missing what it waits for). Answers "".
  std::string Then(TUntil until);
  // The seconds the whole command may take (default kDefaultSeconds).
  void SetSeconds(int seconds) { seconds_ = seconds; }

  bool IsNotYet() const { return notYet_.has_value(); }
  const std::string& Reason() const { return *notYet_; }
  TUntil TakeUntil() { return std::move(until_); }
  std::chrono::seconds Seconds() const { return std::chrono::seconds(seconds_); }

  static constexpr int kDefaultSeconds = 20;

 private:
  std::string rest_;
  std::istringstream words_;
  std::optional<std::string> notYet_;
  TUntil until_;
  int seconds_ = kDefaultSeconds;
};

using TAgentCommands = tools::TCommandTable<TAgentCall&>;
// The agent's commands (commands.cpp); "help" lists them.
const TAgentCommands& AgentCommands();

}  // namespace vq::scenario
