#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/version.h"
#include "http/apiv1.h"
#include "http/httproot.h"
#include "http/httpserver.h"
#include "http/localpeer.h"
#include "http/metrics.h"
#include "http/prometheushttp.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "support/socketfds.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string Gunzip(const std::string& data) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<broken gzip>";
}

// A manager answering one path with a fixed answer, or raising.
class TFixedManager : public IHTTPContentManager {
 public:
  TFixedManager(std::string path, std::string type, std::string body, bool raise = false)
      : path_(std::move(path)), type_(std::move(type)), body_(std::move(body)), raise_(raise) {}
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document != path_) return false;
    if (raise_) throw Exception(body_);
    response.ContentType = type_;
    response.SetContentStream(body_);
    return true;
  }

 private:
  std::string path_, type_, body_;
  bool raise_;
};

// A manager whose file access fails with the path in its message.
class TFileFailureManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse&) override {
    if (request.Document != "/file") return false;
    throw fs::filesystem_error("cannot open", fs::path("/srv/private/station.key"),
                               std::make_error_code(std::errc::permission_denied));
  }
};

// Holds every request to /hold until opened, counting how many it holds at
// once (each held request holds its connection's thread).
class THoldingManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document != "/hold") return false;
    std::unique_lock g(lock_);
    most_ = std::max(most_, ++held_);
    changed_.notify_all();
    changed_.wait(g, [&] { return open_; });
    --held_;
    response.ContentType = "text/plain";
    response.SetContentStream(std::to_string(request.Body.size()));
    return true;
  }
  // Waits (at most 10 s) until count requests are held.
  bool Holds(int count) {
    std::unique_lock g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(10), [&] { return held_ >= count; });
  }
  void Open() {
    std::lock_guard g(lock_);
    open_ = true;
    changed_.notify_all();
  }
  int Most() {
    std::lock_guard g(lock_);
    return most_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int held_ = 0, most_ = 0;
  bool open_ = false;
};

// Answers /fields with fields of its own (some naming the server's), and
// /status with a status HTTP has no room for.
class TFieldsManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document == "/status") {
      response.ResponseNo = 1000;
      response.SetContentStream("odd");
      return true;
    }
    if (request.Document != "/fields") return false;
    response.ContentType = "text/plain";
    response.CustomHeaders = {{"Content-Type", "text/x-own"},
                              {"X-Twice", "first"},
                              {"X-Twice", "second"},
                              {"Content-Length", "1"},
                              {"Connection", "close"},
                              {"X-Split", "a\r\nSet-Cookie: b"},
                              {"X-Kept", "kept"}};
    response.SetContentStream("fields");
    return true;
  }
};

// Answers a request to /echo... with what it saw of it, one part a line.
class TEchoManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document.rfind("/echo", 0) != 0) return false;
    std::string text =
        request.Command + "\n" + request.URI + "\n" + request.Document + "\n" + request.QueryString + "\n";
    for (const auto& [name, value] : request.Params) text += name + "=" + value + ";";
    text += "\n";
    for (const auto& [name, value] : request.Headers) text += name + ": " + value + ";";
    text += "\n" + std::string(request.Body.data(), request.Body.size());
    response.ContentType = "text/plain";
    response.SetContentStream(std::move(text));
    return true;
  }
};

// An endpoint that wants credentials it never accepts.
class TLockedEndpoint : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse&) override {
    if (!IsPath(request, "/vq7api/v1/locked.xml")) return false;
    throw EAPIv1("Wrong credentials for \"" + request.AuthUsername + "\"", 401, 7);
  }
};

// Collects log lines of every level, to look for leaked secrets.
class TLogCapture : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard g(lock);
    lines += std::string(line) + "\n";
  }
  std::mutex lock;
  std::string lines;
};

