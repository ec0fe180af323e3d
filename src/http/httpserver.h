// The manager station's embedded HTTP(S) server: threads of their own accept
// connections (one at a time answering a new connection's first request
// itself), a pool of threads serves what has to wait (a connection stays on
// one once there), every request is offered to the ordered content managers,
// and the server adds what they share: Basic parsing, the error answer, the
// status page, the HTML macros, gzip and the limits checked before any work.
// Boost and OpenSSL stay inside the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq {

class TNetExtConnection;

// Blocks of a body large enough to matter are mapped from the system and
// unmapped when freed: a freed body would otherwise stay resident in the
// allocator's arena of whichever thread served it, and the bodies of many
// connections add up to hundreds of MiB.
void* AllocateBodyBlock(std::size_t bytes);
void FreeBodyBlock(void* block, std::size_t bytes);

template <class T>
struct TBodyAllocator {
  using value_type = T;
  TBodyAllocator() = default;
  template <class U>
  TBodyAllocator(const TBodyAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateBodyBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreeBodyBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TBodyAllocator<U>&) const {
    return true;
  }
};

using THTTPBody = std::basic_string<char, std::char_traits<char>, TBodyAllocator<char>>;

// One request as the content managers see it.
struct THTTPRequest {
  std::string Command;   // "GET", "POST", ...
  std::string URI;       // the target as received
  std::string Document;  // the path, percent-decoded
  std::string QueryString;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::vector<std::pair<std::string, std::string>> Params;  // query and form fields, decoded
  THTTPBody Body;
  bool AuthExists = false;  // a Basic header was parsed
  std::string AuthUsername;
  std::string AuthPassword;
  std::string PeerAddress;
  // The value of a header (name ignoring case); empty when absent.
  std::string Header(std::string_view name) const;
};

// The answer a content manager fills in.
struct THTTPResponse {
  int ResponseNo = 200;
  std::string ResponseText;  // the reason phrase; empty: the standard one
  std::string ContentType;
  std::string CharSet;
  std::string ContentText;  // used when there is no content stream
  bool HasContentStream = false;
  std::string ContentStream;  // bytes, unless SharedContent holds them
  // Bytes that many answers share (the web root's files): sent as they are,
  // never copied per request. When set, they are the content stream.
  std::shared_ptr<const std::string> SharedContent;
  std::string ContentEncoding;
  std::string AuthRealm;  // a 401 with a realm carries its Basic challenge
  std::vector<std::pair<std::string, std::string>> CustomHeaders;
  bool CloseConnection = false;
  // The answer goes out this much later (a refused credential guess), without
  // holding up the server's other connections.
  int DelayMs = 0;

  void SetContentStream(std::string bytes) {
    ContentStream = std::move(bytes);
    SharedContent.reset();
    HasContentStream = true;
  }
  void SetSharedContent(std::shared_ptr<const std::string> bytes) {
    ContentStream.clear();
    SharedContent = std::move(bytes);
    HasContentStream = true;
  }
  // The content stream's bytes, wherever they are held.
  std::string_view ContentBytes() const { return SharedContent ? std::string_view(*SharedContent) : ContentStream; }
};

// Answers a request or passes (false).
class IHTTPContentManager {
 public:
  virtual ~IHTTPContentManager() = default;
  virtual bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) = 0;
};

using THTTPContentManagers = std::vector<std::shared_ptr<IHTTPContentManager>>;

// The process's ordered content managers. Filled before a server starts, read without a lock.
THTTPContentManagers& HTTPContentManagers();
void RegisterHTTPContentManager(std::shared_ptr<IHTTPContentManager> manager);
// The station's managers in their order: web root, /metrics, the API v1 endpoints.
// Does nothing when the registry is already filled.
void RegisterStationContentManagers();

// Settings of the server; the defaults serve the station.
struct THTTPSettings {
  // Enciphers the installation's generated key; never logged.
  std::string KeyPassPhrase = "lupnirat";
  int KeepAliveTimeout = 15000;  // ms an idle keep-alive connection waits for its next request
  int RequestTimeout = 10000;    // ms in which a started header, and then its body, must arrive
  std::size_t MaxHeaderSize = 8192;
  std::size_t MaxBodySize = 16u << 20;
  // Bytes of request bodies read or handled at once, all connections
  // together (a chunked body counts as MaxBodySize): a request whose body
  // does not fit is answered 503 before its body is read.
  std::size_t MaxBodiesInFlight = 64u << 20;
  int MaxConnections = 512;
  int MaxConnectionsPerPeer = 128;
  int Threads = 0;  // 0: one per core the process may run on, at least 4
  // Serves the files listed in "httpTestFileList.txt": any URL to any local file, so off by default.
  bool UseTestFileList = false;
};

