// HTTP for scripts against a lighttpd the test starts on loopback: the
// request XML, bodies byte for byte, headers, cookies, Basic authentication,
// redirects, the schemes refused and the setting that switches it all off.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/text/utf8.h"
#include "dbsync/webdav_peer.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/httpns.h"
#include "support/childprocess.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq::script {
namespace {

using test::TChildProcess;
using test::TTempFolder;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// lighttpd with a few files, a CGI that echoes the request, a redirect and
// a folder behind Basic authentication.
class TWebPeer {
 public:
  TWebPeer() : port_(test::FreeLoopbackPort()) {
    const std::string root = folder_.Path() + "/www";
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/secret").c_str(), 0700);
    WriteFile(root + "/empty.txt", "");
    WriteFile(root + "/binary.bin", std::string("a\0b\xff\r\n", 6));
    WriteFile(root + "/cafe.txt", "caf\xc3\xa9");
    WriteFile(root + "/secret/note.txt", "hidden");
    WriteFile(root + "/echo.cgi",
              "printf 'Content-Type: text/plain\\r\\nSet-Cookie: k=v\\r\\n\\r\\n'\n"
              "echo \"method=$REQUEST_METHOD\"\necho \"cookie=$HTTP_COOKIE\"\necho \"x=$HTTP_X_TEST\"\n"
              "echo \"type=$CONTENT_TYPE\"\nprintf 'body='\nhead -c \"${CONTENT_LENGTH:-0}\"\n");
    WriteFile(folder_.Path() + "/users", "clerk:secret\n");
    WriteFile(folder_.Path() + "/lighttpd.conf",
              "server.modules = (\"mod_redirect\", \"mod_auth\", \"mod_authn_file\", \"mod_cgi\")\n"
              "server.document-root = \"" +
                  root +
                  "\"\nserver.bind = \"127.0.0.1\"\n"
                  "server.port = " +
                  std::to_string(port_) + "\nserver.errorlog = \"" + folder_.Path() +
                  "/error.log\"\ncgi.assign = (\".cgi\" => \"/bin/sh\")\n"
                  "url.redirect = (\"^/old$\" => \"/cafe.txt\")\n"
                  "auth.backend = \"plain\"\nauth.backend.plain.userfile = \"" +
                  folder_.Path() +
                  "/users\"\n"
                  "auth.require = (\"/secret/\" => (\"method\" => \"basic\", \"realm\" => \"vq\", \"require\" => "
                  "\"valid-user\"))\n");
    process_ = std::make_unique<TChildProcess>("/usr/sbin/lighttpd",
                                               std::vector<std::string>{"-D", "-f", folder_.Path() + "/lighttpd.conf"});
    for (int i = 0; i < 1000 && !test::LoopbackPortOpen(port_); ++i) {
      if (!process_->Alive()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool Listening() const { return test::LoopbackPortOpen(port_); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  TTempFolder folder_{"vqhttp"};
  int port_;
  std::unique_ptr<TChildProcess> process_;
};

class ScriptHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { peer_ = new TWebPeer; }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(peer_->Listening()) << "lighttpd did not start";
    context_.Settings.SetValue(kAllowHTTPSetting, "1");
  }
  void TearDown() override { SetSystemCodePage(codePage_); }
  static TWebPeer* peer_;
  test::TScriptedContext context_;
  int codePage_ = SystemCodePage();
};

TWebPeer* ScriptHttp::peer_ = nullptr;

TEST_F(ScriptHttp, TheDefaultRequestAndItsHeaders) {
  TVQHTTP http;
  EXPECT_EQ(http.RequestXml("GET"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><HTTP method=\"GET\" url=\"\" proxyurl=\"\" "
            "allowcookies=\"1\" handleredirects=\"0\" connecttimeout=\"-1\" readtimeout=\"-1\" "
            "maxauthretries=\"3\" redirectmaximum=\"15\" charset=\"utf-8\"/>");
  SetSystemCodePage(1252);
  http.AddHeader("X-Test", "a");
  http.AddHeader("X-Test", "b");
  http.AddHeader("X-Empty", "");
  http.AddHeader("X-Name", "caf\xe9");      // 8-bit
  http.AddHeader("X-Done", "caf\xc3\xa9");  // already UTF-8
  const std::string xml = http.RequestXml("GET");
  EXPECT_NE(xml.find("<header name=\"X-Test\">a</header><header name=\"X-Test\">a</header>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("X-Empty"), std::string::npos);
  EXPECT_NE(xml.find("<header name=\"X-Name\">caf\xc3\xa9</header><header name=\"X-Done\">caf\xc3\xa9</header>"),
            std::string::npos)
      << xml;
  http.ClearHeaders();
  EXPECT_EQ(http.RequestXml("GET").find("header"), std::string::npos);
  // A line break would let the script write headers of its own choosing.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"X-Test", "a\r\nX-Injected: 1"}, {"X-Test", "a\nb"}, {"X-Test\r\nX-Injected", "1"}, {"X\r", "1"}})
    EXPECT_THROW(http.AddHeader(name, value), EConvertError) << name << ": " << value;
  EXPECT_EQ(http.RequestXml("GET").find("header"), std::string::npos);
}

TEST_F(ScriptHttp, BodiesArriveAsTheServerSentThem) {
  std::string text = "old";
  EXPECT_EQ(ScriptHttpGet(peer_->Url("/empty.txt"), text), 200);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ScriptHttpGet(peer_->Url("/binary.bin"), text), 200);
  EXPECT_EQ(text, std::string("a\0b\xff\r\n", 6));
  EXPECT_EQ(ScriptHttpGet(peer_->Url("/missing"), text), 404);
  // The client object gives UTF-8 text in the system's code page.
  SetSystemCodePage(1252);
  TVQHTTP http;
  EXPECT_EQ(http.Get(peer_->Url("/cafe.txt"), text), 200);
  EXPECT_EQ(text, "caf\xe9");
}

TEST_F(ScriptHttp, HeadersCookiesAndPostText) {
  TVQHTTP http;
  http.AddHeader("X-Test", "one");
  http.ContentType = "text/plain";
  std::string text;
  ASSERT_EQ(http.Post(peer_->Url("/echo.cgi"), "hello=1", text), 200) << http.GetLastError();
  EXPECT_EQ(text, "method=POST\ncookie=\nx=one\ntype=text/plain; charset=utf-8\nbody=hello=1");
  // The cookie of the first answer comes back; the POST's text does not.
  ASSERT_EQ(http.Get(peer_->Url("/echo.cgi"), text), 200);
  EXPECT_EQ(text, "method=GET\ncookie=k=v\nx=one\ntype=\nbody=");
  EXPECT_EQ(http.RequestXml("GET").find("posttext"), std::string::npos);
  // Another object has its own cookie jar; without cookies none are sent.
  TVQHTTP other;
  ASSERT_EQ(other.Get(peer_->Url("/echo.cgi"), text), 200);
  EXPECT_NE(text.find("cookie=\n"), std::string::npos) << text;
  http.AllowCookies = false;
  ASSERT_EQ(http.Get(peer_->Url("/echo.cgi"), text), 200);
  EXPECT_NE(text.find("cookie=\n"), std::string::npos) << text;
  // A content type or character set with a line break: the request is not sent.
  for (const auto& [type, charset] : std::vector<std::pair<std::string, std::string>>{
           {"text/plain\r\nX-Injected: 1", "utf-8"}, {"text/plain", "utf-8\nX-Injected: 1"}}) {
    TVQHTTP injected;
    injected.ContentType = type;
    injected.Charset = charset;
    text = "old";
    EXPECT_EQ(injected.Post(peer_->Url("/echo.cgi"), "x=1", text), 0) << text;
    EXPECT_EQ(injected.GetLastError(), "An HTTP header holds a line break");
  }
  // The plain POST sends its text too.
  ASSERT_EQ(ScriptHttpPost(peer_->Url("/echo.cgi"), "x=2", text), 200);
  EXPECT_NE(text.find("method=POST\n"), std::string::npos) << text;
  EXPECT_NE(text.find("body=x=2"), std::string::npos) << text;
}

TEST_F(ScriptHttp, AuthenticationAndRedirects) {
  TVQHTTP http;
  std::string text;
  EXPECT_EQ(http.Get(peer_->Url("/secret/note.txt"), text), 401);
  http.UserName = "clerk";
  http.Password = "secret";
  EXPECT_EQ(http.Get(peer_->Url("/secret/note.txt"), text), 200);
  EXPECT_EQ(text, "hidden");
  EXPECT_EQ(http.Get(peer_->Url("/old"), text), 301);
  http.HandleRedirects = true;
  SetSystemCodePage(1252);
  EXPECT_EQ(http.Get(peer_->Url("/old"), text), 200);
  EXPECT_EQ(text, "caf\xe9");
  http.RedirectMaximum = 0;
  EXPECT_EQ(http.Get(peer_->Url("/old"), text), 0);
  EXPECT_FALSE(http.GetLastError().empty());
}

TEST_F(ScriptHttp, OnlyTheWebAndOnlyWhenAllowed) {
  TVQHTTP http;
  std::string text = "kept";
  EXPECT_EQ(http.Get("file:///etc/hostname", text), 0);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(http.GetLastError().empty());
  EXPECT_EQ(ScriptHttpGet("ftp://127.0.0.1/", text), 0);
  EXPECT_FALSE(ScriptHttpLastErrorMessage().empty());

  context_.Settings.SetValue(kAllowHTTPSetting, "0");
  text = "kept";
  EXPECT_EQ(ScriptHttpGet(peer_->Url("/cafe.txt"), text), -1);
  EXPECT_EQ(ScriptHttpPost(peer_->Url("/echo.cgi"), "a", text), -1);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(ScriptHttpLastErrorMessage(), "Library http.dll not loaded.");
  EXPECT_EQ(http.Get(peer_->Url("/cafe.txt"), text), -2);
  EXPECT_EQ(text.rfind("Library http.dll not initialized: ", 0), 0u) << text;
  EXPECT_EQ(http.GetLastError(), text);
}

TEST_F(ScriptHttp, ABodyOverTheLimitIsRefused) {
  context_.Settings.SetValue(kHTTPMaxBodySetting, "3");
  std::string text;
  EXPECT_EQ(ScriptHttpGet(peer_->Url("/binary.bin"), text), 0);
  EXPECT_EQ(text, "");
  EXPECT_NE(ScriptHttpLastErrorMessage().find("larger than 3 bytes"), std::string::npos);
}

TEST_F(ScriptHttp, ScriptsReadAndWriteEveryPropertyOfTheClient) {
  TVQHTTP& client = HTTPNameSpace().Client();
  ScopeExit restore([&client] {
    const TVQHTTP defaults;
    client.AllowCookies = defaults.AllowCookies;
    client.HandleRedirects = defaults.HandleRedirects;
    client.ConnectTimeout = defaults.ConnectTimeout;
    client.ReadTimeout = defaults.ReadTimeout;
    client.MaxAuthRetries = defaults.MaxAuthRetries;
    client.RedirectMaximum = defaults.RedirectMaximum;
    client.ProxyURL = defaults.ProxyURL;
    client.UserName = defaults.UserName;
    client.Password = defaults.Password;
    client.ContentType = defaults.ContentType;
    client.Charset = defaults.Charset;
  });
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var Before, After: string;");
    lines.push_back(
        "function Show: string; begin\n"
        "  Result := IntToStr(Ord(HTTP.AllowCookies)) + IntToStr(Ord(HTTP.HandleRedirects)) + ' ' +\n"
        "    IntToStr(HTTP.ConnectTimeout) + ' ' + IntToStr(HTTP.ReadTimeout) + ' ' + IntToStr(HTTP.MaxAuthRetries) +\n"
        "    ' ' + IntToStr(HTTP.RedirectMaximum) + ' ' + HTTP.ProxyURL + '|' + HTTP.UserName + '|' +\n"
        "    HTTP.Password + '|' + HTTP.ContentType + '|' + HTTP.Charset;\n"
        "end;\n"
        "procedure F; begin\n"
        "  Before := Show;\n"
        "  HTTP.AllowCookies := False; HTTP.HandleRedirects := True; HTTP.ConnectTimeout := 5;\n"
        "  HTTP.ReadTimeout := 0; HTTP.MaxAuthRetries := 2; HTTP.RedirectMaximum := 4;\n"
        "  HTTP.ProxyURL := 'http://proxy:1'; HTTP.UserName := 'clerk'; HTTP.Password := 'secret';\n"
        "  HTTP.ContentType := 'text/xml'; HTTP.Charset := 'latin1';\n"
        "  After := Show;\n"
        "end;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.RunProcedure("F"))
      << (executor.CompilerMessages().empty() ? executor.Engine().LastErrorText() : executor.CompilerMessages()[0]);
  EXPECT_EQ(executor.Engine().Global("Before")->Text(), "10 -1 -1 3 15 ||||utf-8");
  EXPECT_EQ(executor.Engine().Global("After")->Text(), "01 5 0 2 4 http://proxy:1|clerk|secret|text/xml|latin1");
  // The script wrote the shared client that the next request describes.
  EXPECT_FALSE(client.AllowCookies);
  EXPECT_EQ(client.ReadTimeout, 0);
  const std::string xml = client.RequestXml("GET");
  EXPECT_NE(xml.find("handleredirects=\"1\" connecttimeout=\"5\" readtimeout=\"0\" maxauthretries=\"2\" "
                     "redirectmaximum=\"4\" username=\"clerk\" password=\"secret\" contenttype=\"text/xml\" "
                     "charset=\"latin1\""),
            std::string::npos)
      << xml;
}

// While a request waits, the run's poll may let another task's script in;
// a request that script makes on the same client must not reuse the session
// that is in the middle of its transfer.
TEST_F(ScriptHttp, ARequestMadeWhileAnotherWaitsHasASessionOfItsOwn) {
  TVQHTTP http;
  int polls = 0;
  int32_t innerStatus = -5;
  std::string inner;
  THttpWait wait;
  wait.KeepGoing = [&] {
    // the first poll comes before the transfer, the next ones during it
    if (++polls == 2) innerStatus = http.Get(peer_->Url("/empty.txt"), inner);
    return true;
  };
  std::string outer;
  EXPECT_EQ(http.Get(peer_->Url("/binary.bin"), outer, wait), 200) << http.GetLastError();
  EXPECT_EQ(outer, std::string("a\0b\xff\r\n", 6));
  ASSERT_GE(polls, 2);
  EXPECT_EQ(innerStatus, 200);
  EXPECT_EQ(inner, "");
}

// A loopback server that takes connections and never answers; it lets them
// go after a minute so that a request nothing ends cannot hang the test.
class TSilentPeer {
 public:
  TSilentPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      std::vector<int> taken;
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!stop_ && std::chrono::steady_clock::now() < until) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 20) == 1) {
          const int fd = ::accept(listen_, nullptr, nullptr);
          if (fd >= 0) taken.push_back(fd);
          accepted_ = int(taken.size());
        }
      }
      for (int fd : taken) ::close(fd);
    });
  }
  ~TSilentPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }
  int Accepted() const { return accepted_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

TEST_F(ScriptHttp, TheRunsTimeBoundEndsARequestThatGetsNoAnswer) {
  // The bound runs on a clock of the test, moved past it once the request
  // waits: only the bound can end the wait before a minute has passed.
  ManualClock clock;
  SetCurrentClock(&clock);
  ScopeExit restore([] { SetCurrentClock(nullptr); });
  const struct {
    const char* What;
    const char* Call;
  } cases[] = {
      {"the client with a read time-out of 0", "HTTP.ReadTimeout := 0; N := HTTP.Get(U, R);"},
      {"the client's post", "HTTP.ReadTimeout := 0; N := HTTP.Post(U, 'x', R);"},
      {"the plain function", "N := HttpGet(U, R);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TSilentPeer peer;
    TCommonScriptExecutor executor;
    executor.Engine().Limits.TimeoutMs = 600'000;
    executor.OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var R: string; N: integer;");
      lines.push_back("procedure F; var U: string; begin U := '" + peer.Url() + "'; " + c.Call +
                      " N := N + 1000; end;");
      useDefault = false;
    };
    std::thread mover([&] {
      for (int i = 0; i < 3000 && peer.Accepted() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      clock.Advance(600'001);
    });
    const auto started = std::chrono::steady_clock::now();
    const bool ran = executor.RunProcedure("F");
    const auto took = std::chrono::steady_clock::now() - started;
    mover.join();
    ASSERT_TRUE(executor.CompilerMessages().empty()) << executor.CompilerMessages()[0];
    EXPECT_FALSE(ran);
    EXPECT_EQ(executor.Engine().LastError().Code, erTimeout) << executor.Engine().LastErrorText();
    EXPECT_EQ(executor.Engine().Global("N")->I, 0) << "the run ends in the call";
    EXPECT_LT(took, std::chrono::seconds(20)) << "a hard bound: the run's time limit must end the request";
  }
  HTTPNameSpace().Client().ReadTimeout = -1;
}

TEST_F(ScriptHttp, ScriptsReachTheClientAndTheFunctions) {
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var R: string; N: integer;");
    lines.push_back(
        "procedure F; var t: string; begin\n"
        "  HTTP.AddHeader('X-Test', 'script');\n"
        "  N := HTTP.Get('" +
        peer_->Url("/echo.cgi") +
        "', R);\n"
        "  HTTP.ClearHeaders;\n"
        "  N := N * 1000 + HttpGet('" +
        peer_->Url("/empty.txt") +
        "', t) + Length(t);\n"
        "end;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.RunProcedure("F"))
      << (executor.CompilerMessages().empty() ? executor.Engine().LastErrorText() : executor.CompilerMessages()[0]);
  EXPECT_EQ(executor.Engine().Global("N")->I, 200200);
  EXPECT_NE(executor.Engine().Global("R")->Text().find("x=script"), std::string::npos);
}

// lighttpd over TLS with a certificate for 127.0.0.1 from a certificate
// authority made for the test, and a second authority that signed nothing.
class TTlsPeer {
 public:
  TTlsPeer() : port_(test::FreeLoopbackPort()) {
    const std::string dir = folder_.Path();
    ::mkdir((dir + "/www").c_str(), 0700);
    WriteFile(dir + "/www/hello.txt", "over tls");
    WriteFile(dir + "/san.ext", "subjectAltName=IP:127.0.0.1\n");
    const std::string make =
        "cd '" + dir +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=vq-test-ca"
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj /CN=vq-other"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
        " -extfile san.ext";
    made_ = std::system(("(" + make + ") >/dev/null 2>&1").c_str()) == 0;
    WriteFile(dir + "/lighttpd.conf",
              "server.modules = (\"mod_openssl\")\nserver.document-root = \"" + dir +
                  "/www\"\nserver.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port_) +
                  "\nserver.errorlog = \"" + dir + "/error.log\"\nssl.engine = \"enable\"\nssl.pemfile = \"" + dir +
                  "/server.pem\"\nssl.privkey = \"" + dir + "/server.key\"\n");
    if (!made_) return;
    process_ = std::make_unique<TChildProcess>("/usr/sbin/lighttpd",
                                               std::vector<std::string>{"-D", "-f", dir + "/lighttpd.conf"});
    for (int i = 0; i < 1000 && !test::LoopbackPortOpen(port_); ++i) {
      if (!process_->Alive()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool Listening() const { return made_ && test::LoopbackPortOpen(port_); }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  std::string File(const std::string& name) const { return folder_.Path() + "/" + name; }

 private:
  TTempFolder folder_{"vqhttps"};
  int port_;
  bool made_ = false;
  std::unique_ptr<TChildProcess> process_;
};

TEST_F(ScriptHttp, HttpsTrustsOnlyTheConfiguredAuthority) {
  TTlsPeer peer;
  ASSERT_TRUE(peer.Listening()) << "lighttpd with TLS did not start";
  const struct {
    const char* CAFile;  // empty: the system's authorities
    int32_t Status;
  } cases[] = {{"ca.pem", 200}, {"", 0}, {"other.pem", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CAFile);
    context_.Settings.SetValue(kHTTPCAFileSetting, *c.CAFile ? peer.File(c.CAFile) : "");
    std::string text = "kept";
    EXPECT_EQ(ScriptHttpGet(peer.Url("/hello.txt"), text), c.Status);
    if (c.Status == 200) {
      EXPECT_EQ(text, "over tls");
    } else {
      EXPECT_EQ(text, "");
      EXPECT_FALSE(ScriptHttpLastErrorMessage().empty());
    }
  }
  context_.Settings.SetValue(kHTTPCAFileSetting, "");
}

}  // namespace
}  // namespace vq::script
