// The HTTP server's parsing, dispatch, answers and TLS, and the web root.

#include <pugixml.hpp>

#include "core/text/utf8.h"
#include "rtl/scopeguard.h"
#include "server_fixture.h"

namespace vq {
namespace {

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

// An API error's message goes out as UTF-8: a message in the system's 8-bit
// code page is converted from it, a UTF-8 one unchanged.
TEST(ApiErrors, AMessageInTheSystemCodePageIsSentAsUtf8) {
  const int was = SystemCodePage();
  SetSystemCodePage(1251);
  ScopeExit restore([was] { SetSystemCodePage(was); });
  const struct {
    const char* message;
    const char* sent;
  } cases[] = {{"\xCD\xE5\xF2 \xEF\xF0\xE0\xE2", "\xD0\x9D\xD0\xB5\xD1\x82 \xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2"},
               {"\xD0\x9D\xD0\xB5\xD1\x82", "\xD0\x9D\xD0\xB5\xD1\x82"},
               {"plain", "plain"}};
  for (const auto& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(APIv1ErrorXML(EAPIv1(c.message, 403, 9)).c_str()));
    EXPECT_STREQ(doc.child("messagesData").child("mesg").text().get(), c.sent) << c.message;
  }
}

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
