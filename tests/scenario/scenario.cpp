#include "scenario.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "rtl/inifiles.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7MAN_SCENARIO_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ7EDITSTATION_PATH[];
extern const char VQ_SOURCE_DIR[];

namespace vq::test {

namespace {

bool IsAnswer(const std::string& line) { return line == "OK" || StartsWith(line, "OK ") || StartsWith(line, "ERR"); }

// The collection of the demo's dishes.
constexpr const char* kDishesRefNo = "10";

}  // namespace

TScenarioManager::TScenarioManager(const std::string& home, bool second, const std::vector<std::string>& more) {
  std::vector<std::string> arguments{"env",
                                     "-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "QT_QPA_PLATFORM=offscreen",
                                     "XDG_DATA_HOME=" + home,
                                     std::string("VQ_SERVER=") + VQ7REFSERV_PATH,
                                     std::string("VQ_MANAGER=") + VQ7MAN_SCENARIO_PATH};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.push_back("bash");
  arguments.push_back(std::string(VQ_SOURCE_DIR) + "/scripts/run");
  if (second) arguments.push_back("--second");
  // setsid: the run leads a process group of its own, so a run that does not
  // end on its manager's quit is ended with its servers.
  run_ = std::make_unique<TChildProcess>("/usr/bin/setsid", arguments, 120000);
  const std::string listens = "run: vq7refserv listens on 127.0.0.1:", joins = "run: manager ";
  folder_ = home + "/vq7/manager";
  while (const std::optional<std::string> line = run_->ReadLine()) {
    if (*line == "READY") {
      ready_ = true;
      break;
    }
    output_ += *line + "\n";
    if (StartsWith(*line, listens))
      port_ = line->substr(listens.size(), line->find(' ', listens.size()) - listens.size());
    if (StartsWith(*line, joins))
      folder_ = home + "/vq7/manager" + line->substr(joins.size(), line->find(' ', joins.size()) - joins.size());
  }
}

std::string TScenarioManager::StationName() const {
  std::ifstream log(folder_ + "/vq7man.stk");
  const std::string tag = "netname = ";
  std::string name;
  for (std::string line; std::getline(log, line);)
    if (const auto at = line.find(tag); at != std::string::npos)
      name = line.substr(at + tag.size(), line.find(' ', at + tag.size()) - at - tag.size());
  return name;
}

TScenarioManager::~TScenarioManager() { Quit(); }

std::string TScenarioManager::Ask(const std::string& command, int timeoutMs) {
  if (run_ == nullptr || !run_->Send(command)) return "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return "";
    const std::optional<std::string> line = run_->ReadLine(static_cast<int>(left));
    if (!line) return "";
    if (IsAnswer(*line)) return *line;
    output_ += *line + "\n";
  }
}

bool TScenarioManager::Do(std::initializer_list<std::string> commands) {
  for (const std::string& command : commands) {
    const std::string answer = Ask(command);
    if (!(answer == "OK" || StartsWith(answer, "OK ")) || StartsWith(answer, "OK dialog")) {
      ADD_FAILURE() << command << ": " << (answer.empty() ? "(no answer)" : answer);
      return false;
    }
  }
  return true;
}

bool TScenarioManager::Login(const std::string& user, const std::string& password) {
  std::string answer = Ask("login " + user + " " + password, 180000);
  // A first login shows what the settings analysis found; its user closes it.
  if (StartsWith(answer, "OK dialog Settings Information:")) {
    answer = Ask("button Close");
    if (answer == "OK") answer = Ask("frame", 180000);
  }
  if (StartsWith(answer, "OK ") && !StartsWith(answer, "OK dialog")) return true;
  ADD_FAILURE() << "login " << user << ": " << (answer.empty() ? "(no answer)" : answer) << "\n" << output_;
  return false;
}

