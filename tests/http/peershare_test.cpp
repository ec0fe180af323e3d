// The per-peer share of a loopback server: every local client counts as
// its user, whichever loopback address it comes from, also when only some
// of the user's connections had their user looked up (the look-up is made
// only once the loopback connections reach the limit).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "http/httpserver.h"

namespace vq {
namespace {

class TAnswerAll : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest&, THTTPResponse& response) override {
    response.ContentType = "text/plain";
    response.SetContentStream("ok");
    return true;
  }
};

// A connection to the server's port from the loopback address source.
int ConnectFrom(const char* source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << source;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << source;
  timeval wait{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return fd;
}

// The status line of the answer to a kept-alive request over fd.
std::string StatusOf(int fd) {
  const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[512];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  return n >= 12 ? std::string(buffer, 12) : std::string("no answer");
}

TEST(HttpPeerShare, LoopbackAddressesOfOneUserShareItsPlaces) {
  // Bound to one address the server knows each connection's local end; bound
  // to all it asks the socket.
  for (const char* bind : {"127.0.0.1", "0.0.0.0"}) {
    SCOPED_TRACE(bind);
    THTTPContentManagers managers{std::make_shared<TAnswerAll>()};
    THTTPSettings settings;
    settings.Threads = 2;
    settings.MaxConnectionsPerPeer = 2;
    Tvq7HTTPServer server(settings, &managers);
    server.SetBindAddress(bind);
    server.SwitchServerMode(kHTTPActive | kHTTPPlain);
    const int port = server.GetPort();
    ASSERT_NE(port, 0);

    const int first = ConnectFrom("127.0.0.1", port);
    const int second = ConnectFrom("127.0.0.2", port);
    EXPECT_EQ(StatusOf(first), "HTTP/1.1 200");
    EXPECT_EQ(StatusOf(second), "HTTP/1.1 200");
    const int third = ConnectFrom("127.0.0.3", port);
    EXPECT_EQ(StatusOf(third), "HTTP/1.1 503") << "a third address of the same user is past its share";
    ::close(third);
    ::close(first);

    // One place given back: a newcomer (not looked up, below the limit)
    // takes it, and counts once the next one makes the server look.
    std::vector<int> later;
    const struct {
      const char* source;
      const char* status;
    } cases[] = {{"127.0.0.4", "HTTP/1.1 200"}, {"127.0.0.5", "HTTP/1.1 503"}};
    for (const auto& c : cases) {
      // The closed connections' places are given back when the server sees
      // them close: a refusal is tried again only while a place is awaited.
      std::string status;
      for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ConnectFrom(c.source, port);
        status = StatusOf(fd);
        later.push_back(fd);
        if (status == c.status || status == "HTTP/1.1 200") break;
        ::close(later.back());
        later.pop_back();
        ::usleep(20000);
      }
      EXPECT_EQ(status, c.status) << c.source;
    }
    for (int fd : later) ::close(fd);
    ::close(second);
  }
}

}  // namespace
}  // namespace vq
