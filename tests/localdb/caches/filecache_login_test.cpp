// The caches at work in the demo server and its managers: the collection
// file cache over two logins (the first fills it, the second loads its
// unchanged collections from it and ends with the same contents), and the
// server's blob reads and writes in parts through cached copies.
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

class DemoServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string output;
    password_ = InitDemoFolder(VQ7REFSERV_PATH, folder_.File("demo"), output);
    ASSERT_FALSE(password_.empty()) << output;
    CopyDemoData(folder_.File("demo/data"), folder_.File("data"));
    std::ofstream(folder_.File("s.ini")) << "[Network]\nStationName=S\nCredential=fc-secret\nListenPort=0\n"
                                            "[RefServer]\nDataFolder=data\nLogFile=s.log\n";
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, folder_.File("s.ini"));
    std::optional<std::string> port = server_->ReadLine(60000);
    ASSERT_TRUE(port && port->rfind("PORT ", 0) == 0) << port.value_or("(nothing)");
    port_ = port->substr(5);
  }
  // A logged-in station of the test station program.
  std::unique_ptr<TChildProcess> Station(const std::string& name) {
    std::ofstream(folder_.File(name + ".ini"))
        << "[Network]\nStationName=" << name << "\nCredential=fc-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" << port_
        << "\n";
    auto station = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"), 120000);
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    EXPECT_EQ(station->Ask("login Admin " + password_).rfind("OK ", 0), 0u);
    return station;
  }

  TTempFolder folder_{"vq_fclogin"};
  std::string password_, port_;
  std::unique_ptr<TChildProcess> server_;
};

TEST_F(DemoServerTest, SecondLoginLoadsUnchangedCollectionsFromTheCache) {
  const std::string cache = folder_.File("cache");
  auto login = [&](const std::string& name) {
    auto manager = Station(name);
    const std::string answer = manager->Ask("filecache " + cache);
    manager->Send("quit");
    EXPECT_EQ(manager->Wait(), 0);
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

// The answer of "call RefReadBlob": data, more and handle joined by "|".
std::vector<std::string> Fields(const std::string& answer) {
  std::vector<std::string> out;
  std::string rest = answer.rfind("OK ", 0) == 0 ? answer.substr(3) : answer;
  for (size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1)) out.push_back(rest.substr(0, at));
  out.push_back(rest);
  return out;
}

TEST_F(DemoServerTest, BlobPartsComeFromOneCopyUntilTheReaderStartsAgain) {
  auto a = Station("A");
  ASSERT_EQ(a->Ask("loadall").rfind("OK ", 0), 0u);
  const std::string group = a->Ask("newitem SELECTORGROUPS");
  ASSERT_EQ(group.rfind("OK ", 0), 0u) << group;
  const std::string page = a->Ask("newitem SELECTORS SelectorGroup " + group.substr(3));
  ASSERT_EQ(page.rfind("OK ", 0), 0u) << page;
  const std::string item = "SELECTORS " + page.substr(3) + " A Form ";
  const std::string written = a->Ask("call RefWriteBlob " + item + "hex:4142434445464748494A 0 1");
  ASSERT_EQ(written.rfind("OK", 0), 0u) << written;
  // The first part opens a copy; its handle brings the next part from it.
  auto first = Fields(a->Ask("call RefReadBlob " + item + "0 4 0 0"));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], "ABCD");
  EXPECT_EQ(first[1], "1");
  ASSERT_NE(first[2], "0");
  // The blob changes meanwhile: the reader keeps reading the copy it began.
  ASSERT_EQ(a->Ask("call RefWriteBlob " + item + "hex:7A7A7A7A7A7A7A7A7A7A 0 1").rfind("OK", 0), 0u);
  auto second = Fields(a->Ask("call RefReadBlob " + item + "4 6 0 " + first[2]));
  EXPECT_EQ(second[0], "EFGHIJ");
  EXPECT_EQ(second[1], "0");
  // A handle never handed out is refused with 361.
  EXPECT_EQ(a->Ask("call RefReadBlob " + item + "4 6 0 999999").rfind("ERR 361 ", 0), 0u);
  // Starting again reads the new content.
  EXPECT_EQ(Fields(a->Ask("call RefReadBlob " + item + "0 4 0 0"))[0], "zzzz");
}

// Arguments of "call RefWriteBlob" after the item: data, position, last,
// locked, truncate.
TEST_F(DemoServerTest, BlobPartWritesGatherInACopyThatANewWriterReplaces) {
  auto a = Station("A");
  auto b = Station("B");
  ASSERT_EQ(a->Ask("loadall").rfind("OK ", 0), 0u);
  const std::string group = a->Ask("newitem SELECTORGROUPS");
  ASSERT_EQ(group.rfind("OK ", 0), 0u) << group;
  const std::string page = a->Ask("newitem SELECTORS SelectorGroup " + group.substr(3));
  ASSERT_EQ(page.rfind("OK ", 0), 0u) << page;
  const std::string id = "SELECTORS " + page.substr(3) + " ";
  auto write = [&](TChildProcess& station, const std::string& who, const std::string& rest) {
    return station.Ask("call RefWriteBlob " + id + who + " Form " + rest);
  };
  auto read = [&] { return Fields(a->Ask("call RefReadBlob " + id + "A Form"))[0]; };
  ASSERT_EQ(write(*a, "A", "hex:4142434445464748494A 0 1").rfind("OK", 0), 0u);

  // A first part that does not cut starts from the item's blob; the parts
  // reach the item only with the last one.
  ASSERT_EQ(write(*a, "A", "hex:7879 0 0 0 0").rfind("OK", 0), 0u);
  ASSERT_EQ(write(*a, "A", "hex:5A 2 0 1 0").rfind("OK", 0), 0u);
  EXPECT_EQ(read(), "ABCDEFGHIJ");
  ASSERT_EQ(write(*a, "A", "hex:3132 3 1 1 0").rfind("OK", 0), 0u);
  EXPECT_EQ(read(), "xyZ12FGHIJ");

  // A second writer of the same blob replaces the first one's copy: the
  // first one's next part fails with 361 and the second one's blob stands.
  ASSERT_EQ(write(*a, "A", "hex:61616161 0 0").rfind("OK", 0), 0u);
  ASSERT_EQ(write(*b, "B", "hex:62626262 0 0").rfind("OK", 0), 0u);
  EXPECT_EQ(write(*a, "A", "hex:6161 4 1 1").rfind("ERR 361 ", 0), 0u);
  ASSERT_EQ(write(*b, "B", "hex:6262 4 1 1").rfind("OK", 0), 0u);
  EXPECT_EQ(read(), "bbbbbb");
  // A part must follow the bytes written so far.
  ASSERT_EQ(write(*b, "B", "hex:63 0 0").rfind("OK", 0), 0u);
  EXPECT_EQ(write(*b, "B", "hex:63 5 1 1").rfind("ERR ", 0), 0u);
}

}  // namespace
}  // namespace vq::test
