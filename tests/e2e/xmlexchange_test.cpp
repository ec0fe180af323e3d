// The XML exchange between two reference servers, asked by stations over
// the network: three demo dishes saved as XML by one server, loaded by a
// manager of a second server made from another copy of the demo, and
// imported there; a test station then reads the imported items. The text a
// load accepts and the set a copy uses are checked on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "domain/sync/xmlbasket.h"
#include "kernel/taskkernel.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ7EDITSTATION_PATH[];

namespace vq::test {
namespace {

constexpr int32_t kMenuItems = 10;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out = "hex:";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& digits) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

// The results of a "callhex" answer, unhexed; empty when it failed.
std::vector<std::string> Results(const std::string& answer) {
  std::vector<std::string> values;
  if (answer.rfind("OK ", 0) != 0) return values;
  std::size_t from = 3;
  for (std::size_t bar; (bar = answer.find('|', from)) != std::string::npos; from = bar + 1)
    values.push_back(Unhex(answer.substr(from, bar - from)));
  values.push_back(Unhex(answer.substr(from)));
  return values;
}

void LinkTo(TXMLExchangeClassifier& basket, int32_t refNo, int32_t ident) {
  TXMLExchangeCollection* leaves = basket.GetLeafLinks();
  auto* link = static_cast<TXMLExchangeLinkedItem*>(leaves->CreateNewItem(leaves->NextLinkIdent()));
  basket.GetRootLink()->AddChild(link, 1);
  link->FRefNo = refNo;
  link->FObjID = ident;
  link->Post();
}

// Replaces the value of attribute in the element of the item of ident.
void SetItemAttribute(std::string& xml, int32_t ident, const std::string& attribute, const std::string& value) {
  const std::size_t item = xml.find("<Item Ident=\"" + std::to_string(ident) + "\"");
  ASSERT_NE(item, std::string::npos) << ident;
  const std::size_t end = xml.find('>', item);
  const std::size_t at = xml.find(" " + attribute + "=\"", item);
  ASSERT_LT(at, end) << attribute;
  const std::size_t from = at + attribute.size() + 3;
  xml.replace(from, xml.find('"', from) - from, value);
}

class XMLExchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new TTempFolder("vqxmlexchangedemo");
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo_->File("demo"), initOutput_);
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  struct TServer {
    std::unique_ptr<TChildProcess> process;
    std::string port;
    std::string password;  // Admin's
  };

  // A server on a copy of the suite's demo folder, or of a demo folder of its own.
  TServer Start(const std::string& name, bool ownDemo = false) {
    TServer server;
    server.password = password_;
    std::string demo = demo_->File("demo");
    if (ownDemo) {
      demo = folder_.File(name + "-demo");
      std::string output;
      server.password = InitDemoFolder(VQ7REFSERV_PATH, demo, output);
      EXPECT_FALSE(server.password.empty()) << output;
    }
    std::filesystem::create_directories(folder_.File(name));
    CopyDemoData(demo + "/data", folder_.File(name + "/data"));
    std::ofstream(folder_.File(name + "/s.ini")) << "[Network]\nStationName=S\nCredential=xml-secret\nListenPort=0\n"
                                                    "[RefServer]\nDataFolder=data\nLogFile=s.log\nLogLevel=1\n";
    server.process = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, folder_.File(name + "/s.ini"));
    std::optional<std::string> line = server.process->ReadLine(60000);
    EXPECT_TRUE(line && line->rfind("PORT ", 0) == 0) << line.value_or("(nothing)");
    if (line) server.port = line->substr(5);
    return server;
  }

  std::unique_ptr<TChildProcess> Station(const TServer& server, const std::string& name) {
    std::ofstream(folder_.File(name + ".ini"))
        << "[Network]\nStationName=" << name
        << "\nCredential=xml-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" << server.port << "\n";
    auto child = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    EXPECT_EQ(child->Ask("login Admin " + password_).rfind("OK ", 0), 0u) << name;
    return child;
  }

  // A manager of the edit station program, logged in as Admin with every collection loaded.
  std::unique_ptr<TChildProcess> EditStation(const TServer& server, const std::string& name) {
    std::ofstream(folder_.File(name + ".ini"))
        << "[Network]\nStationName=" << name
        << "\nCredential=xml-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" << server.port
        << "\n[Test]\nServer=S\nLogFile=" << folder_.File(name + ".log") << "\n";
    auto child = std::make_unique<TChildProcess>(VQ7EDITSTATION_PATH, folder_.File(name + ".ini"), 60000);
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    EXPECT_EQ(child->Ask("login Admin " + server.password), "OK 1") << name;
    return child;
  }

  void SetUp() override { ASSERT_FALSE(password_.empty()) << initOutput_; }

  static inline TTempFolder* demo_ = nullptr;
  static inline std::string password_;
  static inline std::string initOutput_;
  TTempFolder folder_{"vqxmlexchange"};
};

