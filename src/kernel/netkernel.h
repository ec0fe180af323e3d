// The network kernel: remote calls and events between named stations over our
// framed protocol on TCP (TLS when certificate files are configured). Every
// connection starts with a hello that authenticates the station; the remote-call
// binding of the core library and the event manager sit on top of this class.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/netframe.h"
#include "rtl/sysutils.h"

namespace vq {

// Error codes of the kernel's own failures.
inline constexpr int kNetErrRemoteFailed = 217;     // the remote function raised
inline constexpr int kNetErrUnknownStation = 218;   // no address configured for the name
inline constexpr int kNetErrConnection = 219;       // could not connect, or the connection was lost
inline constexpr int kNetErrTimeout = 220;          // no answer within the call's time-out
inline constexpr int kNetErrRefused = 221;          // the peer refused the hello
inline constexpr int kNetErrUnknownFunction = 222;  // the server has no such function
inline constexpr int kNetErrBusy = 223;             // the caller has too many calls or bytes in flight
inline constexpr int kNetErrCallFailed = 232;       // wraps every failed remote call

// Event numbers of the kernel's own events, delivered to listeners of this
// station's own name.
inline constexpr std::int32_t kNetEventStopped = 2;    // this station's kernel is stopping
inline constexpr std::int32_t kNetEventLost = 4;       // name at block offset 82
inline constexpr std::int32_t kNetEventDropped = 5;    // subscription handle at block offset 44
inline constexpr std::int32_t kNetEventConnected = 7;  // server name at block offset 52
// Size of the header that precedes an event's own data in an event block.
inline constexpr std::size_t kNetEventHeaderSize = 44;

// A failure of the network kernel; Code is one of the codes above.
class ENetError : public Exception {
 public:
  ENetError(int code, std::string message) : Exception(std::move(message)), Code(code) {}
  const char* ClassName() const noexcept override { return "ENetError"; }
  int Code;
};

// What a remote function's failure carries home: its code, its message as
// formatted remotely, its code stack (innermost first, at most ten) and the
// stored arguments in net object stream form.
struct TNetErrorInfo {
  std::int32_t Code = 0;
  std::string Message;
  std::vector<std::int32_t> Stack;
  TNetBytes Args;
};

// Raised by Call when the remote function failed; a handler raises it to
// send a failure with its stack and arguments.
class ENetRemoteError : public ENetError {
 public:
  ENetRemoteError(std::string server, TNetErrorInfo info);
  const char* ClassName() const noexcept override { return "ENetRemoteError"; }
  std::string Server;
  TNetErrorInfo Info;
};

// The settings of one station. Names are compared without regard to ASCII case.
struct TNetSettings {
  std::string StationName;  // this station's network name (at most 31 characters)
  std::string Credential;   // the secret this station proves in its hello
  // The credential expected from a station that connects; an empty answer
  // refuses it. Unset: every station of the installation shares Credential.
  std::function<std::string(const std::string& station)> PeerCredential;
  bool Listen = true;
  std::string ListenAddress = "127.0.0.1";
  std::uint16_t ListenPort = 0;                // 0 picks a free port (see Port())
  std::map<std::string, std::string> Servers;  // station name -> "host:port"
  std::string CertFile, KeyFile;               // both set: TLS for every connection
  std::string CAFile;                          // certificates that peers' certificates must chain to
  std::string KeyPassphrase;                   // for an enciphered key file; never logged
  std::uint32_t MaxFrameSize = 64u << 20;
  int HandshakeTimeout = 10000;  // milliseconds for connect, TLS and hello
  int FrameTimeout = 30000;      // a started frame must complete within this
  int ReconnectDelay = 1000;     // first retry after a lost outgoing connection; 0 = none
  int ReconnectMaxDelay = 60000;
  // Limits that keep one peer from starving the others.
  int MaxCallsInFlight = 32;                  // per connection; more are refused with kNetErrBusy
  std::size_t MaxBytesInFlight = 256u << 20;  // argument bytes of a connection's unanswered calls
  // Bytes queued for the stations of one logged-in user (a station without a
  // user on its own) that they have not read: past it, the connection that
  // queues more is closed, so many stations of one user cannot add up.
  std::size_t MaxUnreadPerUser = 256u << 20;
  // Event bytes queued for one station that it has not read: a station that
  // far behind is closed, and on reconnecting catches up by polling the
  // server's events (or reloads what they no longer cover) instead of the
  // server holding its backlog. An event for many stations is one block, so
  // the slowest station's backlog is what the events hold.
  std::size_t MaxUnreadEvents = 16u << 20;
  int MaxConnections = 1000;      // open connections, all kinds
  int MaxPendingHandshakes = 64;  // accepted connections not yet authenticated
  int MaxPendingPerAddress = 16;  // of those, from one address
  int SilentHelloTimeout = 3000;  // ms for a peer that has sent nothing at all
  int AuthFailureDelay = 200;     // ms; doubles with each further wrong credential from an address
};

// A new event block: 44-byte header (total size, sender name, event number,
// subscription handle) followed by data.
TNetBytes NetEventBlock(const std::string& sender, std::int32_t eventNo, std::int32_t handle, const std::uint8_t* data,
                        std::size_t size);

// A connection on the station's port that speaks another protocol (after TLS
// when the station uses it), handed over with the bytes already read.
// Destroying it closes it. One thread at a time; a task gives up the baton
// while it blocks in Read or Write.
class TNetExtConnection {
 public:
  virtual ~TNetExtConnection() = default;
  // Up to size bytes into data (first those read before the hand-over),
  // waiting at most timeoutMs (-1: no limit); 0 at the end of the stream.
  // Raises ENetError (kNetErrTimeout when nothing came in time).
  virtual std::size_t Read(void* data, std::size_t size, int timeoutMs) = 0;
  // Writes all of data; raises ENetError.
  virtual void Write(const void* data, std::size_t size) = 0;
  virtual bool Tls() const = 0;
  virtual std::string PeerAddress() const = 0;
  // The socket, for waiting on it beside others; -1 when there is none.
  // Bytes already taken in (Buffered) show no readiness on it.
  virtual int Handle() const { return -1; }
  virtual bool Buffered() const { return false; }
};

// Accepted connections that have not authenticated yet, and of those the
// ones whose peer has sent something.
struct TNetHandshakeCounts {
  int Pending = 0;
  int Heard = 0;
};

// An incoming call as the call screen sees it, before it runs.
struct TNetScreenedCall {
  const std::string& Caller;  // the authenticated station
  std::uint64_t Connection;   // the connection's serial (see CurrentRPCConnection)
  const std::string& Function;
  const TNetBytes& Args;
};

// Incoming calls since the kernel was made: refused by the call screen, and handed to a
// task to run (each of those waits for the baton).
struct TNetCallCounts {
  std::uint64_t Screened = 0;
  std::uint64_t Queued = 0;
};

class TNetKernel {
 public:
  // Runs a remote function: answers its results or raises (ENetRemoteError to
  // send a failure with stack and arguments; any other exception sends its message).
  using TCallHandler = std::function<TNetBytes(const std::string& function, const TNetBytes& args)>;
  // Runs an incoming call's job somewhere; the default runs it in a pooled
  // worker task holding the baton (RunInPoolTask).
  using TCallRunner = std::function<void(std::function<void()> job)>;
  // Receives an event block; runs on the kernel's network thread and must not block.
  using TEventSink = std::function<void(std::int32_t eventNo, TNetBytes block)>;
  // Looks at a call on the network thread before it takes a task: answers the
  // failure to send back for a call that would be refused anyway, nothing to
  // let it run. Quick, and never waits for the baton: a flood of such calls
  // then keeps no station's good call waiting for a task.
  using TCallScreen = std::function<std::optional<TNetErrorInfo>(const TNetScreenedCall& call)>;
  // Takes over a connection whose first bytes are not the kernel's preface;
  // runs off the network thread (through the call runner).
  using TExtConnectCallback = std::function<void(std::unique_ptr<TNetExtConnection> connection)>;