// A server on 127.0.0.1 with the station's managers in a registry of its own.
class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    managers_.push_back(std::make_shared<THTTPHttpRoot>());
    managers_.push_back(std::make_shared<THTTPPrometheus>());
    managers_.push_back(std::make_shared<TFixedManager>(
        "/page.htm", "text/html", "up $vq7uptime at $VQ7DATETIME, $VQ7APPNAME $VQ7VERTEXT [$VQ7PROCESS]"));
    managers_.push_back(std::make_shared<TFixedManager>("/plain.htm", "text/html; charset=utf-8", "$VQ7UPTIME"));
    managers_.push_back(std::make_shared<TFixedManager>("/raise", "text/plain", "broken manager", true));
    managers_.push_back(std::make_shared<TFileFailureManager>());
    for (auto endpoint : {std::shared_ptr<TAPIv1>(std::make_shared<TAPIv1guiLanguages>(&api_)),
                          std::shared_ptr<TAPIv1>(std::make_shared<TAPIv1serverStatus>(&api_)),
                          std::shared_ptr<TAPIv1>(std::make_shared<TLockedEndpoint>(&api_))})
      RegisterAPIv1Handler(endpoint, api_, managers_);
    static int serial = 0;
    keys_ = fs::temp_directory_path() / ("vq_httpkeys_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    log_ = std::make_shared<TLogCapture>();
    for (int level = 0; level < TErrorKernel::kLogLevels; ++level) SetLogWriter(level, log_);
  }
  void TearDown() override {
    server_.reset();
    for (int level = 0; level < TErrorKernel::kLogLevels; ++level) SetLogWriter(level, nullptr);
    fs::remove_all(keys_);
  }
  int Start(THTTPSettings settings = {}, bool tls = false) {
    if (settings.Threads == 0) settings.Threads = 4;
    server_ = std::make_unique<Tvq7HTTPServer>(settings, &managers_);
    server_->SetBindAddress("127.0.0.1");
    server_->SetBindPort(0);
    server_->SetKeysBaseFolder(keys_.string());
    server_->SwitchServerMode(tls ? kHTTPActive : kHTTPActive | kHTTPPlain);
    return server_->GetPort();
  }
  THTTPResponse Ask(const std::string& document, std::vector<std::pair<std::string, std::string>> headers = {}) {
    THTTPRequest request;
    request.Command = "GET";
    request.URI = request.Document = document;
    request.Headers = std::move(headers);
    THTTPResponse response;
    server_->HandleRequest(request, response);
    return response;
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_->GetPort()) + path; }
  // Sends raw bytes and reads what comes back until the server closes or time runs out.
  std::string Raw(const std::string& bytes, int readMs = 3000) {
    const int fd = Connect();
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out = ReadAll(fd, readMs);
    ::close(fd);
    return out;
  }
  int Connect() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server_->GetPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }
  static std::string ReadAll(int fd, int readMs) {
    timeval tv{readMs / 1000, (readMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  // Waits until the socket's queue that request reads (FIONREAD: bytes
  // received and not yet read; SIOCOUTQ: bytes sent and not yet acknowledged
  // by the peer) satisfies reached; false when it has not within 10 s.
  template <class Reached>
  static bool QueueReaches(int fd, unsigned long request, Reached reached) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int queued = 0;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
      if (::ioctl(fd, request, &queued) == 0 && reached(queued)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }
  // A kept-alive connection that has had one request answered.
  int Served() {
    const int fd = Connect();
    const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    EXPECT_GT(::recv(fd, buf, sizeof buf, 0), 0) << "no answer to the first request";
    return fd;
  }
  // One answer read by its length (none after a HEAD), or to the server's close.
  static std::string ReadAnswer(int fd, bool head = false) {
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    while (true) {
      const std::size_t end = out.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t length = out.find("\r\nContent-Length: ");
        if (length != std::string::npos && length < end &&
            out.size() >= end + 4 + (head ? 0 : std::stoul(out.substr(length + 18))))
          return out;
      }
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  bool StillServes() {
    return Raw("GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n").rfind("HTTP/1.1 200", 0) == 0;
  }

  THTTPContentManagers managers_;
  TAPIv1Handlers api_;
  fs::path keys_;
  std::shared_ptr<TLogCapture> log_;
  std::unique_ptr<Tvq7HTTPServer> server_;
};

TEST(HttpParsing, BasicCredentials) {
  const struct {
    const char* header;
    bool ok;
    const char* user;
    const char* password;
  } cases[] = {{"Basic dXNlcjpwYXNz", true, "user", "pass"},       // user:pass
               {"basic dXNlcjpwYTpzcw==", true, "user", "pa:ss"},  // the first colon splits
               {"Basic bm9jb2xvbg==", true, "nocolon", ""},        // no colon: all of it is the user
               {"Bearer dXNlcjpwYXNz", false, "", ""},
               {"Basicx dXNlcjpwYXNz", false, "", ""}};
  for (const auto& c : cases) {
    std::string user, password;
    EXPECT_EQ(ParseBasicAuthentication(c.header, user, password), c.ok) << c.header;
    if (!c.ok) continue;
    EXPECT_EQ(user, c.user) << c.header;
    EXPECT_EQ(password, c.password) << c.header;
  }
}

TEST(HttpParsing, GzipOnlyForAnItemThatIsExactlyGzip) {
  const struct {
    const char* accept;
    bool gzip;
  } cases[] = {{"gzip, deflate", true}, {"deflate, gzip", true}, {"GZIP", true},     {"gzip,deflate", false},
               {"gzip;q=1.0", false},   {"x-gzip", false},       {"deflate", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.accept), c.gzip) << c.accept;
}

TEST(HttpParsing, PortFromTheCommandLineOrTheIni) {
  const struct {
    std::vector<std::string> args;
    int ini;
    int port;
  } cases[] = {{{"vq7man", "-httpport=8090"}, 1, 8090},
               {{"vq7man", "/HTTPPORT=8091"}, 1, 8091},
               {{"vq7man", "-httpport=abc"}, 7, 7},
               {{"vq7man", "-httpport=0"}, 7, 7},
               {{"vq7man"}, 0, 0},
               {{"vq7man", "httpport=9"}, 5, 5}};
  for (const auto& c : cases) EXPECT_EQ(HTTPPortFromArguments(c.args, c.ini), c.port) << c.args.back();
}

TEST_F(HttpServer, DispatchStatusPageAnd501) {
  Start();
  const THTTPResponse root = Ask("/");
  EXPECT_EQ(root.ResponseNo, 200);
  EXPECT_NE(root.ContentStream.find("<center><font size=6>ManagerStation</font></center><br>"), std::string::npos);
  EXPECT_NE(root.ContentStream.find("Uptime: 0 days, 00:00:"), std::string::npos) << root.ContentStream;
  EXPECT_NE(root.ContentStream.find("<center><table width=\"100%\"><tr><td>"), std::string::npos);
  EXPECT_EQ(Ask("/x").ContentStream.substr(0, 14), "<HTML>\r\n<BODY>");

  const THTTPResponse api = Ask("/vq7api/x");
  EXPECT_EQ(api.ResponseNo, 501);
  EXPECT_FALSE(api.HasContentStream);
  EXPECT_EQ(Ask("/VQ7API/nothing").ResponseNo, 501);
  EXPECT_EQ(Ask("/vq7api/v1/serverstatus.xml/").ResponseNo, 501);

  const THTTPResponse status = Ask("/VQ7API/V1/SERVERSTATUS.XML");
  EXPECT_EQ(status.ResponseNo, 200);
  EXPECT_EQ(status.ContentType, "text/xml");
  EXPECT_NE(status.ContentText.find("<ProcessID>" + std::to_string(getpid()) + "</ProcessID>"), std::string::npos);
  EXPECT_NE(status.ContentText.find("<VQServerStatus>"), std::string::npos);
}

TEST_F(HttpServer, MacrosOnlyForTextHtmlAndGzipOnRequest) {
  Start();
  const THTTPResponse page = Ask("/page.htm");
  EXPECT_EQ(page.ContentStream.rfind("up 0 days, 00:00:", 0), 0u) << page.ContentStream;
  EXPECT_EQ(page.ContentStream.find("$vq7uptime"), std::string::npos);
  EXPECT_EQ(page.ContentStream.find("$VQ7DATETIME"), std::string::npos);
  // The header line's program, version and process (the server's name: the station's default).
  EXPECT_NE(page.ContentStream.find(std::string(", ManagerStation ") + kProgramVersion + " [tests_http (pid " +
                                    std::to_string(getpid()) + ")]"),
            std::string::npos)
      << page.ContentStream;
  EXPECT_EQ(Ask("/plain.htm").ContentStream, "$VQ7UPTIME");

  const THTTPResponse zipped = Ask("/webgui/css/mainpage.css", {{"Accept-Encoding", "gzip, deflate"}});
  const THTTPResponse plain = Ask("/webgui/css/mainpage.css", {{"Accept-Encoding", "gzip,deflate"}});
  EXPECT_EQ(zipped.ContentEncoding, "gzip");
  EXPECT_TRUE(plain.ContentEncoding.empty());
  EXPECT_EQ(Gunzip(std::string(zipped.ContentBytes())), plain.ContentBytes());
  EXPECT_EQ(plain.ContentType, "text/css");
}

TEST_F(HttpServer, ManagerFailureAnswersTheErrorDocument) {
  Start();
  const THTTPResponse r = Ask("/raise");
  EXPECT_EQ(r.ResponseNo, 500);
  EXPECT_EQ(r.ResponseText, "Unable to do action");
  EXPECT_EQ(r.ContentType, "text/xml");
  EXPECT_NE(r.ContentStream.find("<messagesData><type>Exception</type><mesg>broken manager</mesg><code>-1</code>"),
            std::string::npos)
      << r.ContentStream;
  EXPECT_NE(log_->lines.find("OVALISERR(6511)"), std::string::npos);

  const THTTPResponse file = Ask("/file");
  EXPECT_EQ(file.ResponseNo, 500);
  EXPECT_EQ(file.ContentStream.find("/srv/private"), std::string::npos) << file.ContentStream;
  EXPECT_NE(file.ContentStream.find("<mesg>Permission denied</mesg>"), std::string::npos) << file.ContentStream;
  EXPECT_EQ(log_->lines.find("/srv/private"), std::string::npos);
}

TEST_F(HttpServer, LanguageListMarksTheActiveDictionary) {
  Start();
  TDictList& list = DictList();
  list.Clear();  // leaves the built-in language first
  ASSERT_EQ(list.GetDictCount(), 1);
  for (const char* lang : {"Deutsch", "Русский"}) {
    auto d = std::make_unique<TDictionary>();
    d->LangName = lang;
    d->FileName = std::string(lang) + ".lng";
    d->KbdName = "00000409";
    list.Add(std::move(d));
  }
  list.SetActiveDictIndex(1, false);
  const std::string xml = Ask("/vq7api/v1/guilanguages.xml").ContentStream;
  list.Clear();
  std::size_t count = 0;
  for (std::size_t p = 0; (p = xml.find("<Language ", p)) != std::string::npos; ++p) ++count;
  EXPECT_EQ(count, 3u) << xml;
  const auto active = xml.find("isActiveDict=\"true\"");
  ASSERT_NE(active, std::string::npos);
  EXPECT_EQ(xml.find("isActiveDict", active + 1), std::string::npos);
  EXPECT_LT(xml.find("<Language "), active);
  EXPECT_LT(active, xml.find("Deutsch"));
  EXPECT_LT(xml.find("Deutsch"), xml.find("<Language ", active));
  EXPECT_NE(xml.find("FileName=\"Deutsch.lng\""), std::string::npos);
  EXPECT_NE(xml.find("LangName=\"Русский\""), std::string::npos);
}

TEST_F(HttpServer, OverTheNetworkWithCurl) {
  Start();
  int rc = 0;
  const std::string status = RunCommand("curl -s -o /dev/null -w '%{http_code}' " + Url("/vq7api/x"), &rc);
  EXPECT_EQ(status, "501");
  EXPECT_NE(RunCommand("curl -s " + Url("/x")).find("ManagerStation"), std::string::npos);
  EXPECT_NE(RunCommand("curl -s " + Url("/VQ7API/V1/SERVERSTATUS.XML")).find("<TessaryID>"), std::string::npos);
  const std::string headers =
      RunCommand("curl -s -D - -o /dev/null -H 'Accept-Encoding: gzip, deflate' " + Url("/webgui/INDEX.HTM"));
  EXPECT_NE(headers.find("Content-Encoding: gzip"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Content-Type: text/html"), std::string::npos) << headers;
  const std::string page =
      RunCommand("curl -s --compressed -H 'Accept-Encoding: gzip, deflate' " + Url("/webgui/index.htm"));
  EXPECT_NE(page.find("Uptime: 0 days, "), std::string::npos) << page;
  EXPECT_EQ(page.find("$vq7uptime"), std::string::npos);
  // The web GUI's header line is filled: no macro is left for the reader.
  EXPECT_EQ(page.find("$VQ7"), std::string::npos) << page;
  EXPECT_NE(page.find(kProgramVersion), std::string::npos) << page;
  // Keep-alive: two requests over one connection.
  const std::string two = RunCommand("curl -s -v " + Url("/x") + " " + Url("/metrics") + " 2>&1");
  EXPECT_NE(two.find("Re-using existing connection"), std::string::npos) << two;
}

TEST_F(HttpServer, MetricsPassPromtool) {
  Start();
  XMLMetrics();
  TMetricUtils::RegisterBuildInfo();
  RecordXMLRequest(R"(<R><CommandResult CMD="GetRefData"><VQ7Reference Name="Menu"/></CommandResult></R>)", 0.01);
  const std::string headers = RunCommand("curl -s -D - -o metrics.txt " + Url("/METRICS"));
  EXPECT_NE(headers.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos) << headers;
  int rc = 0;
  const std::string lint = RunCommand("promtool check metrics < metrics.txt 2>&1", &rc);
  std::istringstream lines(lint);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const bool suffixRule =
        line.find("counter metrics should have \"_total\" suffix") != std::string::npos ||
        line.find("non-histogram and non-summary metrics should not have \"_count\" suffix") != std::string::npos;
    EXPECT_TRUE(suffixRule) << line;
  }
  EXPECT_NE(lint.find("process_total_page_fault_count"), std::string::npos) << lint;
  std::ifstream saved("metrics.txt");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_EQ(text.str().rfind("# HELP process_heap_bytes", 0), 0u);
  EXPECT_NE(
      text.str().find("vq7_api_xml_time_bucket{method=\"GetRefData\",collection=\"menu\",status=\"\",le=\"0.010\"}"),
      std::string::npos);
}

TEST_F(HttpServer, ChromiumRendersTheIndexPage) {
  Start();
  fs::remove("webgui-index.png");
  const fs::path profile = keys_ / "chromium";
  const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
  RunCommand("timeout 90 chromium --headless" + sandbox + " --disable-gpu --user-data-dir=" + profile.string() +
             " --window-size=1024,600 --virtual-time-budget=3000 --screenshot=" +
             (fs::current_path() / "webgui-index.png").string() + " " + Url("/webgui/index.htm") + " 2>&1");
  ASSERT_TRUE(fs::exists("webgui-index.png"));
  std::ifstream png("webgui-index.png", std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_GT(fs::file_size("webgui-index.png"), 5000u);
}

TEST_F(HttpServer, TlsWithTheInstallationKey) {
  const int port = Start({}, true);
  ASSERT_GT(port, 0);
  const fs::path pem = keys_ / "httpKeys" / "default.pem";
  ASSERT_TRUE(fs::exists(pem));
  std::ifstream in(pem);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("-----BEGIN ENCRYPTED PRIVATE KEY-----"), std::string::npos);
  EXPECT_EQ(text.str().find("lupnirat"), std::string::npos);
  EXPECT_EQ((fs::status(pem).permissions() & (fs::perms::group_all | fs::perms::others_all)), fs::perms::none);
  const std::string https = "https://127.0.0.1:" + std::to_string(port);
  const std::string page = RunCommand("curl -s --cacert " + pem.string() + " " + https + "/webgui/index.htm");
  EXPECT_NE(page.find("<title>Status"), std::string::npos) << page;
  EXPECT_EQ(RunCommand("curl -s -o /dev/null -w '%{http_code}' --cacert " + pem.string() + " " + https + "/vq7api/x"),
            "501");
  int rc = 0;
  RunCommand("curl -s -o /dev/null --tls-max 1.1 --cacert " + pem.string() + " " + https + "/x", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(log_->lines.find("lupnirat"), std::string::npos);

  // The same key serves the next start; a wrong pass phrase gets a fresh key rather than failing.
  server_.reset();
  THTTPSettings other;
  other.KeyPassPhrase = "another phrase";
  EXPECT_GT(Start(other, true), 0);
  EXPECT_NE(
      RunCommand("curl -s --cacert " + pem.string() + " https://127.0.0.1:" + std::to_string(server_->GetPort()) + "/x")
          .find("ManagerStation"),
      std::string::npos);
}

// A client that asks to renegotiate (TLS 1.2; 1.3 has no renegotiation) is
// refused: it cannot make the server redo the costly handshake at will.
TEST_F(HttpServer, TlsRefusesARenegotiationTheClientAsksFor) {
  ASSERT_GT(Start({}, true), 0);
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  ASSERT_NE(context, nullptr);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  const int fd = Connect();
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  EXPECT_EQ(SSL_connect(ssl), 1);
  EXPECT_EQ(SSL_renegotiate(ssl), 1);
  EXPECT_NE(SSL_do_handshake(ssl), 1) << "the server renegotiated";
  SSL_free(ssl);
  ::close(fd);
  SSL_CTX_free(context);
}

// Stations of one installation starting together make one key, and each
// serves with the certificate the keys folder holds.
TEST_F(HttpServer, StationsStartingTogetherShareOneInstallationKey) {
  constexpr int kStations = 4;
  std::vector<std::unique_ptr<Tvq7HTTPServer>> stations(kStations);
  std::vector<std::thread> starts;
  for (auto& station : stations)
    starts.emplace_back([&] {
      THTTPSettings settings;
      settings.Threads = 1;
      station = std::make_unique<Tvq7HTTPServer>(settings, &managers_);
      station->SetBindAddress("127.0.0.1");
      station->SetKeysBaseFolder(keys_.string());
      station->SwitchServerMode(kHTTPActive);
    });
  for (auto& start : starts) start.join();
  const fs::path pem = keys_ / "httpKeys" / "default.pem";
  for (auto& station : stations) {
    ASSERT_TRUE(station->Active());
    int rc = -1;
    const std::string page =
        RunCommand("curl -s --cacert " + pem.string() + " https://127.0.0.1:" + std::to_string(station->GetPort()) +
                       "/vq7api/v1/serverstatus.xml",
                   &rc);
    EXPECT_EQ(rc, 0) << "the certificate in the folder is the one served";
    EXPECT_NE(page.find("<VQServerStatus"), std::string::npos) << page;
  }
  EXPECT_FALSE(fs::exists(keys_ / "httpKeys" / "default.pem.new"));
}

// A key and certificate of the installation's own in "mylocal.pem" win over
// the generated one: no default key is made while it is there.
TEST_F(HttpServer, TheLocalKeyFileWins) {
  ASSERT_GT(Start({}, true), 0);
  server_.reset();
  const fs::path folder = keys_ / "httpKeys";
  fs::rename(folder / "default.pem", folder / "mylocal.pem");
  const int port = Start({}, true);
  ASSERT_GT(port, 0);
  EXPECT_FALSE(fs::exists(folder / "default.pem"));
  int rc = -1;
  const std::string page = RunCommand(
      "curl -s --cacert " + (folder / "mylocal.pem").string() + " https://127.0.0.1:" + std::to_string(port) + "/x",
      &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(page.find("ManagerStation"), std::string::npos) << page;
}

TEST_F(HttpServer, TlsWithoutAKeysFolderStaysInactive) {
  server_ = std::make_unique<Tvq7HTTPServer>(THTTPSettings{}, &managers_);
  server_->SetBindAddress("127.0.0.1");
  server_->SwitchServerMode(kHTTPActive);
  EXPECT_FALSE(server_->Active());
  EXPECT_EQ(server_->GetPort(), 0);
  EXPECT_NE(log_->lines.find("HTTP server init fail: Unable to save SSL keys/cert data file"), std::string::npos);
}

TEST_F(HttpServer, BadRequestsAreRefusedAndTheServerKeepsServing) {
  THTTPSettings settings;
  settings.MaxBodySize = 1024;
  settings.RequestTimeout = 400;
  Start(settings);
  const struct {
    std::string request;
    const char* answer;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(16 * 1024, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
      {"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b'), "HTTP/1.1 413"},
      {"THIS IS NOT HTTP\r\n\r\n", "HTTP/1.1 400"},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: -4\r\n\r\n", "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Raw(c.request).substr(0, 12), c.answer) << c.request.substr(0, 40);
    EXPECT_TRUE(StillServes());
  }
  // A header, or a body after a whole header, that trickles in is cut when its deadline passes.
  const std::string slowHeader = "GET / HTTP/1.1\r\nHost: slow.example\r\nX-Slow: " + std::string(200, 's');
  const std::string slowBody = "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 900\r\n\r\n" + std::string(900, 'b');
  for (const std::string& bytes : {slowHeader, slowBody}) {
    const int fd = Connect();
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    std::size_t sent = 0;
    // The body's header goes at once; the rest a byte at a time.
    const std::size_t burst = bytes == slowBody ? bytes.find("\r\n\r\n") + 4 : 0;
    if (burst) sent = static_cast<std::size_t>(::send(fd, bytes.data(), burst, MSG_NOSIGNAL));
    for (; sent < bytes.size() && !cut; ++sent) {
      if (::send(fd, bytes.data() + sent, 1, MSG_NOSIGNAL) <= 0) cut = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      char probe;
      if (::recv(fd, &probe, 1, MSG_DONTWAIT) == 0) cut = true;
    }
    ::close(fd);
    EXPECT_TRUE(cut) << bytes.substr(0, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
  EXPECT_TRUE(StillServes());
}

// Requests on one kept-alive connection are answered in their order whether
// they come together in one segment, split inside a header or a body, or one by one.
// An answer larger than the socket takes at once reaches a client that
// starts reading late whole, and the connection then serves the next request.
TEST_F(HttpServer, ALargeAnswerReachesASlowReaderWhole) {
  Start();
  const std::string expected(Ask("/jquery/jquery-latest-v1.js").ContentBytes());
  ASSERT_GT(expected.size(), 64u * 1024);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(server_->GetPort()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string requests =
      "GET /jquery/jquery-latest-v1.js HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET /vq7api/x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
  // The answer has begun to arrive and nobody reads: the rest meets a full socket.
  ASSERT_TRUE(QueueReaches(fd, FIONREAD, [](int queued) { return queued > 0; })) << "no answer began to arrive";
  const std::string answers = ReadAll(fd, 3000);
  ::close(fd);
  const std::size_t body = answers.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(answers.substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(answers.compare(body + 4, expected.size(), expected), 0);
  EXPECT_EQ(answers.substr(body + 4 + expected.size(), 12), "HTTP/1.1 501");
}

TEST_F(HttpServer, KeptAliveRequestsAreAnsweredInOrderHoweverTheyArrive) {
  Start();
  const std::string first = "GET /vq7api/x HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string second = "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello";
  const std::string third = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  const std::string all = first + second + third;
  const std::size_t inSecondBody = first.size() + second.size() - 2;
  const struct {
    const char* name;
    std::vector<std::size_t> cuts;  // offsets where a new segment starts
  } cases[] = {
      {"all in one segment", {}},
      {"one by one", {first.size(), first.size() + second.size()}},
      {"inside the first request line", {5}},
      {"inside the second header and its body", {first.size() + 10, inSecondBody}},
      {"the next request behind a body", {inSecondBody, inSecondBody + 4}},
  };
  for (const auto& c : cases) {
    const int fd = Connect();
    std::size_t from = 0;
    for (std::size_t cut : c.cuts) {
      ::send(fd, all.data() + from, cut - from, MSG_NOSIGNAL);
      from = cut;
      // The segment has reached the server before the next one is sent.
      ASSERT_TRUE(QueueReaches(fd, SIOCOUTQ, [](int unacknowledged) { return unacknowledged == 0; }))
          << c.name << ": the segment ending at " << cut << " was not acknowledged";
    }
    ::send(fd, all.data() + from, all.size() - from, MSG_NOSIGNAL);
    const std::string answers = ReadAll(fd, 3000);
    ::close(fd);
    std::vector<std::string> statuses;
    for (std::size_t p = answers.find("HTTP/1.1 "); p != std::string::npos; p = answers.find("HTTP/1.1 ", p + 1))
      statuses.push_back(answers.substr(p + 9, 3));
    EXPECT_EQ(statuses, (std::vector<std::string>{"501", "200", "200"})) << c.name << "\n" << answers;
  }
}

// The head the server writes: a manager's own field replaces the server's
// of its name (the last of a name wins), but the length and the connection
// stay the server's and a field that would break a line is left out; HEAD
// gets the length without the body; HTTP/1.0 keeps a connection alive only
// when asked; a status HTTP cannot carry goes out as 500.
TEST_F(HttpServer, AnswerHeadsAreTheServersToFrame) {
  managers_.insert(managers_.begin(), std::make_shared<TFieldsManager>());
  Start();
  const std::string css(Ask("/webgui/css/mainpage.css").ContentBytes());
  const struct {
    const char* name;
    std::string request;
    std::vector<std::string> present, absent;
    std::string body;
  } cases[] = {
      {"a manager's fields",
       "GET /fields HTTP/1.1\r\nHost: a\r\n\r\n",
       {"HTTP/1.1 200 OK\r\n", "\r\nContent-Type: text/x-own\r\n", "\r\nX-Twice: second\r\n", "\r\nX-Kept: kept\r\n",
        "\r\nContent-Length: 6\r\n", "\r\nServer: ManagerStation\r\n"},
       {"text/plain", "first", "Set-Cookie", "X-Split", "Content-Length: 1", "Connection"},
       "fields"},
      {"HEAD",
       "HEAD /webgui/css/mainpage.css HTTP/1.1\r\nHost: a\r\n\r\n",
       {"HTTP/1.1 200 OK\r\n", "\r\nContent-Length: " + std::to_string(css.size()) + "\r\n",
        "\r\nContent-Type: text/css\r\n"},
       {},
       ""},
      {"HTTP/1.0", "GET /fields HTTP/1.0\r\n\r\n", {"HTTP/1.0 200 OK\r\n"}, {"Connection"}, "fields"},
      {"HTTP/1.0 kept alive",
       "GET /fields HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       {"HTTP/1.0 200 OK\r\n", "\r\nConnection: keep-alive\r\n"},
       {},
       "fields"},
      {"a status past three digits",
       "GET /status HTTP/1.1\r\nHost: a\r\n\r\n",
       {"HTTP/1.1 500 Internal Server Error\r\n", "\r\nContent-Length: 3\r\n"},
       {},
       "odd"},
  };
  for (const auto& c : cases) {
    const int fd = Connect();
    ::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL);
    const std::string answer = ReadAnswer(fd, c.request.rfind("HEAD", 0) == 0);
    ::close(fd);
    const std::size_t end = answer.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << c.name << ": " << answer;
    const std::string head = answer.substr(0, end + 2);
    for (const std::string& text : c.present) EXPECT_NE(head.find(text), std::string::npos) << c.name << ": " << head;
    for (const std::string& text : c.absent) EXPECT_EQ(head.find(text), std::string::npos) << c.name << ": " << head;
    EXPECT_EQ(answer.substr(end + 4), c.body) << c.name;
  }
}

// What a manager is given of a request: method, target, the decoded path,
// query and form fields, the fields in their order and the body, whether it
// came with a length or in chunks.
TEST_F(HttpServer, AManagerIsGivenTheRequestAsSent) {
  managers_.insert(managers_.begin(), std::make_shared<TEchoManager>());
  Start();
  const struct {
    const char* name;
    std::string request, seen;
  } cases[] = {
      {"a GET with a query", "GET /echo/a%20b?x=1&y=two+words&z HTTP/1.1\r\nHost: h\r\nX-One: 1\r\nX-One: 2\r\n\r\n",
       "GET\n/echo/a%20b?x=1&y=two+words&z\n/echo/a b\nx=1&y=two+words&z\nx=1;y=two words;z=;\nHost: h;X-One: 1;X-One: "
       "2;\n"},
      {"a form",
       "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
       "13\r\n\r\na=%41&b=c+d&e",
       "POST\n/echo\n/echo\n\na=A;b=c d;e=;\nHost: h;Content-Type: application/x-www-form-urlencoded;Content-Length: "
       "13;\na=%41&b=c+d&e"},
      {"a body in chunks",
       "PUT /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\n\r\n",
       "PUT\n/echo\n/echo\n\n\nHost: h;Transfer-Encoding: chunked;\nabcdefg"},
  };
  for (const auto& c : cases) {
    const int fd = Connect();
    ::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL);
    const std::string answer = ReadAnswer(fd);
    ::close(fd);
    const std::size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << c.name;
    EXPECT_EQ(answer.substr(body + 4), c.seen) << c.name;
  }
}

TEST_F(HttpServer, PathsOutsideTheResourcesShowNothingOfTheFileSystem) {
  Start();
  for (const char* path : {"/webgui/../../etc/passwd", "/webgui/%2e%2e/%2e%2e/etc/passwd",
                           "/webgui/..%2f..%2fetc%2fpasswd", "/webgui/%252e%252e/etc/passwd", "/../../../etc/passwd"}) {
    const std::string answer = Raw(std::string("GET ") + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.find("root:"), std::string::npos) << path;
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << path;
    EXPECT_NE(answer.find("ManagerStation"), std::string::npos) << path;
  }
  EXPECT_TRUE(StillServes());
}

// Connections that have been served keep their places: one past the limit
// gets 503.
TEST_F(HttpServer, ConnectionsPastTheLimitGet503) {
  const struct {
    const char* limit;
    int perPeer, total;
  } cases[] = {{"per peer", 2, 512}, {"in all", 128, 2}};
  for (const auto& c : cases) {
    THTTPSettings settings;
    settings.MaxConnectionsPerPeer = c.perPeer;
    settings.MaxConnections = c.total;
    Start(settings);
    const int a = Served();
    const int b = Served();
    EXPECT_EQ(Raw("GET /x HTTP/1.1\r\nHost: a\r\n\r\n").substr(0, 12), "HTTP/1.1 503") << c.limit;
    ::close(a);
    ::close(b);
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
      served = StillServes();
      if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served) << c.limit;
  }
}

// Silent sockets of the same local peer take every place (all clients
// of a loopback server are one address); a client still gets its answer
// within two seconds, and the oldest silent socket is the one that gave way.
TEST_F(HttpServer, SilentLocalSocketsHoldingEveryPlaceLockNoClientOut) {
  const struct {
    const char* limit;
    int perPeer, total, silent;
  } cases[] = {{"per peer", 128, 512, 130}, {"in all", 512, 40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    THTTPSettings settings;
    settings.MaxConnectionsPerPeer = c.perPeer;
    settings.MaxConnections = c.total;
    Start(settings);
    std::vector<int> silent;
    for (int i = 0; i < c.silent; ++i) silent.push_back(Connect());
    EXPECT_EQ(Raw("GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 2000).substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(ReadAll(silent.front(), 3000), "") << "the oldest silent socket was closed without an answer";
    char probe;
    EXPECT_EQ(::recv(silent.front(), &probe, 1, MSG_DONTWAIT), 0) << "the oldest silent socket is closed";
    for (int fd : silent) ::close(fd);
    server_.reset();
  }
}

// The kernel's socket table names each end in its own notation, and a
// connection shows twice (once from each end): the owner is the one whose
// local end is the client.
TEST(HttpLocalPeer, TheOwnerOfTheClientsEndIsFound) {
  auto v4 = [](const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return SocketTableEndpoint(reinterpret_cast<const sockaddr&>(a));
  };
  auto v6 = [](const char* ip, int port) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, ip, &a.sin6_addr);
    return SocketTableEndpoint(reinterpret_cast<const sockaddr&>(a));
  };
  EXPECT_EQ(v4("127.0.0.1", 8080), "0100007F:1F90");
  EXPECT_EQ(v6("::ffff:127.0.0.1", 8080), "0100007F:1F90") << "a mapped address is looked up as IPv4";
  EXPECT_EQ(v6("::1", 443), "00000000000000000000000001000000:01BB");
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 10 1\n"
      "   1: 0100007F:1F90 0100007F:A4EA 01 00000000:00000000 00:00000000 00000000     0        0 11 1\n"
      "   2: 0100007F:A4EA 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 12 1\n"
      "   3: 0200007F:A4EB 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 13 1\n"
      "   4: 00000000000000000000000001000000:C350 00000000000000000000000001000000:01BB 01 00000000:00000000 "
      "00:00000000 00000000  1002        0 14 1\n"
      "   5: garbled\n";
  const struct {
    const char* name;
    std::string local, remote;
    long owner;
  } cases[] = {
      {"the client's end", "0100007F:A4EA", "0100007F:1F90", 1000},
      {"in lower case", "0100007f:a4ea", "0100007f:1f90", 1000},
      {"the server's end is the server's user", "0100007F:1F90", "0100007F:A4EA", 0},
      {"another loopback address", "0200007F:A4EB", "0100007F:1F90", 1001},
      {"IPv6", v6("::1", 50000), v6("::1", 443), 1002},
      {"no such connection", "0100007F:A4EC", "0100007F:1F90", -1},
      {"the listening socket is no connection", "0100007F:1F90", "00000000:0001", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSocketOwner(table, c.local, c.remote), c.owner) << c.name;
}

// Run as another local user: the thread's own credentials change (the
// system call, not the library's, which would change every thread's), and
// the sockets it opens belong to that user.
template <class F>
void AsUser(uid_t uid, F&& f) {
  std::thread([&] {
    ASSERT_EQ(::syscall(SYS_setresuid, uid, uid, 0), 0);
    f();
    ASSERT_EQ(::syscall(SYS_setresuid, 0, 0, 0), 0);
  }).join();
}

// On loopback every client has one address: the share per peer counts the
// connections of each local user, so a user whose kept-alive connections
// fill a share locks out only itself.
TEST_F(HttpServer, EachLocalUserHasItsOwnShare) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as a second local user needs root";
  THTTPSettings settings;
  settings.MaxConnectionsPerPeer = 4;
  Start(settings);
  constexpr uid_t kOther = 65534;
  std::vector<int> held;
  AsUser(kOther, [&] {
    for (int i = 0; i < settings.MaxConnectionsPerPeer; ++i) held.push_back(Served());
  });
  const struct {
    const char* who;
    uid_t uid;
    const char* answer;
  } cases[] = {{"another user", ::geteuid(), "HTTP/1.1 200"}, {"the same user", kOther, "HTTP/1.1 503"}};
  for (const auto& c : cases) {
    std::string answer;
    AsUser(c.uid, [&] { answer = Raw("GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 2000); });
    EXPECT_EQ(answer.substr(0, 12), c.answer) << c.who;
  }
  for (int fd : held) ::close(fd);
}

// A real loopback connection is counted by the user it belongs to.
TEST(HttpLocalPeer, ALoopbackConnectionCountsAsItsUser) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t size = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const int served = ::accept(listener, nullptr, nullptr);
  EXPECT_EQ(ConnectionShareKey(served, "127.0.0.1"), "user " + std::to_string(::geteuid()));
  EXPECT_EQ(ConnectionShareKey(-1, "127.0.0.1"), "127.0.0.1") << "no socket: the address";
  // One asker for many connections, their ends given or asked of the socket.
  const int second = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(second, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  sockaddr_in remote{};
  socklen_t remoteSize = sizeof remote;
  const int servedSecond = ::accept(listener, reinterpret_cast<sockaddr*>(&remote), &remoteSize);
  TConnectionShareKeys keys;
  const std::string user = "user " + std::to_string(::geteuid());
  EXPECT_EQ(keys.Of(served, "127.0.0.1"), user);
  EXPECT_EQ(keys.Of(servedSecond, "127.0.0.1", reinterpret_cast<const sockaddr*>(&a),
                    reinterpret_cast<const sockaddr*>(&remote)),
            user);
  EXPECT_EQ(keys.Of(served, "127.0.0.1"), user) << "asked again over the same socket";
  for (int fd : {servedSecond, second, served, client, listener}) ::close(fd);
}

std::int64_t ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// Large bodies sent at once from several connections leave nothing behind
// once their requests are over: the server's resident memory comes back
// near where it was, the bodies' share handed back to the system.
TEST_F(HttpServer, LargeBodiesLeaveNoMemoryBehind) {
  Start();
  EXPECT_TRUE(StillServes());
  const std::int64_t before = ResidentKb();
  const std::string body((16u << 20) - 1, 'b');
  constexpr int kClients = 8, kRounds = 2;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string head = "POST /page.htm HTTP/1.1\r\nHost: a\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n";
        // Sent without a copy: the clients' own memory stays out of the count.
        const int fd = Connect();
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
        if (ReadAll(fd, 10000).rfind("HTTP/1.1 200", 0) == 0) ++answered;
        ::close(fd);
      }
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(answered.load(), kClients * kRounds);
  // A request's body is freed before its answer goes out.
  const std::int64_t left = ResidentKb() - before - static_cast<std::int64_t>(body.capacity() / 1024);
  EXPECT_LT(left, 24 * 1024) << "KiB left resident after " << kClients * kRounds << " bodies of 16 MiB";
}

// Form bodies come apart into fields (a copy each, from the allocator of
// the thread that served them): 64 clients posting 16 MiB forms at once
// leave the server's resident memory near where it was once they are done.
TEST_F(HttpServer, LargeFormBodiesLeaveNoMemoryBehind) {
  THTTPSettings settings;
  // Four bodies fit in flight at once: the last ones wait their turn longer
  // than a request usually may on a loaded machine.
  settings.RequestTimeout = 120000;
  Start(settings);
  EXPECT_TRUE(StillServes());
  const std::int64_t before = ResidentKb();
  std::string body = "field=";
  body.resize((16u << 20) - 1, 'f');
  constexpr int kClients = 64;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&] {
      const std::string head =
          "POST /page.htm HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n";
      const int fd = Connect();
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
      ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
      if (ReadAll(fd, 120000).rfind("HTTP/1.1 200", 0) == 0) ++answered;
      ::close(fd);
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(answered.load(), kClients);
  const std::int64_t left = ResidentKb() - before - static_cast<std::int64_t>(body.capacity() / 1024);
  EXPECT_LT(left, 24 * 1024) << "KiB left resident after " << kClients << " form bodies of 16 MiB";
}

// The bodies read or handled at once stay within their bound, all
// connections together: a request whose body does not fit waits, unread,
// until one is done with, then is served; one that waits past its time-out
// is answered 503. Nothing is refused while there is room.
TEST_F(HttpServer, BodiesInFlightStayWithinTheirBound) {
  auto holding = std::make_shared<THoldingManager>();
  managers_.insert(managers_.begin(), holding);
  THTTPSettings settings;
  settings.MaxBodiesInFlight = 2u << 20;
  settings.Threads = 16;  // a held request holds its thread: the others run on threads of their own
  Start(settings);
  EXPECT_TRUE(StillServes());
  const std::string body(1u << 20, 'b');
  const std::string head =
      "POST /hold HTTP/1.1\r\nHost: a\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n";
  std::vector<std::string> answers(5);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < answers.size(); ++i)
    clients.emplace_back([&, i] { answers[i] = Raw(head + body, 15000); });
  ASSERT_TRUE(holding->Holds(2));
  // The others wait unread; a small request passes them by.
  EXPECT_TRUE(StillServes());
  EXPECT_EQ(holding->Most(), 2);
  holding->Open();
  for (auto& t : clients) t.join();
  for (const std::string& answer : answers) {
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 40);
    EXPECT_NE(answer.find("\r\n\r\n1048576"), std::string::npos);
  }
  EXPECT_EQ(holding->Most(), 2);
}

TEST_F(HttpServer, ABodyThatWaitsPastItsTimeOutIsRefused) {
  auto holding = std::make_shared<THoldingManager>();
  managers_.insert(managers_.begin(), holding);
  THTTPSettings settings;
  settings.MaxBodiesInFlight = 1u << 20;
  settings.RequestTimeout = 300;
  settings.Threads = 8;
  Start(settings);
  EXPECT_TRUE(StillServes());
  const std::string request = "POST /hold HTTP/1.1\r\nHost: a\r\nConnection: close\r\nContent-Length: 1048576\r\n\r\n" +
                              std::string(1u << 20, 'b');
  std::string first;
  std::thread client([&] { first = Raw(request, 15000); });
  ASSERT_TRUE(holding->Holds(1));
  // The second sends only its head: its body is not read while it waits.
  EXPECT_EQ(Raw(request.substr(0, request.find("\r\n\r\n") + 4), 5000).rfind("HTTP/1.1 503", 0), 0u);
  holding->Open();
  client.join();
  EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(holding->Most(), 1);
}

// A manager that holds its thread holds up no new connection: they are
// accepted on a thread of their own and given to threads no manager holds.
TEST_F(HttpServer, AManagerHoldingItsThreadHoldsUpNoNewConnection) {
  auto holding = std::make_shared<THoldingManager>();
  managers_.insert(managers_.begin(), holding);
  THTTPSettings settings;
  settings.Threads = 2;
  Start(settings);
  std::string held;
  std::thread client([&] { held = Raw("GET /hold HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 15000); });
  ASSERT_TRUE(holding->Holds(1));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(StillServes()) << "new connection " << i << " while a manager holds its thread";
  holding->Open();
  client.join();
  EXPECT_EQ(held.rfind("HTTP/1.1 200", 0), 0u) << held;
}

// A program the station starts (curl, a browser) inherits neither the
// listening socket, which would keep the port open after the server stops,
// nor a connection being served.
TEST_F(HttpServer, StartedProgramsInheritNoneOfTheServersSockets) {
  const std::set<int> before = vq::test::OpenSocketFds();
  Start();
  const int client = Served();  // answered, so accepted and set up on the server's side
  std::size_t opened = 0;
  const std::set<int> inheritable = vq::test::InheritableSocketsSince(before, {client}, opened);
  EXPECT_GE(opened, 2u) << "the listening socket and the served connection";
  EXPECT_TRUE(inheritable.empty()) << "not closed on exec: " << vq::test::FdList(inheritable);
  ::close(client);
}

// A kept-alive connection waits for its next request for the keep-alive
// time-out (lowered here), then the server closes it; requests that keep
// coming within it hold the connection open for longer than one time-out.
TEST_F(HttpServer, AnIdleKeptAliveConnectionIsClosedAfterItsTimeOut) {
  THTTPSettings settings;
  settings.KeepAliveTimeout = 300;
  Start(settings);
  const int fd = Connect();
  const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
  timeval tv{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[65536];
  for (int i = 0; i < 6; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(150));  // 750 ms in all, within each time-out
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 12) << "answer " << i;
    EXPECT_EQ(std::string(buf, 12), "HTTP/1.1 200");
  }
  const auto idleFrom = std::chrono::steady_clock::now();
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) {
  }
  EXPECT_EQ(n, 0) << "closed by the server, not by the test's read time-out";
  EXPECT_LT(std::chrono::steady_clock::now() - idleFrom, std::chrono::seconds(2));
  ::close(fd);
}

TEST_F(HttpServer, AnApiRefusalCarriesItsChallengeAndNoSecret) {
  Start();
  const std::string credentials = "c2VjcmV0dXNlcjpoaWRkZW5QYXNzd29yZA==";  // secretuser:hiddenPassword
  const std::string answer =
      Raw("GET /vq7api/v1/locked.xml HTTP/1.1\r\nHost: a\r\nConnection: close\r\nAuthorization: Basic " + credentials +
          "\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 401");
  EXPECT_NE(answer.find("WWW-Authenticate: Basic realm=\"apiv1\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("<type>EAPIv1</type>"), std::string::npos);
  EXPECT_NE(answer.find("<code>7</code>"), std::string::npos);
  EXPECT_EQ(answer.find("hiddenPassword"), std::string::npos);
  EXPECT_EQ(answer.find(credentials), std::string::npos);
  EXPECT_EQ(log_->lines.find("hiddenPassword"), std::string::npos);
  EXPECT_EQ(log_->lines.find(credentials), std::string::npos);
  EXPECT_TRUE(StillServes());
}

// A connection handed over by the network kernel, scripted.
class TScriptedConnection : public TNetExtConnection {
 public:
  TScriptedConnection(std::string peer, std::string input, std::shared_ptr<std::string> output,
                      std::shared_ptr<std::atomic<int>> reads)
      : peer_(std::move(peer)), input_(std::move(input)), output_(std::move(output)), reads_(std::move(reads)) {}
  std::size_t Read(void* data, std::size_t size, int) override {
    ++*reads_;
    const std::size_t n = std::min(size, input_.size());
    std::memcpy(data, input_.data(), n);
    input_.erase(0, n);
    return n;
  }
  void Write(const void* data, std::size_t size) override { output_->append(static_cast<const char*>(data), size); }
  bool Tls() const override { return false; }
  std::string PeerAddress() const override { return peer_; }

 private:
  std::string peer_, input_;
  std::shared_ptr<std::string> output_;
  std::shared_ptr<std::atomic<int>> reads_;
};

TEST_F(HttpServer, HandedOverConnectionsOnlyFromLoopback) {
  Start();
  const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  const struct {
    const char* peer;
    bool served;
  } cases[] = {
      {"127.0.0.1", true}, {"::1", true}, {"::ffff:127.0.0.1", true}, {"10.1.2.3", false}, {"192.168.0.9", false}};
  for (const auto& c : cases) {
    auto output = std::make_shared<std::string>();
    auto reads = std::make_shared<std::atomic<int>>(0);
    server_->ServeExternal(std::make_unique<TScriptedConnection>(c.peer, request, output, reads));
    server_->SwitchServerMode(0);  // waits for the handed-over connections to end
    server_->SwitchServerMode(kHTTPActive | kHTTPPlain);
    EXPECT_EQ(output->rfind("HTTP/1.1 200", 0) == 0, c.served) << c.peer;
    if (!c.served) {
      EXPECT_EQ(reads->load(), 0) << c.peer;
    }
  }
  EXPECT_NE(log_->lines.find("non-loopback"), std::string::npos);
  EXPECT_TRUE(StillServes());
}

// A handed-over connection whose peer is gone by the time the answer goes out.
class TBrokenWriteConnection : public TScriptedConnection {
 public:
  using TScriptedConnection::TScriptedConnection;
  void Write(const void*, std::size_t) override { throw Exception("connection reset by peer"); }
};

// Connections that end on an error leave a line naming the peer and the step;
// a client that asks and closes in good order leaves none.
TEST_F(HttpServer, FailingConnectionsAreLogged) {
  const auto logged = [this](const std::string& text) {
    // The server notes a failure on its own threads: wait for the line, bounded.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard g(log_->lock);
        if (log_->lines.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  const auto failures = [this] {
    std::lock_guard g(log_->lock);
    return log_->lines.find("HTTP connection with") != std::string::npos;
  };

  Start();
  EXPECT_TRUE(StillServes());
  EXPECT_FALSE(failures()) << log_->lines;

  // The peer closes in the middle of a request's header.
  Raw("GET /x HTTP/1.1\r\nHost: a\r\nX-Half: ", 200);
  EXPECT_TRUE(logged("HTTP connection with 127.0.0.1 failed in reading a request")) << log_->lines;

  // The kernel hands over a connection that cannot take the answer.
  auto output = std::make_shared<std::string>();
  auto reads = std::make_shared<std::atomic<int>>(0);
  server_->ServeExternal(std::make_unique<TBrokenWriteConnection>(
      "127.0.0.1", "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", output, reads));
  server_->SwitchServerMode(0);  // waits for the handed-over connections to end
  EXPECT_TRUE(logged("HTTP connection with 127.0.0.1 failed in writing an answer")) << log_->lines;

  // Plain text sent to the TLS port ends the handshake.
  server_.reset();
  ASSERT_GT(Start({}, true), 0);
  Raw("GET /x HTTP/1.1\r\nHost: a\r\n\r\n", 1000);
  EXPECT_TRUE(logged("HTTP connection with 127.0.0.1 failed in the TLS handshake")) << log_->lines;
}

// A station's kernel whose port hands HTTP over to the manager's server.
class TStationPort {
 public:
  explicit TStationPort(const std::string& name) : kernel_(Settings(name)) {
    kernel_.Start();
    SetNetKernel(&kernel_);
    HTTPPort = StartManagerHTTPServer("", "", "127.0.0.1", 0, kHTTPActive | kHTTPPlain);
  }
  ~TStationPort() {
    tvq7HTTPInitializer::StopServer();
    SetNetKernel(nullptr);
    kernel_.Stop();
  }
  std::uint16_t Port() const { return kernel_.Port(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()); }
  int HTTPPort = 0;

 private:
  static TNetSettings Settings(const std::string& name) {
    TNetSettings settings;
    settings.StationName = name;
    settings.Credential = "installation-secret";
    return settings;
  }
  TNetKernel kernel_;
};

TEST(HttpStart, TheStationPortHandsOverHttpToTheServer) {
  TStationPort station("MANHTTP");
  EXPECT_GT(station.HTTPPort, 0);
  const std::string kernelUrl = station.Url();
  EXPECT_NE(RunCommand("curl -s --max-time 10 " + kernelUrl + "/x").find("ManagerStation"), std::string::npos);
  EXPECT_NE(RunCommand("curl -s --max-time 10 " + kernelUrl + "/vq7api/v1/serverstatus.xml")
                .find("<TessaryID>MANHTTP</TessaryID>"),
            std::string::npos);
  tvq7HTTPInitializer::StopServer();
  // Without a server the kernel keeps foreign protocols out.
  EXPECT_EQ(RunCommand("curl -s --max-time 10 " + kernelUrl + "/x").find("ManagerStation"), std::string::npos);
}

// Connections the station port hands over are each served on their own:
// slow request heads sent there first hold up no later client.
TEST(HttpStart, SlowHeadsOnTheStationPortHoldUpNoOtherClient) {
  TStationPort station("MANHTTPSLOW");
  ASSERT_GT(station.HTTPPort, 0);
  std::vector<int> slow;
  const std::string head = "GET /x HTTP/1.1\r\nHost: a\r\n";
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(station.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  EXPECT_NE(RunCommand("curl -s --max-time 2 " + station.Url() + "/x").find("ManagerStation"), std::string::npos);
  for (int fd : slow) ::close(fd);
}

TEST(HttpStart, SameParametersTwiceGiveTheSamePortAndATakenPortFallsBack) {
  const fs::path keys = fs::temp_directory_path() / ("vq_httpstart_" + std::to_string(getpid()));
  // A port taken by someone else.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t len = sizeof a;
  getsockname(taken, reinterpret_cast<sockaddr*>(&a), &len);
  const int takenPort = ntohs(a.sin_port);

  const int port =
      StartManagerHTTPServer("ignored", keys.string(), "127.0.0.1", takenPort, kHTTPActive | kHTTPPortFallback);
  EXPECT_GT(port, 0);
  EXPECT_NE(port, takenPort);
  EXPECT_EQ(StartManagerHTTPServer("ignored", keys.string(), "127.0.0.1", takenPort, kHTTPActive | kHTTPPortFallback),
            port);
  EXPECT_NE(RunCommand("curl -s --cacert " + (keys / "httpKeys" / "default.pem").string() +
                       " https://127.0.0.1:" + std::to_string(port) + "/webgui/index.htm")
                .find("<title>Status"),
            std::string::npos);
  // Without the fallback the taken port is a failure.
  EXPECT_EQ(InitHTTPServer("x", keys.string(), "127.0.0.1", takenPort, kHTTPActive | kHTTPPlain), -1);
  tvq7HTTPInitializer::StopServer();
  ::close(taken);
  fs::remove_all(keys);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

THTTPResponse AskRoot(THTTPHttpRoot& root, const std::string& document, bool* answered = nullptr) {
  THTTPRequest request;
  request.Document = document;
  THTTPResponse response;
  const bool ok = root.HandleRequest(request, response);
  if (answered) *answered = ok;
  return response;
}

TEST(HttpRoot, ResourcesIgnoreCaseAndAreReadOnce) {
  THTTPHttpRoot root;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { AskRoot(root, i % 2 ? "/webgui/index.htm" : "/WEBGUI/INDEX.HTM"); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(root.ResourceReads(), 1);
  const THTTPResponse lower = AskRoot(root, "/webgui/index.htm");
  EXPECT_EQ(lower.ContentBytes(), AskRoot(root, "/WebGui/Index.Htm").ContentBytes());
  EXPECT_EQ(lower.ContentType, "text/html");
  EXPECT_EQ(root.ResourceReads(), 1);
  bool answered = true;
  AskRoot(root, "/webgui/", &answered);
  EXPECT_FALSE(answered);
  const struct {
    const char* path;
    const char* type;
  } cases[] = {{"/webgui/css/mainpage.css", "text/css"},
               {"/webgui/img/logo.gif", "image/gif"},
               {"/webgui/img/bg-center-column.jpg", "image/jpeg"},
               {"/favicon.ico", "image/x-icon"},
               {"/jquery/jquery-latest-v2.js", "application/javascript"}};
  for (const auto& c : cases) {
    const THTTPResponse r = AskRoot(root, c.path, &answered);
    EXPECT_TRUE(answered) << c.path;
    EXPECT_EQ(r.ContentType, c.type) << c.path;
    EXPECT_FALSE(r.ContentBytes().empty()) << c.path;
  }
  // Both script names serve the one packaged release.
  EXPECT_EQ(AskRoot(root, "/jquery/jquery-latest-v1.js").ContentBytes(),
            AskRoot(root, "/jquery/jquery-latest-v2.js").ContentBytes());
}

// Every answer with a file of the root shares its one copy, and the
// compressed form is made once; a page, whose macros are filled per answer,
// is left for the server to compress after them.
TEST(HttpRoot, FilesAreSharedAndCompressedOnce) {
  THTTPHttpRoot root;
  auto ask = [&root](const char* path, bool gzip) {
    THTTPRequest request;
    request.Document = path;
    if (gzip) request.Headers = {{"Accept-Encoding", "gzip, deflate"}};
    THTTPResponse response;
    EXPECT_TRUE(root.HandleRequest(request, response)) << path;
    return response;
  };
  for (const char* path : {"/webgui/css/mainpage.css", "/jquery/jquery-latest-v1.js", "/webgui/img/logo.gif"}) {
    const THTTPResponse plain = ask(path, false);
    const THTTPResponse zipped = ask(path, true);
    EXPECT_TRUE(plain.ContentEncoding.empty()) << path;
    EXPECT_EQ(zipped.ContentEncoding, "gzip") << path;
    EXPECT_EQ(Gunzip(std::string(zipped.ContentBytes())), plain.ContentBytes()) << path;
    ASSERT_TRUE(plain.SharedContent && zipped.SharedContent) << path;
    EXPECT_EQ(ask(path, false).SharedContent, plain.SharedContent) << path << ": one copy";
    EXPECT_EQ(ask(path, true).SharedContent, zipped.SharedContent) << path << ": compressed once";
  }
  const THTTPResponse page = ask("/webgui/index.htm", true);
  EXPECT_TRUE(page.ContentEncoding.empty());
  EXPECT_EQ(page.ContentType, "text/html");
}

// Each root owns its implementation, so none is copied or assigned: a copy
// would free the other's cache.
TEST(HttpRoot, EachRootOwnsItsCacheAndIsNeitherCopiedNorAssigned) {
  static_assert(!std::is_copy_constructible_v<THTTPHttpRoot>);
  static_assert(!std::is_copy_assignable_v<THTTPHttpRoot>);
  auto first = std::make_unique<THTTPHttpRoot>();
  THTTPHttpRoot second;
  AskRoot(*first, "/webgui/index.htm");
  EXPECT_EQ(first->ResourceReads(), 1);
  EXPECT_EQ(second.ResourceReads(), 0);
  first.reset();
  EXPECT_FALSE(AskRoot(second, "/webgui/index.htm").ContentBytes().empty()) << "the other root outlives the first";
  EXPECT_EQ(second.ResourceReads(), 1);
}

TEST(HttpRoot, TheTestFileListIsReadOnlyWhenEnabled) {
  const fs::path dir = fs::temp_directory_path() / ("vq_httproot_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  std::ofstream(dir / "listed.txt") << "listed content";
  std::ofstream(dir / "httpTestFileList.txt") << "/Listed/File.txt=" << (dir / "listed.txt").string() << "\r\n"
                                              << "/missing.txt=" << (dir / "nothing-here.txt").string() << "\n";
  THTTPHttpRoot off;
  THTTPHttpRoot on(true);
  bool answered = true;
  AskRoot(off, "/listed/file.txt", &answered);
  EXPECT_FALSE(answered);
  const THTTPResponse r = AskRoot(on, "/listed/file.txt", &answered);
  EXPECT_TRUE(answered);
  EXPECT_EQ(r.ContentStream, "listed content");
  EXPECT_EQ(r.ContentType, "text/plain");
  try {
    AskRoot(on, "/missing.txt");
    ADD_FAILURE() << "a listed file that cannot be opened raises";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).find(dir.string()), std::string::npos) << e.what();
  }
  std::ofstream(dir / "httpTestFileList.txt", std::ios::trunc) << "/other=x\n";
  AskRoot(on, "/listed/file.txt", &answered);
  EXPECT_FALSE(answered);
  fs::current_path(cwd);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vq