TEST_F(XMLExchange, ThreeDishesSavedLoadedAndImportedIntoASecondServer) {
  TServer first = Start("a");
  TServer second = Start("b");
  auto source = Station(first, "A");

  TTask0Scope task0;  // the test's baskets post their links on the trusted thread
  TXMLExchangeClassifier basket;
  for (int32_t dish : {1, 121, 281}) LinkTo(basket, kMenuItems, dish);
  std::vector<std::string> saved =
      Results(source->Ask("callhex refXMLExchangeOP save " + Hex(ObjectToNetString(basket.GetLeafLinks())) + " " +
                              Hex(ObjectToNetString(&basket)),
                          60000));
  ASSERT_EQ(saved.size(), 1u);
  std::string xml = saved[0];
  EXPECT_NE(xml.find("<VQ7References>"), std::string::npos) << xml.substr(0, 400);
  std::size_t items = 0;
  for (std::size_t at = 0; (at = xml.find("<Item ", at)) != std::string::npos; ++at) ++items;
  EXPECT_EQ(items, 3u) << "only the linked items";
  EXPECT_NE(xml.find("Bruschetta"), std::string::npos);
  EXPECT_NE(xml.find("Ribeye steak 200 g"), std::string::npos);

  // Dish 1 changes its name (same ident and GUID: an update), dish 281 moves
  // to a free ident with a GUID of its own (a new item), dish 121 keeps its
  // ident under another GUID (refused).
  SetItemAttribute(xml, 1, "Name", "Bruschetta by XML");
  SetItemAttribute(xml, 281, "GUIDString", "{5D1E9C2A-0000-4000-8000-000000000281}");
  SetItemAttribute(xml, 281, "Code", "90281");  // codes are unique per collection
  SetItemAttribute(xml, 281, "ExtCode", "90281");
  SetItemAttribute(xml, 281, "Ident", "90281");
  SetItemAttribute(xml, 121, "GUIDString", "{5D1E9C2A-0000-4000-8000-000000000121}");

  auto manager = Station(second, "M");
  const std::string answer = manager->Ask("callhex refXMLExchangeOP load " + Hex(xml), 60000);
  std::vector<std::string> loaded = Results(answer);
  ASSERT_EQ(loaded.size(), 3u) << answer.substr(0, 300) << "\n" << xml.substr(0, 3000);
  const std::string setId = loaded[2];
  ASSERT_FALSE(setId.empty());
  // The links name the manager's exchange collection of the dishes, which
  // "read" answers with the file's items, not the server's own.
  EXPECT_NE(loaded[0].find("xmlMENUITEMS"), std::string::npos);
  EXPECT_EQ(loaded[0].find("MENUITEMS"), loaded[0].find("xmlMENUITEMS") + 3) << "no link names the working collection";
  const std::vector<std::string> held = Results(manager->Ask("callhex refXMLExchangeOP read", 60000));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0], "MENUITEMS");
  EXPECT_NE(held[1].find("Bruschetta by XML"), std::string::npos);

  // The set is the loading connection's own.
  auto other = Station(second, "O");
  EXPECT_EQ(other->Ask("callhex refXMLExchangeOP copy " + Hex(loaded[0]) + " " + Hex(loaded[1]) + " " + setId)
                .rfind("ERR 5187", 0),
            0u);

  EXPECT_EQ(other->Ask("callhex refXMLExchangeOP read"), "OK ") << "a connection without a load holds nothing";

  std::vector<std::string> copied = Results(
      manager->Ask("callhex refXMLExchangeOP copy " + Hex(loaded[0]) + " " + Hex(loaded[1]) + " " + setId, 60000));
  ASSERT_EQ(copied.size(), 1u);
  // The statuses name every linked item; what came in is read back below.
  const std::string moved = source->Ask("print MENUITEMS 281").substr(3);
  for (const std::string& name : {std::string("Bruschetta by XML"), std::string("Ribeye steak 200 g"), moved})
    EXPECT_NE(copied[0].find(name), std::string::npos) << name;

  auto reader = Station(second, "R");
  std::string readable;
  for (char c : copied[0]) readable += (c >= 32 && c < 127) ? c : '.';
  EXPECT_EQ(reader->Ask("print MENUITEMS 1"), "OK Bruschetta by XML") << readable;
  EXPECT_EQ(reader->Ask("print MENUITEMS 121"), "OK Ribeye steak 200 g");
  EXPECT_EQ(reader->Ask("print MENUITEMS 90281"), "OK " + moved);
  // The first server keeps its own.
  EXPECT_EQ(source->Ask("print MENUITEMS 1"), "OK Bruschetta");
}