  explicit TNetKernel(TNetSettings settings);
  ~TNetKernel();
  TNetKernel(const TNetKernel&) = delete;
  TNetKernel& operator=(const TNetKernel&) = delete;

  // Binds the listening port and starts the network thread; raises ENetError
  // when the port cannot be bound or the TLS files cannot be loaded.
  void Start();
  // Delivers the stopped event to own listeners, says goodbye to every peer and
  // closes all connections; pending calls fail. Safe to call twice.
  void Stop();
  bool Running() const;

  const std::string& StationName() const;
  // The port actually listened on (0 before Start or without listening).
  std::uint16_t Port() const;
  // Adds or changes the address of a station.
  void SetServerAddress(const std::string& station, const std::string& hostPort);
  // The "host:port" a station is reached at; empty when unknown.
  std::string ServerAddress(const std::string& station) const;
  // Whether this station's connections run over TLS.
  bool UsesTls() const;
  // The certificates a peer's certificate must chain to (the CA file, else
  // the station's own certificate); empty without TLS.
  std::string TrustedCAFile() const;

  void SetCallHandler(TCallHandler handler);
  void SetCallRunner(TCallRunner runner);
  void SetExtConnectCallback(TExtConnectCallback callback);
  // Replaces the call screen (none: every call runs).
  void SetCallScreen(TCallScreen screen);
  TNetCallCounts CallCounts() const;
  // Functions whose handler is quick and needs no baton (no kernel waits, no
  // state the tasks share): they run on the network thread itself, which
  // saves the hand-over to a task per call. Names ignore ASCII case.
  void SetQuickFunctions(const std::vector<std::string>& functions);

