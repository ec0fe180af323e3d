// The HTTP server's connections: bad and kept-alive requests, the limits per
// peer and in all, request bodies and their memory, time-outs, handed-over
// connections and the station port.

#include "server_fixture.h"

namespace vq {
namespace {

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

// Requests on one kept-alive connection are answered in their order whether
// they come together in one segment, split inside a header or a body, or one by one.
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
// the thread that served them): 16 clients posting 16 MiB forms at once
// leave the server's resident memory near where it was once they are done.
// Sixteen serve each pool thread several bodies, enough for a field to land in
// a thread's arena once the first freed one raised the allocator's threshold
// (with the threshold left to move, 16 left 49-82 MiB resident on 1 to 6 cores).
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
  constexpr int kClients = 16;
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
// accepted on threads of their own and answered there or given to threads
// no manager holds.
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

// Answers /late after a delay, as a refused credential guess is.
class TDelayedManager : public IHTTPContentManager {
 public:
  explicit TDelayedManager(int delayMs) : delayMs_(delayMs) {}
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document != "/late") return false;
    response.ContentType = "text/plain";
    response.SetContentStream("late");
    response.DelayMs = delayMs_;
    return true;
  }

 private:
  int delayMs_;
};

// A delayed answer comes no sooner than its delay, on a new connection as on
// a kept-alive one, and holds up no other client meanwhile, even with one
// pool thread.
TEST_F(HttpServer, ADelayedAnswerHoldsUpNoOtherConnection) {
  const int delayMs = 2000;
  managers_.insert(managers_.begin(), std::make_shared<TDelayedManager>(delayMs));
  THTTPSettings settings;
  settings.Threads = 1;
  Start(settings);
  for (const bool keptAlive : {false, true}) {
    const int fd = keptAlive ? Served() : Connect();
    const std::string request =
        std::string("GET /late HTTP/1.1\r\nHost: a\r\n") + (keptAlive ? "" : "Connection: close\r\n") + "\r\n";
    std::atomic<bool> arrived{false};
    std::string answer;
    const auto sentAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration took{};
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::thread client([&] {
      answer = ReadAnswer(fd);
      took = std::chrono::steady_clock::now() - sentAt;
      arrived = true;
    });
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(StillServes()) << "keptAlive " << keptAlive << ", client " << i;
    EXPECT_FALSE(arrived) << "keptAlive " << keptAlive << ": the others were served only after the delay";
    client.join();
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 4), "late");
    EXPECT_GE(took, std::chrono::milliseconds(delayMs)) << "keptAlive " << keptAlive;
  }
}

// A new connection's request is answered whether it comes with the
// connection or some time after it, whole or in parts.
TEST_F(HttpServer, ANewConnectionsRequestIsAnsweredHoweverLateItComes) {
  Start();
  const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  const struct {
    int beforeMs;   // from the connection to the first bytes
    int betweenMs;  // from the first half of the request to the second
  } cases[] = {{0, 0}, {20, 0}, {300, 0}, {0, 50}, {300, 300}};
  for (const auto& c : cases) {
    const int fd = Connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.beforeMs));
    const std::size_t half = c.betweenMs > 0 ? request.size() / 2 : request.size();
    ::send(fd, request.data(), half, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.betweenMs));
    ::send(fd, request.data() + half, request.size() - half, MSG_NOSIGNAL);
    const std::string answer = ReadAll(fd, 3000);
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << c.beforeMs << "/" << c.betweenMs << ": " << answer;
  }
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