TEST_F(XMLExchange, LoadRefusesTextsItMustNotRead) {
  TServer server = Start("a");
  auto manager = Station(server, "M");
  const std::string item = "<Items><Item Ident=\"1\" ClassName=\"TMenuItem\" Name=\"x\"/></Items>";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"not xml at all <", "ERR 5185"},
      {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><VQ7References>&e;"
       "</VQ7References>",
       "ERR 5185"},
      {"<Other><MENUITEMS>" + item + "</MENUITEMS></Other>", "ERR 5185"},
      {"<VQ7References><MENUITEMS><Items><Item Ident=\"1\" ClassName=\"TEmployee\"/></Items></MENUITEMS>"
       "</VQ7References>",
       "ERR 5186"},
      {"<VQ7References><NOSUCHCOLLECTION>" + item + "</NOSUCHCOLLECTION></VQ7References>", "ERR "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(manager->Ask("callhex refXMLExchangeOP load " + Hex(c.text)).rfind(c.error, 0), 0u) << c.text;
  EXPECT_EQ(manager->Ask("callhex refXMLExchangeOP copy hex: hex: no-such-set").rfind("ERR 5187", 0), 0u);
  // Idents that are no 32-bit whole number are refused with their line.
  for (const char* ident : {"abc", "99999999999999", "", "1.5"}) {
    const std::string text = std::string("<VQ7References>\n<MENUITEMS>\n<Items>\n") +
                             "<Item Ident=\"1\" ClassName=\"TVQ7MenuItem\" Name=\"x\"/>\n<Item Ident=\"" + ident +
                             "\" ClassName=\"TVQ7MenuItem\" Name=\"y\"/>\n</Items></MENUITEMS></VQ7References>";
    const std::string answer = manager->Ask("callhex refXMLExchangeOP load " + Hex(text));
    EXPECT_EQ(answer.rfind("ERR 5185", 0), 0u) << answer;
    EXPECT_NE(answer.find("line 5: item ident \"" + std::string(ident) + "\" of MENUITEMS"), std::string::npos)
        << answer;
  }
}

// The same through the managers' own commands: three dishes, renamed on the
// first server, go into the basket and a file there; a fresh exchange window
// of a manager of a second server made from another demo folder loads the
// file and shows the file's items, not its server's; "Add items" imports
// them, the import status window lists them, and a third manager reads them.
TEST_F(XMLExchange, ThroughTheManagersCommandsAndAFreshWindow) {
  TServer first = Start("a");
  TServer second = Start("b", true);
  auto source = EditStation(first, "A");
  const std::map<int32_t, std::string> renamed = {
      {1, "Bruschetta al pomodoro"}, {121, "Ribeye steak 250 g"}, {281, "Espresso doppio"}};
  ASSERT_EQ(source->Ask("open 10").rfind("OK ", 0), 0u);
  for (const auto& [ident, name] : renamed) {
    ASSERT_EQ(source->Ask("select " + std::to_string(ident)), "OK") << ident;
    ASSERT_EQ(source->Ask("type Name " + name), "OK") << ident;
  }
  ASSERT_EQ(source->Ask("save"), "OK");
  EXPECT_EQ(source->Ask("xmlbasket 10 1 121 281"), "OK 6") << "three dishes under their three menu groups";
  const std::string file = folder_.File("dishes.xml");
  EXPECT_EQ(source->Ask("xmlsave " + file).rfind("OK ", 0), 0u);
  std::ifstream in(file);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [ident, name] : renamed) EXPECT_NE(xml.find(name), std::string::npos) << name;

  auto manager = EditStation(second, "M");
  const std::string shown = manager->Ask("xmlload " + file);
  ASSERT_EQ(shown.rfind("OK ", 0), 0u) << shown;
  for (const auto& [ident, name] : renamed) EXPECT_NE(shown.find(name), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Bruschetta|"), std::string::npos) << "the window shows the file's dish, not the server's";
  std::filesystem::create_directories("screenshots");
  const std::string exchangePicture =
      (std::filesystem::current_path() / "screenshots/e2e_TfmRefsEditXMLExchange.png").string();
  EXPECT_EQ(manager->Ask("xmlshot exchange " + exchangePicture), "OK");

  const std::string statuses = manager->Ask("xmlimport");
  ASSERT_EQ(statuses.rfind("OK ", 0), 0u) << statuses;
  for (const auto& [ident, name] : renamed) EXPECT_NE(statuses.find(name + "=imported"), std::string::npos) << statuses;
  const std::string statusPicture =
      (std::filesystem::current_path() / "screenshots/e2e_TfmRefsEditXMLItemsImportStatus.png").string();
  EXPECT_EQ(manager->Ask("xmlshot status " + statusPicture), "OK");

  auto reader = EditStation(second, "R");
  ASSERT_EQ(reader->Ask("open 10").rfind("OK ", 0), 0u);
  for (const auto& [ident, name] : renamed) {
    ASSERT_EQ(reader->Ask("select " + std::to_string(ident)), "OK") << ident;
    EXPECT_EQ(reader->Ask("show Name"), "OK " + name);
  }
}

