// The scenario suites' fixture: the manager as a user meets it. Each test
// starts the run command (scripts/run) on its own copy of the demo chain, so
// the run's own ini, DB sync through lighttpd and lock-on-edit hold, with
// vq7man-scenario (the manager's own main plus the scenario agent) as the
// manager, and drives it with the agent's commands ("help" lists them). A
// second manager is a second process (scripts/run --second). What a scenario
// did is read back from the server by remote calls of a test station
// (tools/teststation), never from the manager under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/tempfolder.h"

namespace vq::test {

// Checks on the agent's answers that most cases make.
inline bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One manager of the run, driven through its agent.
class TScenarioManager {
 public:
  // Starts scripts/run (second: scripts/run --second) with home as
  // XDG_DATA_HOME; more: further environment settings ("NAME=value").
  TScenarioManager(const std::string& home, bool second, const std::vector<std::string>& more);
  // Quits the manager (and the run's servers with the last one).
  ~TScenarioManager();

  // Whether the agent said READY; the run's output otherwise.
  bool Ready() const { return ready_; }
  const std::string& Output() const { return output_; }
  // The port the run's server listens on (the first manager's run only).
  const std::string& Port() const { return port_; }
  // The manager's folder (its ini, local databases and error log).
  const std::string& Folder() const { return folder_; }
  // The network name the manager runs under (from its error log), as the
  // server names it to other managers; "" before it started.
  std::string StationName() const;

  // The agent's answer to a command ("OK ..." or "ERR ..."); "" when none came
  // within timeoutMs. Lines of the program that are no answer go to Output.
  std::string Ask(const std::string& command, int timeoutMs = 60000);
  // The commands in order, each expected to answer "OK" or "OK <text>" (a
  // dialog or an error fails the test, naming the command); false at the first other.
  bool Do(std::initializer_list<std::string> commands);
  // Logs in through the login dialog; true once the main window shows.
  bool Login(const std::string& user, const std::string& password);
  // Ends the manager as its user would and waits for the run to end.
  void Quit();
  // Ends the manager as its user would and reads the run's output until a
  // line that begins with line: true when it came while the run went on,
  // false when the run ended (or said nothing more for a minute) first.
  bool QuitUntil(const std::string& line);

 private:
  std::unique_ptr<TChildProcess> run_;
  std::string output_, port_, folder_;
  bool ready_ = false;
};

class Scenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // What the test sets before the run starts (in SetUp): DB sync off makes the
  // server publish nothing, so the run serves none; lock-on-edit as the
  // manager's ini has it.
  struct TRunSettings {
    bool DBSync = true;
    bool LockOnEdit = true;
    // A demo made on the day the test runs, its sales up to that day, as a
    // user's first run makes it (the tests' shared demo keeps one fixed day).
    bool DemoOfToday = false;
  };
  virtual TRunSettings RunSettings() const { return {}; }

  // The run's first manager (started and logged in as Admin by SetUp).
  TScenarioManager& A() { return *a_; }
  // Another manager beside it, logged in as Admin.
  std::unique_ptr<TScenarioManager> SecondManager();
  // The first manager ended and the run started again on the same folder (a new session).
  void Restart();

  // A property of an item as the server holds it now ("print" of the test
  // station: Name, or the property): "OK <value>" or "ERR ...".
  std::string ServerValue(const std::string& collection, int ident, const std::string& property);
  // A dish's price of a price type ("Main prices" is 1) as the server holds
  // it, as the inspector shows prices ("24.50"); "ERR ..." when unreadable.
  std::string ServerPrice(int dish, int priceType = 1);
  // The answers of a test station to its commands (load, print, entries,
  // form...), run in order: the last answer, or the first that is not "OK ...".
  std::string ServerAnswer(std::initializer_list<std::string> commands);
  // An item's blob as the server holds it ("blob" of the test station), its
  // line breaks written as \n: "OK <text>" or "ERR ...".
  std::string ServerBlob(const std::string& collection, int ident, const std::string& name);

  static std::string AdminPassword() { return password_; }
  // The administrator's password of the demo this test runs on.
  const std::string& Password() const { return RunSettings().DemoOfToday ? todayPassword_ : password_; }

  TTempFolder folder_{"vqscenario"};
  std::string home_;

 private:
  void StartRun();
  // A station of program (the test or the edit station) on the run's server,
  // logged in as Admin under a name of its own.
  std::unique_ptr<TChildProcess> Reader(const std::string& program);

  std::unique_ptr<TScenarioManager> a_;
  // The program's copies of the demos, removed when it ends.
  static inline std::unique_ptr<TTempFolder> demo_;
  static inline std::string initOutput_, password_;
  // The reporting database of the run's demo (ReportingOfRun), "" without one.
  static inline std::string sharedReporting_;
  // The demo of today, made once per program by the first test that asks for it.
  static inline std::unique_ptr<TTempFolder> todayDemo_;
  static inline std::string todayPassword_;
};

}  // namespace vq::test
