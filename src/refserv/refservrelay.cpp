#include "refserv/refservrelay.h"

#include <crypt.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/netkernel.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "rtl/scopeguard.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

constexpr const char* kRelayedPrefix = "/vq7api/v1/dbsync/";
constexpr const char* kBackupPrefix = "/vq7api/v1/dbsapi/";
constexpr const char* kBackupDocument = "makebackup.xml?tranid=";
// A request head larger than this is no station's.
constexpr std::size_t kMaxRequestHead = 16 * 1024;
constexpr int kRequestHeadTimeoutMs = 30000;
// A relayed connection quiet for this long in both directions is closed
// (a station's client reads with a 30 s time-out and then reconnects).
constexpr int kRelayIdleTimeoutMs = 120000;
constexpr int kUpstreamTimeoutS = 30;
constexpr int kMaxRelayedConnections = 64;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// One served connection: the sockets Stop shuts down to wake its thread.
struct TRelaySlot {
  int Client = -1, Upstream = -1;  // guarded by the relay's mutex
  bool Done = false;               // guarded by the relay's mutex
  bool HeadRead = false;           // guarded by the relay's mutex: its request head came whole
  bool Evicted = false;            // guarded by the relay's mutex: gave its place to a newer one
  std::thread Thread;
};

// The request line and one header of a request head.
struct TRequestHead {
  std::string Method, Target, Authorization;
};

bool ParseRequestHead(const std::string& head, TRequestHead& out) {
  const std::size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos || !StartsWith(line.substr(sp2 + 1), "HTTP/")) return false;
  out.Method = line.substr(0, sp1);
  out.Target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  for (std::size_t at = lineEnd; at != std::string::npos && at + 2 < head.size();) {
    const std::size_t next = head.find("\r\n", at + 2);
    const std::string header = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos && SameIgnoringCase(header.substr(0, colon), "authorization")) {
      std::string value = header.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      out.Authorization = value;
    }
    at = next;
  }
  return true;
}

// Splits "Basic <base64 of user:password>"; false for another scheme.
bool BasicCredentials(const std::string& authorization, std::string& user, std::string& password) {
  if (authorization.size() < 6 || !SameIgnoringCase(std::string_view(authorization).substr(0, 6), "basic "))
    return false;
  std::string decoded;
  try {
    decoded = DecodeJournalBase64(std::string_view(authorization).substr(6));
  } catch (const std::exception&) {
    return false;
  }
  const std::size_t colon = decoded.find(':');
  if (colon == std::string::npos) return false;
  user = decoded.substr(0, colon);
  password = decoded.substr(colon + 1);
  return true;
}

// "alias" and N of "<alias>/makebackup.xml?tranid=N"; false when it is not one.
bool ParseBackupRequest(const std::string& rest, std::string& alias, std::int64_t& transaction) {
  const std::size_t slash = rest.find('/');
  if (slash == 0 || slash == std::string::npos || !StartsWith(rest.substr(slash + 1), kBackupDocument)) return false;
  alias = rest.substr(0, slash);
  const std::string digits = rest.substr(slash + 1 + std::strlen(kBackupDocument));
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  transaction = std::stoll(digits);
  return true;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Internal Server Error";
  }
}

void Answer(TNetExtConnection& client, int status, const std::string& body,
            const std::string& contentType = "text/plain", const std::string& extraHeaders = "") {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
                     "\r\nContent-Type: " + contentType +
                     "; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                     "Connection: close\r\n\r\n";
  head += body;
  client.Write(head.data(), head.size());
}

// A TCP connection to "host:port" with send and receive time-outs; -1 when
// it cannot be made.
int ConnectUpstream(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  std::string host = address.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), address.substr(colon + 1).c_str(), &hints, &found) != 0) return -1;
  ScopeExit freeFound([found] { ::freeaddrinfo(found); });
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{kUpstreamTimeoutS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string FirstLineOf(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

}  // namespace

bool PasswordFileAccepts(const std::string& file, const std::string& user, const std::string& password) {
  if (user.empty()) return false;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, user) != 0 || colon != user.size()) continue;
    const std::string hash = line.substr(colon + 1);
    // A hash crypt() cannot read ("*" or "!" locks an entry) never matches.
    if (hash.size() < 2 || hash[0] == '*' || hash[0] == '!') return false;
    auto data = std::make_unique<crypt_data>();
    const char* computed = ::crypt_r(password.c_str(), hash.c_str(), data.get());
    return computed != nullptr && computed[0] != '*' && SameSecret(computed, hash);
  }
  return false;
}

