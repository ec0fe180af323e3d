#include "support/test_main.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "rtl/processstate.h"
#include "support/tempfolder.h"

namespace {

// Copies the system's ODBC driver registrations into folder with every trace
// off, and points this program and the processes it starts at the copy: a
// driver registered with its communication log on (the PostgreSQL driver's
// package default) writes a log per process into the system temporary folder.
void RegisterOdbcDriversWithoutTraces(const std::string& folder) {
  const char* own = std::getenv("ODBCSYSINI");
  const std::string system = own && *own ? own : "/etc";
  std::ifstream drivers(system + "/odbcinst.ini");
  if (!drivers) return;
  std::ofstream out(folder + "/odbcinst.ini");
  std::string line;
  while (std::getline(drivers, line)) {
    std::string key = line.substr(0, line.find('='));
    key.erase(std::remove_if(key.begin(), key.end(), [](unsigned char c) { return std::isspace(c); }), key.end());
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key == "commlog" || key == "debug" || key == "trace") continue;
    out << line << "\n";
    if (!line.empty() && line[0] == '[') out << (line == "[ODBC]" ? "Trace=No\n" : "CommLog=0\nDebug=0\n");
  }
  std::ifstream sources(system + "/odbc.ini");
  std::ofstream(folder + "/odbc.ini") << sources.rdbuf();
  setenv("ODBCSYSINI", folder.c_str(), 1);
}

class TRestoreStartUpState : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    vq::ResetProcessState();
    vq::test::StartTestProgram();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // The program's temporary files, and those of the processes it starts (a
  // browser's profile locks, the libraries' own temporary folders), go into a
  // folder of its own: programs running side by side never meet on a name,
  // and what is left there goes with the program. A failed run keeps it, with
  // the logs a failing test kept.
  std::string name = std::filesystem::path(argc > 0 ? argv[0] : "").filename().string();
  vq::test::TTempFolder temp(name.empty() ? "vqtests" : name);
  // Traversable by the unprivileged user a test's database server runs as.
  chmod(temp.Path().c_str(), 0711);
  setenv("TMPDIR", temp.Path().c_str(), 1);
  RegisterOdbcDriversWithoutTraces(temp.Path());
  // The demo the tests make runs its sales up to a fixed day, as the run's
  // demo folder does (makedemo.sh): the figures they check stay the same.
  setenv("VQ_DEMO_SALES_UNTIL", "2026-11-29", 0);
  vq::test::StartTestProgram();
  ::testing::UnitTest::GetInstance()->listeners().Append(new TRestoreStartUpState);
  const int result = RUN_ALL_TESTS();
  if (result != 0) {
    temp.Keep();
    std::cerr << "Kept the temporary folder " << temp.Path() << "\n";
  }
  return result;
}
