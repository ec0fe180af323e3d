// The collection file cache at a manager's login against the demo server:
// the first login fills the cache, the second loads its unchanged
// collections from it and ends with the same contents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

namespace fs = std::filesystem;

// "OK <collections> <items> <digest> <from cache>" split.
struct LoginAnswer {
  int collections = -1, items = -1, fromCache = -1;
  std::string digest;
};

LoginAnswer Parse(const std::string& line) {
  LoginAnswer a;
  std::istringstream in(line);
  std::string ok;
  in >> ok >> a.collections >> a.items >> a.digest >> a.fromCache;
  return a;
}

TEST(FileCacheLoginTest, SecondLoginLoadsUnchangedCollectionsFromTheCache) {
  TTempFolder folder("vq_fclogin");
  std::string output;
  const std::string password = InitDemoFolder(VQ7REFSERV_PATH, folder.File("demo"), output);
  ASSERT_FALSE(password.empty()) << output;
  CopyDemoData(folder.File("demo/data"), folder.File("data"));
  std::ofstream(folder.File("s.ini")) << "[Network]\nStationName=S\nCredential=fc-secret\nListenPort=0\n"
                                         "[RefServer]\nDataFolder=data\nLogFile=s.log\n";
  TChildProcess server(VQ7REFSERV_PATH, folder.File("s.ini"));
  std::optional<std::string> port = server.ReadLine(60000);
  ASSERT_TRUE(port && port->rfind("PORT ", 0) == 0) << port.value_or("(nothing)");
  const std::string cache = folder.File("cache");

  auto login = [&](const std::string& station) {
    std::ofstream(folder.File(station + ".ini"))
        << "[Network]\nStationName=" << station
        << "\nCredential=fc-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" << port->substr(5) << "\n";
    TChildProcess manager(VQ7TESTSTATION_PATH, folder.File(station + ".ini"), 120000);
    EXPECT_EQ(manager.ReadLine().value_or(""), "READY");
    EXPECT_EQ(manager.Ask("login Admin " + password).rfind("OK ", 0), 0u);
    const std::string answer = manager.Ask("filecache " + cache);
    manager.Send("quit");
    EXPECT_EQ(manager.Wait(), 0);
    return answer;
  };

  const std::string first = login("M1");
  ASSERT_EQ(first.rfind("OK ", 0), 0u) << first;
  const LoginAnswer a = Parse(first);
  EXPECT_EQ(a.fromCache, 0);
  EXPECT_GT(a.items, 0);
  // Both control files written and the collections' data files beside them.
  EXPECT_TRUE(fs::exists(cache + "/cfctr1.dat"));
  EXPECT_TRUE(fs::exists(cache + "/col1"));

  const std::string second = login("M2");
  ASSERT_EQ(second.rfind("OK ", 0), 0u) << second;
  const LoginAnswer b = Parse(second);
  EXPECT_GT(b.fromCache, 10) << second;
  EXPECT_EQ(b.collections, a.collections);
  EXPECT_EQ(b.items, a.items);
  EXPECT_EQ(b.digest, a.digest);
}

}  // namespace
}  // namespace vq::test