struct TRefServRelay::Impl {
  std::string Folder;
  TBackupRequest Backup;
  std::function<bool()> TlsRequired;
  mutable std::mutex Mu;
  std::list<TRelaySlot> Slots;  // guarded by Mu
  bool Stopping = false;        // guarded by Mu
  int Running = 0;              // guarded by Mu

  // Joins the threads that have finished.
  void Reap(std::unique_lock<std::mutex>& lock) {
    std::list<TRelaySlot> done;
    for (auto it = Slots.begin(); it != Slots.end();) {
      auto here = it++;
      if (here->Done) done.splice(done.end(), Slots, here);
    }
    lock.unlock();
    for (TRelaySlot& s : done)
      if (s.Thread.joinable()) s.Thread.join();
    lock.lock();
  }

  bool Stopped() const {
    std::lock_guard lk(Mu);
    return Stopping;
  }

  void Run(TNetExtConnection& client, TRelaySlot& slot);
  bool ReadHead(TNetExtConnection& client, std::string& received);
  void AnswerBackup(TNetExtConnection& client, const TRequestHead& head);
  void Relay(TNetExtConnection& client, TRelaySlot& slot, const std::string& received);
};

bool TRefServRelay::Impl::ReadHead(TNetExtConnection& client, std::string& received) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestHeadTimeoutMs);
  char buffer[4096];
  while (received.find("\r\n\r\n") == std::string::npos) {
    if (received.size() > kMaxRequestHead || Stopped()) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    const std::size_t n = client.Read(buffer, sizeof buffer, static_cast<int>(left));
    if (n == 0) return false;
    received.append(buffer, n);
  }
  return true;
}

void TRefServRelay::Impl::AnswerBackup(TNetExtConnection& client, const TRequestHead& head) {
  std::string user, password;
  if (!BasicCredentials(head.Authorization, user, password) ||
      !PasswordFileAccepts(Folder + "/htpasswd", user, password))
    return Answer(client, 401, "Unauthorized\n", "text/plain", "WWW-Authenticate: Basic realm=\"vq7dbsync\"\r\n");
  std::string alias;
  std::int64_t transaction = 0;
  if (head.Method != "GET" || !ParseBackupRequest(head.Target.substr(std::strlen(kBackupPrefix)), alias, transaction))
    return Answer(client, 400, "Not a backup request\n");
  TRelayBackupAnswer answer;
  try {
    answer = Backup ? Backup(alias, transaction) : TRelayBackupAnswer{404, -1, "No published databases"};
  } catch (const std::exception& e) {
    answer = {500, -1, e.what()};
  }
  if (answer.Status != 200) return Answer(client, answer.Status, answer.Message + "\n");
  Answer(client, 200,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<makebackup alias=\"" + XmlText(alias) + "\" tranid=\"" +
             std::to_string(transaction) + "\" backup=\"" + std::to_string(answer.Backup) + "\"/>\n",
         "application/xml");
}