// Mode flags of SwitchServerMode and the start calls.
inline constexpr std::uint8_t kHTTPActive = 1;
inline constexpr std::uint8_t kHTTPPortFallback = 2;
inline constexpr std::uint8_t kHTTPPlain = 4;

// The server. Safe for concurrent requests; configuration calls come from one thread.
class Tvq7HTTPServer {
 public:
  // managers: the registry to offer requests to (the process's when null).
  explicit Tvq7HTTPServer(THTTPSettings settings = {}, THTTPContentManagers* managers = nullptr);
  ~Tvq7HTTPServer();
  Tvq7HTTPServer(const Tvq7HTTPServer&) = delete;
  Tvq7HTTPServer& operator=(const Tvq7HTTPServer&) = delete;

  void SetServerName(std::string name);
  void SetBanner(std::string banner);
  void SetKeysBaseFolder(std::string folder);
  void SetBindAddress(std::string address);
  void SetBindPort(int port);
  const std::string& BindAddress() const;
  int BindPort() const;

  // The port listened on while active, else 0.
  int GetPort() const;
  bool Active() const;
  // Whether the active server speaks TLS (https) on its port.
  bool UsesTLS() const;
  // Switches listening on (bit 0) or off; TLS unless bit 2; on a bind failure
  // with bits 0 and 1 retries with a port the system chooses (up to 3 times).
  // A TLS key that cannot be made or read leaves the server inactive (logged,
  // not raised); other failures are logged and raised.
  void SwitchServerMode(std::uint8_t flags, int attempt = 0);

  // Serves a connection handed over by the network kernel on a pool thread.
  // Only loopback peers are served; others are closed and logged.
  void ServeExternal(std::unique_ptr<TNetExtConnection> connection);

  // Runs one request through the managers and the common handling, as the
  // connections do (tests, the benchmark).
  void HandleRequest(THTTPRequest& request, THTTPResponse& response);

  // The status page's uptime text "N days, hh:nn:ss".
  std::string UptimeText() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The settings new servers get; the shell sets them before starting.
THTTPSettings& HTTPSettings();

// The process's server, configured and started through class-level calls.
class tvq7HTTPInitializer {
 public:
  // False with the current port when a server exists with these four values;
  // otherwise stores them (creating the server) and answers true.
  static bool ConfigureServer(const std::string& name, const std::string& keysBaseFolder,
                              const std::string& bindAddress, int port, std::uint8_t flags, int& boundPort);
  // Switches the server on (off first when it was running): the port, or -1 on failure.
  static int StartServer(bool wasRunning);
  // Frees the server and clears the content-manager registry.
  static void StopServer();
  static void SetServerBanner(const std::string& text);
};

int InitHTTPServer(const std::string& name, const std::string& keysBaseFolder, const std::string& bindAddress, int port,
                   std::uint8_t flags);
// The station's start: name "ManagerStation" whatever name says; registers the
// station's managers first.
int StartManagerHTTPServer(const std::string& name, const std::string& keysBaseFolder, const std::string& bindAddress,
                           int port, std::uint8_t flags);
// The process's server, null before the first start.
Tvq7HTTPServer* HTTPServer();

// The network kernel's hand-over: served by the process's server when it is active.
void HTTPConnectHandler(std::unique_ptr<TNetExtConnection> connection);

// The port to start on: the switch httpport= (with - or /, name ignoring case)
// when it is a number other than 0, else iniPort.
int HTTPPortFromArguments(const std::vector<std::string>& args, int iniPort);

// Basic credentials from an Authorization value: false unless the scheme is Basic.
bool ParseBasicAuthentication(std::string_view authorization, std::string& user, std::string& password);
// True when an item of the Accept-Encoding value split at ", " is "gzip" (ignoring case).
bool AcceptsGzip(std::string_view acceptEncoding);
// The gzip form of data (zlib, memory level 9).
std::string GzipCompress(std::string_view data);

}  // namespace vq
