// "Open FTP Client" against a loopback station playing the cash server, which
// names a real FTP server (pyftpdlib, started by the test on 127.0.0.1 on an
// ephemeral port): the address chosen by route or by hand, the URL opened,
// and a libcurl listing of that URL; a stopped service and a dead station.
#include "refedit/commands/cashservercmds.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "core/rpc_support.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "refs/streams/xmlwriter.h"
#include "rtl/scopeguard.h"
#include "support/childprocess.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// The XML a server answers for its status.
std::string StatusXML(bool running, const std::vector<std::pair<std::string, int>>& configs) {
  TFTPServerStatus status;
  status.FServerRunning = running;
  status.FLastErrorText = running ? "" : "stopped by the test";
  for (const auto& [address, port] : configs) {
    auto* c = static_cast<TFTPServerConfig*>(status.GetServerConfigs()->Add());
    c->FFTPServerAddr = address;
    c->FFTPServerPort = port;
  }
  pugi::xml_document doc;
  // Another element beside it is not the status's.
  doc.append_child("TFTPServerConfig").append_attribute("FTPServerPort") = 99;
  pugi::xml_node node = doc.append_child("TFTPServerStatus");
  WriteObjectToXML(&status, node);
  std::ostringstream out;
  doc.save(out);
  return out.str();
}

// A port nothing listens on.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string CurlListing(const std::string& url) {
  CURL* curl = curl_easy_init();
  std::string listing;
  curl_easy_setopt(curl, CURLOPT_URL, (url + "/").c_str());
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK ? listing : "curl: " + std::string(curl_easy_strerror(rc));
}

constexpr const char* kFTPServerScript = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever()
)";

TEST(CashServerCommands, TheFTPAddressIsCheckedBeforeAnyURLIsMade) {
  const struct {
    const char* address;
    int port;
    const char* url;
  } cases[] = {
      {"127.0.0.1", 21, "ftp://127.0.0.1:21"},
      {"cash-1.local", 2121, "ftp://cash-1.local:2121"},
      {"::1", 21, "ftp://[::1]:21"},
      {"127.0.0.1", 0, ""},
      {"127.0.0.1", 65536, ""},
      {"", 21, ""},
      {"evil.host/../x", 21, ""},
      {"host@other", 21, ""},
      {"-rf", 21, ""},
      {"a b", 21, ""},
      {"host:22", 21, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FTPClientURL(c.address, c.port), c.url) << c.address;
}

TEST(CashServerCommands, TheClientOpensTheCashServersFTPServiceByRouteOrByChoice) {
  test::TScriptedContext context;
  TTempFolder shared;
  std::ofstream(shared.File("shift-report.txt")) << "day closed";
  TChildProcess ftp("/usr/bin/python3", std::vector<std::string>{"-c", kFTPServerScript, shared.Path()});
  const std::string port = ftp.ReadLine(20000).value_or("");
  ASSERT_FALSE(port.empty()) << "pyftpdlib did not start (package python3-pyftpdlib)";

  std::string answer;
  RegisterOwnServerFunction("RPCGetFTPServerStatus",
                            [&](const TArrayOfConst&, TArrayOfConst& results) { results.emplace_back(answer); });
  std::unique_ptr<TNetKernel> manager, cash;
  StartStationPair(manager, cash);
  std::vector<std::string> opened;
  context.Dialogs.OnModal(&DefaultOpenUrl, [&](const std::string& url) { opened.push_back(url); });
  std::vector<std::string> offered;
  int choice = -1;
  context.Dialogs.OnModal(&DefaultSelectFTPAddress,
                          [&](const std::string& caption, const std::vector<std::string>& choices) {
                            offered = choices;
                            EXPECT_EQ(caption, "Select FTP Server Address");
                            return choice;
                          });
  ScopeExit stop([&] {
    StopStationPair(*manager, *cash);
    RegisterOwnServerFunction("RPCGetFTPServerStatus", [](const TArrayOfConst&, TArrayOfConst&) {});
  });

  // A documentation address (through a gateway, or no route at all) first in the list, the loopback one second.
  answer = StatusXML(true, {{"198.51.100.55", 2121}, {"127.0.0.1", std::stoi(port)}});
  TFTPServerStatus status;
  EXPECT_TRUE(GetFTPServerStatus("B", status, 0));
  ASSERT_EQ(status.GetServerConfigs()->Count(), 2);
  EXPECT_EQ(status.GetServerConfigs()->At(1)->FFTPServerPort, std::stoi(port));
  EXPECT_EQ(status.GetServerConfigs()->At(1)->FFilesDataPort, 20);

  OpenFTPClientOf(context.Dialogs, "B", false);
  ASSERT_EQ(opened, std::vector<std::string>{"ftp://127.0.0.1:" + port});
  EXPECT_NE(CurlListing(opened.back()).find("shift-report.txt"), std::string::npos) << CurlListing(opened.back());

  // By hand every configuration is offered with its port, also the one without a direct route.
  choice = 0;
  OpenFTPClientOf(context.Dialogs, "B", true);
  EXPECT_EQ(offered, (std::vector<std::string>{"198.51.100.55:2121", "127.0.0.1:" + port}));
  EXPECT_EQ(opened.back(), "ftp://198.51.100.55:2121");
  choice = -1;
  OpenFTPClientOf(context.Dialogs, "B", true);
  EXPECT_EQ(opened.size(), 2u) << "a cancelled choice opens nothing";

  // No address that resolves: nothing opens, no message.
  answer = StatusXML(true, {{"no-such-host.invalid", 21}});
  OpenFTPClientOf(context.Dialogs, "B", false);
  EXPECT_EQ(opened.size(), 2u);
  OpenFTPClientOf(context.Dialogs, "", false);
  EXPECT_EQ(opened.size(), 2u);

  // A stopped service: 4113 with the server's name.
  answer = StatusXML(false, {{"127.0.0.1", std::stoi(port)}});
  EXPECT_FALSE(GetFTPServerStatus("B", status, 0));
  try {
    OpenFTPClientOf(context.Dialogs, "B", false);
    ADD_FAILURE() << "a stopped service opened";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 4113);
    EXPECT_NE(e.Message().find("FTP server service is not running on server 'B'"), std::string::npos) << e.Message();
  }
  // A dead station.
  manager->SetServerAddress("DEAD", "127.0.0.1:" + std::to_string(ClosedPort()));
  EXPECT_FALSE(GetFTPServerStatus("DEAD", status, 0));
  try {
    OpenFTPClientOf(context.Dialogs, "DEAD", false);
    ADD_FAILURE() << "a dead station answered";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Server unreachable");
  }
  EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace vq::test