// A loaded set lives as long as its connection: the server's log counts
// the sets it still holds as each loading station goes.
TEST_F(XMLExchange, ALoadedSetIsFreedWithItsConnection) {
  TServer server = Start("a");
  const std::string xml =
      "<VQ7References><MENUITEMS><Items><Item Ident=\"1\" ClassName=\"TVQ7MenuItem\" Name=\"x\"/></Items>"
      "</MENUITEMS></VQ7References>";
  auto first = Station(server, "M");
  auto second = Station(server, "N");
  for (TChildProcess* station : {first.get(), second.get()})
    for (int load = 0; load < 2; ++load)  // a second load replaces the first
      ASSERT_EQ(Results(station->Ask("callhex refXMLExchangeOP load " + Hex(xml), 60000)).size(), 3u);
  std::string log;
  const auto logged = [&](const std::string& text) {
    for (int wait = 0; wait < 200; ++wait) {
      std::ifstream in(folder_.File("a/s.log"));
      log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (log.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  first.reset();
  EXPECT_TRUE(logged("of a closed connection freed, 1 held")) << log;
  second.reset();
  EXPECT_TRUE(logged("of a closed connection freed, 0 held")) << log;
}

// Many connections that each load a set and go leave the server holding
// none: each set is freed with its connection, so the count of held sets the
// server logs never grows beyond the connections still being closed. Forty
// show a set kept past its connection as well as more would: the count
// would then climb far past the two allowed.
TEST_F(XMLExchange, ManyConnectionsThatEachLoadASetLeaveNoneHeld) {
  TServer server = Start("a");
  const std::string load =
      "callhex refXMLExchangeOP load " +
      Hex("<VQ7References><MENUITEMS><Items><Item Ident=\"1\" ClassName=\"TVQ7MenuItem\" Name=\"x\"/></Items>"
          "</MENUITEMS></VQ7References>");
  constexpr int kConnections = 40;
  auto station = Station(server, "M");
  for (int i = 0; i < kConnections; ++i) {
    ASSERT_EQ(station->Ask("disconnect"), "OK") << i;
    ASSERT_EQ(station->Ask("connect"), "OK") << i;
    ASSERT_EQ(station->Ask("login Admin " + password_).rfind("OK ", 0), 0u) << i;
    ASSERT_EQ(Results(station->Ask(load, 60000)).size(), 3u) << i;
  }
  station.reset();
  // "... of a closed connection freed, <held> held", once per set.
  std::vector<int> held;
  std::string log;
  for (int wait = 0; wait < 1200 && static_cast<int>(held.size()) < kConnections; ++wait) {
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(folder_.File("a/s.log"));
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    held.clear();
    const std::string mark = "of a closed connection freed, ";
    for (std::size_t at = 0; (at = log.find(mark, at)) != std::string::npos; at += mark.size())
      held.push_back(std::atoi(log.c_str() + at + mark.size()));
  }
  ASSERT_EQ(static_cast<int>(held.size()), kConnections) << "sets freed, waited for one per connection";
  EXPECT_EQ(held.back(), 0) << "the last set freed leaves none";
  EXPECT_LE(*std::max_element(held.begin(), held.end()), 2) << "sets held at once";
}

}  // namespace
}  // namespace vq::test
