// The station's HTTP server in a running manager: the server S (vq7refserv)
// on a copy of the demo chain, and a manager station of the edit station
// program (tools/editstation), which runs the manager's own start-up, login
// and loading and then starts the HTTP server as the manager does after its
// login. curl asks it over TLS, trusting the installation's certificate.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editmanagers.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

class StationHttp : public EditManagers {
 protected:
  StationHttp() : EditManagers("vqe2ehttp") {}

  // A manager station named name, started and logged in as the administrator;
  // refedit: lines of its [REFEDIT] section.
  std::unique_ptr<TStationProcess> Manager(const std::string& name, const std::string& refedit) {
    return EditManagers::Manager(name, false, "[REFEDIT]\n" + refedit);
  }

  static std::string Curl(int port, const std::string& path, int& status, const std::string& options = "") {
    return CurlStation(port, path, status, options);
  }
};

TEST_F(StationHttp, AfterTheLoginTheManagerServesItsApiAndMetricsUntilItStops) {
  // No port in the ini file nor on the command line: the system chooses one.
  auto manager = Manager("M", "");
  const std::string started = manager->Ask("http");
  ASSERT_EQ(started.rfind("OK ", 0), 0u) << started;
  const int port = std::stoi(started.substr(3));
  ASSERT_GT(port, 0);

  int status = -1;
  const std::string serverStatus = Curl(port, "/vq7api/v1/serverstatus.xml", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(serverStatus.find("<TessaryID>M</TessaryID>"), std::string::npos) << serverStatus;
  const std::string languages = Curl(port, "/VQ7API/V1/GUILANGUAGES.XML", status);
  EXPECT_NE(languages.find("isActiveDict"), std::string::npos) << languages;
  EXPECT_EQ(Curl(port, "/vq7api/x", status, "-o /dev/null -w '%{http_code}'"), "501");

  // The scrape of a logged-in station: the process figures first, then the
  // build information registered with the start, naming the program.
  const std::string metrics = Curl(port, "/metrics", status);
  const std::size_t process = metrics.find("\nprocess_resident_memory_bytes ");
  const std::size_t build = metrics.find("\nvq7_build_info{");
  ASSERT_NE(process, std::string::npos) << metrics;
  ASSERT_NE(build, std::string::npos) << metrics;
  EXPECT_LT(process, build);
  EXPECT_NE(metrics.find("module_name=\"" + fs::path(VQ7EDITSTATION_PATH).filename().string() + "\""),
            std::string::npos)
      << metrics;
  // The pass phrase of the key never shows.
  EXPECT_EQ(metrics.find("lupnirat"), std::string::npos);

  // Only TLS is served; the same start again keeps the port.
  RunCommand("curl -s --max-time 20 -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/x", status);
  EXPECT_NE(status, 0) << "plain HTTP on the TLS port";
  EXPECT_EQ(manager->Ask("http"), started);

  // The server goes with the manager, whose shutdown ends cleanly.
  ASSERT_TRUE(manager->Send("quit"));
  EXPECT_EQ(manager->Wait(), 0);
  Curl(port, "/x", status, "-o /dev/null");
  EXPECT_EQ(status, 7) << "connection refused";
}

// The port of the ini file's [REFEDIT] HTTPPORT; when another program holds
// it, the station falls back to a port the system chooses and still serves.
TEST_F(StationHttp, TheIniPortIsTakenAndATakenPortFallsBack) {
  auto first = Manager("A", "");
  const std::string chosen = first->Ask("http");
  ASSERT_EQ(chosen.rfind("OK ", 0), 0u) << chosen;
  const std::string taken = chosen.substr(3);

  auto second = Manager("B", "HTTPPORT=" + taken + "\n");
  const std::string fallback = second->Ask("http");
  ASSERT_EQ(fallback.rfind("OK ", 0), 0u) << fallback;
  EXPECT_NE(fallback, chosen);
  int status = -1;
  EXPECT_NE(Curl(std::stoi(fallback.substr(3)), "/vq7api/v1/serverstatus.xml", status).find("<TessaryID>B</TessaryID>"),
            std::string::npos);

  // Once the port is free, a station started with it in its ini file takes it.
  ASSERT_TRUE(first->Send("quit"));
  EXPECT_EQ(first->Wait(), 0);
  auto third = Manager("C", "HTTPPORT=" + taken + "\n");
  EXPECT_EQ(third->Ask("http"), chosen);
  EXPECT_NE(Curl(std::stoi(taken), "/vq7api/v1/serverstatus.xml", status).find("<TessaryID>C</TessaryID>"),
            std::string::npos);
}

}  // namespace
}  // namespace vq::test