void TScenarioManager::Quit() {
  if (run_ == nullptr) return;
  if (run_->Alive()) {
    run_->Send("quit");
    // The run stops its servers after the manager ends; a minute is plenty.
    for (int i = 0; i < 600 && run_->Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (run_->Alive()) {
      ADD_FAILURE() << "the run did not end on its manager's quit";
      kill(-run_->Pid(), SIGKILL);
    }
  }
  run_.reset();
}

bool TScenarioManager::QuitUntil(const std::string& line) {
  if (run_ == nullptr || !run_->Send("quit")) return false;
  while (const std::optional<std::string> said = run_->ReadLine(60000)) {
    output_ += *said + "\n";
    if (StartsWith(*said, line)) return run_->Alive();
  }
  return false;
}

void Scenario::SetUpTestSuite() {
  // Once per program, not per suite: a reporting database this program makes
  // for its demo (outside CTest) then serves every suite.
  if (demo_ != nullptr) return;
  demo_ = std::make_unique<TTempFolder>("vqscenariodemo");
  password_ = InitDemoFolder(VQ7REFSERV_PATH, demo_->File("demo"), initOutput_);
  sharedReporting_ = ReportingOfRun(VQ7REFSERV_PATH);
}

void Scenario::SetUp() {
  ASSERT_FALSE(password_.empty()) << initOutput_;
  if (RunSettings().DemoOfToday && todayDemo_ == nullptr) {
    // Without the tests' fixed day the server's demo ends its sales today.
    todayDemo_ = std::make_unique<TTempFolder>("vqscenariotoday");
    const auto [status, output] = RunShell(std::string("VQ_DEMO_SALES_UNTIL= ") + VQ7REFSERV_PATH + " --init-demo '" +
                                           todayDemo_->File("demo") + "'");
    const std::size_t at = output.find("Password: ");
    ASSERT_TRUE(status == 0 && at != std::string::npos) << output;
    todayPassword_ = output.substr(at + 10, output.find('\n', at) - at - 10);
  }
  home_ = folder_.File("home");
  std::filesystem::create_directories(home_);
  CopyDemoFolder((RunSettings().DemoOfToday ? todayDemo_ : demo_)->File("demo"), home_ + "/vq7");
  std::filesystem::remove(home_ + "/vq7/data/vq7refserv.lock");
  if (!RunSettings().DBSync) {
    TMemIniFile ini(home_ + "/vq7/vq7refserv.ini");
    ini.WriteString("DBSync", "UseDBSync", "0");
    ini.UpdateFile();
  }
  StartRun();
}

void Scenario::StartRun() {
  std::vector<std::string> environment;
  if (!RunSettings().LockOnEdit) environment.push_back("VQ_LOCK_ON_EDIT=0");
  // The reporting database takes the demo's sales up to the day the demo keeps.
  if (RunSettings().DemoOfToday) environment.push_back("VQ_DEMO_SALES_UNTIL=");
  // The one the run's setup test loaded for the run's demo; else made and
  // loaded by this program's first run over a copy of its demo, and copied by
  // later runs (initdb and the load took seconds of every test). The demo of
  // today has sales of another day, so a reporting database of its own.
  if (!RunSettings().DemoOfToday && !sharedReporting_.empty())
    environment.push_back("VQ_REPORTING_TEMPLATE=" + sharedReporting_);
  else
    environment.push_back("VQ_REPORTING_TEMPLATE=" +
                          (RunSettings().DemoOfToday ? todayDemo_ : demo_)->File("reporting"));
  a_ = std::make_unique<TScenarioManager>(home_, false, environment);
  ASSERT_TRUE(a_->Ready()) << "the run's manager did not start:\n" << a_->Output();
  ASSERT_FALSE(a_->Port().empty()) << a_->Output();
  ASSERT_EQ(a_->Output().find("run: lighttpd serves the server's DB-sync output") != std::string::npos,
            RunSettings().DBSync)
      << a_->Output();
  ASSERT_TRUE(a_->Login("Admin", Password()));
}

void Scenario::TearDown() {
  if (HasFailure()) {
    // The server's log and the managers' error logs stay there.
    folder_.Keep();
    std::cerr << "Kept " << folder_.Path() << "\n";
  }
  a_.reset();
}

std::unique_ptr<TScenarioManager> Scenario::SecondManager() {
  std::vector<std::string> environment;
  if (!RunSettings().LockOnEdit) environment.push_back("VQ_LOCK_ON_EDIT=0");
  auto b = std::make_unique<TScenarioManager>(home_, true, environment);
  EXPECT_TRUE(b->Ready()) << "the second manager did not start:\n" << b->Output();
  if (b->Ready()) b->Login("Admin", Password());
  return b;
}

void Scenario::Restart() {
  a_->Quit();
  a_.reset();
  StartRun();
}

std::unique_ptr<TChildProcess> Scenario::Reader(const std::string& program) {
  static int readers = 0;
  const std::string name = "READER" + std::to_string(++readers);
  const std::string credential = TMemIniFile(home_ + "/vq7/vq7refserv.ini").ReadString("Network", "Credential", "");
  const std::string ini = folder_.File(name + ".ini");
  std::ofstream(ini) << "[Network]\nStationName=" << name << "\nCredential=" << credential
                     << "\nListen=0\n[NetServers]\nVQ7SRV=127.0.0.1:" << a_->Port()
                     << "\n[Test]\nServer=VQ7SRV\nLockOnEdit=0\nLogFile=" << folder_.File(name + ".log") << "\n";
  auto reader = std::make_unique<TChildProcess>(program, ini, 60000);
  EXPECT_EQ(reader->ReadLine().value_or(""), "READY");
  const std::string login = reader->Ask("login Admin " + Password());
  EXPECT_TRUE(StartsWith(login, "OK ")) << login;
  return reader;
}

std::string Scenario::ServerValue(const std::string& collection, int ident, const std::string& property) {
  return Reader(VQ7TESTSTATION_PATH)->Ask("print " + collection + " " + std::to_string(ident) + " " + property);
}

std::string Scenario::ServerBlob(const std::string& collection, int ident, const std::string& name) {
  return Reader(VQ7TESTSTATION_PATH)->Ask("blob " + collection + " " + std::to_string(ident) + " " + name);
}

std::string Scenario::ServerPrice(int dish, int priceType) {
  // A station that loads the references from the server at its login shows
  // the price as the server holds it.
  std::unique_ptr<TChildProcess> reader = Reader(VQ7EDITSTATION_PATH);
  const std::string opened = reader->Ask(std::string("open ") + kDishesRefNo);
  if (!StartsWith(opened, "OK ")) return opened;
  const std::string selected = reader->Ask("select " + std::to_string(dish));
  if (selected != "OK") return selected;
  const std::string shown = reader->Ask("show PRICETYPES^" + std::to_string(priceType));
  return StartsWith(shown, "OK ") ? shown.substr(3) : shown;
}

std::string Scenario::ServerAnswer(std::initializer_list<std::string> commands) {
  std::unique_ptr<TChildProcess> reader = Reader(VQ7TESTSTATION_PATH);
  std::string answer;
  for (const std::string& command : commands) {
    answer = reader->Ask(command);
    if (!StartsWith(answer, "OK")) break;
  }
  return answer;
}

}  // namespace vq::test