  // Calls function on server and waits at most timeoutMs (negative: no limit).
  // Raises ENetRemoteError for a remote failure and ENetError for the rest.
  TNetBytes Call(const std::string& server, const std::string& function, const TNetBytes& args, int timeoutMs);
  // Sends the call without waiting for or receiving an answer; failures are dropped.
  void CallNoWait(const std::string& server, const std::string& function, const TNetBytes& args);
  // The authenticated station whose call the current thread is serving, empty when none.
  static std::string CurrentRPCFromServer();
  // The connection that call came on: unique in the process, so a session
  // bound to it ends with it; 0 when none (a local call).
  static std::uint64_t CurrentRPCConnection();
  // Whether the authenticated connection of that serial is still open: what
  // was bound to a connection ends with it, even when its station's name
  // came back on a new one.
  bool ConnectionOpen(std::uint64_t serial) const;
  TNetHandshakeCounts HandshakeCounts() const;

  // Subscribes sink to event eventNo of server (this station's own name for
  // kernel events and events fired at it). tellServer asks the server to send
  // it; otherwise the server registers this station itself (RegisterServerEvent).
  // Answers a handle above 0; raises ENetError when the server cannot be reached.
  std::int32_t Listen(std::int32_t eventNo, const std::string& server, TEventSink sink, bool tellServer = true);
  // Ends a subscription; false when the handle is unknown.
  bool StopListen(std::int32_t handle);
  // Server side: sends events numbered eventNo to station from now on.
  void RegisterServerEvent(std::int32_t eventNo, const std::string& station);
  // Sends an event to the stations registered for eventNo (only those named in
  // stations when it is not empty). Does not wait.
  void SendEvent(std::int32_t eventNo, const TNetBytes& data, const std::vector<std::string>& stations = {});
  // Fires an event at server, whose listeners of its own name receive it.
  void FireEvent(const std::string& server, std::int32_t eventNo, const TNetBytes& data);
  std::vector<std::string> EventClientNames(std::int32_t eventNo) const;

  // Connects to server now (it is also done on demand); raises ENetError.
  // Answers at once for a station already connected, whatever the network
  // thread is doing.
  void Connect(const std::string& server, int timeoutMs = -1);
  bool IsConnected(const std::string& station) const;
  // Drops the connection to station without reconnecting.
  void Disconnect(const std::string& station);
  // The peer's dotted address, empty when not connected.
  std::string PeerAddress(const std::string& station) const;

  // Security: the user logged in at a station (set by the server's login) and
  // whether it holds a right. Without a checker, an authenticated station holds every right.
  void SetStationUserId(const std::string& station, std::int32_t userId);
  std::int32_t StationUserId(const std::string& station) const;
  void SetSecurityCheck(std::function<bool(std::int32_t userId, std::int32_t right)> check);
  bool CheckSecurity(std::int32_t right, const std::string& station) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> d_;
};

}  // namespace vq