void TRefServRelay::Impl::Relay(TNetExtConnection& client, TRelaySlot& slot, const std::string& received) {
  const std::string address = FirstLineOf(Folder + "/address");
  const int upstream = address.empty() ? -1 : ConnectUpstream(address);
  if (upstream < 0) return Answer(client, 502, "The DB-sync WebDAV server is not running\n");
  {
    std::lock_guard lk(Mu);
    slot.Upstream = upstream;
  }
  ScopeExit closeUpstream([&] {
    std::lock_guard lk(Mu);
    slot.Upstream = -1;
    ::close(upstream);
  });
  if (!SendAll(upstream, received.data(), received.size())) return;
  std::vector<char> buffer(64 * 1024);
  while (!Stopped()) {
    pollfd fds[2] = {{client.Handle(), POLLIN, 0}, {upstream, POLLIN, 0}};
    bool fromClient = client.Buffered();
    if (!fromClient) {
      int rc;
      do rc = ::poll(fds, 2, kRelayIdleTimeoutMs);
      while (rc < 0 && errno == EINTR);
      if (rc <= 0) return;
      fromClient = fds[0].revents != 0;
    }
    if (fromClient) {
      const std::size_t n = client.Read(buffer.data(), buffer.size(), 0);
      if (n == 0 || !SendAll(upstream, buffer.data(), n)) return;
    }
    if (fds[1].revents != 0) {
      ssize_t n;
      do n = ::recv(upstream, buffer.data(), buffer.size(), 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return;
      client.Write(buffer.data(), static_cast<std::size_t>(n));
    }
  }
}

void TRefServRelay::Impl::Run(TNetExtConnection& client, TRelaySlot& slot) {
  std::string received;
  if (!ReadHead(client, received)) return;
  {
    std::lock_guard lk(Mu);
    if (slot.Evicted) return;
    slot.HeadRead = true;
  }
  TRequestHead head;
  if (!ParseRequestHead(received, head)) return Answer(client, 400, "Bad request\n");
  if (!client.Tls() && TlsRequired && TlsRequired()) return Answer(client, 403, "This port serves HTTPS only\n");
  if (StartsWith(head.Target, kRelayedPrefix)) return Relay(client, slot, received);
  if (StartsWith(head.Target, kBackupPrefix)) return AnswerBackup(client, head);
  Answer(client, 404, "Not found\n");
}

TRefServRelay::TRefServRelay(std::string webdavFolder, TBackupRequest backup, std::function<bool()> tlsRequired)
    : d_(std::make_shared<Impl>()) {
  d_->Folder = std::move(webdavFolder);
  d_->Backup = std::move(backup);
  d_->TlsRequired = std::move(tlsRequired);
}

TRefServRelay::~TRefServRelay() { Stop(); }

void TRefServRelay::Serve(std::unique_ptr<TNetExtConnection> connection) {
  std::unique_lock lk(d_->Mu);
  d_->Reap(lk);
  if (!d_->Stopping && d_->Running >= kMaxRelayedConnections) {
    // Places run out: the oldest connection whose head has not come whole
    // (no credential seen yet) gives way, so slow heads lock no station out.
    for (TRelaySlot& s : d_->Slots)
      if (!s.Done && !s.Evicted && !s.HeadRead && s.Client >= 0) {
        s.Evicted = true;
        ::shutdown(s.Client, SHUT_RDWR);
        --d_->Running;
        break;
      }
  }
  if (d_->Stopping || d_->Running >= kMaxRelayedConnections) {
    lk.unlock();
    try {
      Answer(*connection, 503, "Busy\n");
    } catch (const std::exception&) {
    }
    return;
  }
  TRelaySlot& slot = d_->Slots.emplace_back();
  slot.Client = connection->Handle();
  ++d_->Running;
  std::shared_ptr<Impl> d = d_;
  auto job = [d, &slot, client = std::move(connection)]() mutable {
    try {
      d->Run(*client, slot);
    } catch (const std::exception&) {
      // A peer that went away ends its relay.
    }
    std::lock_guard g(d->Mu);
    slot.Client = -1;
    client.reset();
    slot.Done = true;
    if (!slot.Evicted) --d->Running;
  };
  try {
    slot.Thread = std::thread(std::move(job));
  } catch (const std::system_error&) {
    // No thread: the job and its connection go, and so does the slot.
    d_->Slots.pop_back();
    --d_->Running;
  }
}

void TRefServRelay::Stop() {
  std::list<TRelaySlot> slots;
  {
    std::lock_guard lk(d_->Mu);
    d_->Stopping = true;
    // Shut down, not closed: the threads own the descriptors and close them.
    for (TRelaySlot& s : d_->Slots) {
      if (s.Client >= 0) ::shutdown(s.Client, SHUT_RDWR);
      if (s.Upstream >= 0) ::shutdown(s.Upstream, SHUT_RDWR);
    }
    slots.splice(slots.end(), d_->Slots);
  }
  for (TRelaySlot& s : slots)
    if (s.Thread.joinable()) s.Thread.join();
}

int TRefServRelay::Active() const {
  std::lock_guard lk(d_->Mu);
  return d_->Running;
}

}  // namespace vq
