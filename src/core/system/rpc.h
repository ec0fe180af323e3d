// Remote calls and server functions over the process's network kernel: calls
// by server and function name with array-of-const arguments and results (from
// kernel tasks and plain OS threads alike), remote failures raised again here
// with the remote code, the program's server functions run as worker tasks,
// and event subscriptions delivered as task signals.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "core/system/rpcresults.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "rtl/forward.h"
#include "rtl/inifiles.h"
#include "rtl/varrec.h"

namespace vq {

// Network events reach a subscribed task as this signal kind: its payload is
// the event block (take it with TakeEventBlock), Param2 the event number.
inline constexpr std::int32_t kNetEventSignalKind = 16389;
// The codes that wrap a failed remote call.
inline constexpr std::int32_t kRPCRemoteFailedCode = kNetErrRemoteFailed;  // 217
inline constexpr std::int32_t kRPCCallFailedCode = kNetErrCallFailed;      // 232

// -- the process's station ---------------------------------------------------

// The station's settings from an ini file: section [Network] with the keys
// StationName, Credential, ListenAddress, ListenPort, Listen, CertFile,
// KeyFile, CAFile, KeyPassphrase, MaxFrameSize, HandshakeTimeout, FrameTimeout,
// ReconnectDelay, ReconnectMaxDelay; section [NetServers] with name=host:port.
// Without a credential no station is accepted and no connection succeeds.
TNetSettings ReadNetSettings(const TCustomIniFile& ini);

// Makes kernel the process's station (or none): its incoming calls run the
// registered server functions as worker tasks holding the baton.
void SetNetKernel(TNetKernel* kernel);
TNetKernel* NetKernel();
// Serves the registered server functions on a further station (tests, tools).
// Calls of an unregistered function, or of one whose right the caller lacks,
// are refused on the network thread, before they wait for the baton.
void BindNetKernel(TNetKernel& kernel);
// That refusal for call on kernel: the failure the function would answer,
// nothing for a call to run. A program that screens more calls (a session
// its functions need) calls it from its own screen.
std::optional<TNetErrorInfo> ScreenServerCall(const TNetKernel& kernel, const TNetScreenedCall& call);
// This station's own server name; empty without a station.
std::string ThisServer();
// The authenticated station whose call is being served; empty when none.
std::string CurrentRPCFromServer();
// The connection the current call came on (unique in the process), 0 for none.
std::uint64_t CurrentRPCConnection();
// Whether that connection is still open; false without a station.
bool RPCConnectionOpen(std::uint64_t connection);

// The process station's connection state and security check; false without a station.
bool IsConnected(const std::string& station);
void Disconnect(const std::string& station);
bool CheckSecurity(std::int32_t right, const std::string& station);
std::int32_t StationUserId(const std::string& station);

// The kernel's self-description: a number (0 when there is none) and a text.
void NetKernDescription(std::int32_t& number, std::string& text);
// The 352-byte connection record of server (its size in the first word);
// false when not connected. No flag is ever set: our connections have no
// slow-link mode, so blob parts keep their full size.
bool NetKernGetConnectInfo(const std::string& server, std::vector<std::uint8_t>& info);
// Bit value 32 in byte 44 or 316 of the connection record.
bool IsConnectInfoFlagged(const std::string& server);

// -- argument lists on the wire ----------------------------------------------

// Arguments and results travel in the error kernel's "VarArray" form
// (WriteVarArray / ReadVarArray in core/system/varray.h); objects among them go
// through the object streaming that refs' InitObjectStreams installs, and
// are created only as the class the receiving side names. A remote error
// carries its stored arguments as the error kernel's ArgsData.

// A failed remote call raised on the caller's side. The message is the remote
// error's own, formatted and translated here from its stored arguments
// (GetArgs) and prefixed with the server name.
class ERPCRunCdeclException : public LastErrorException {
 public:
  // From the calling task's last error and the argument block of the last
  // remote failure (ArgsData). Without readable stored arguments the message
  // stays the last error's, and a storage of that message is stored instead.
  explicit ERPCRunCdeclException(const std::string& serverName);
  const char* ClassName() const noexcept override { return "ERPCRunCdeclException"; }
  std::int32_t InnerCode = 0;
  bool Formatted = false;
  std::string ServerName;
};

// From the calling task's error stack: 0 when empty; else the first code that
// is neither 217 nor 232, or the last code when all are.
std::int32_t GetRPCErrorCode();

// The argument block of the calling task's last remote failure, in ArgsData
// form (empty when none).
TNetBytes ReadParamObjMem();

// -- calls ----------------------------------------------------------------------

// Calls function of server and waits at most timeOut ms (-1: no limit; 0:
// send without waiting, as RPCExecNoWait). True with results filled; false
// with the failure in the calling thread's error state (232, then 217 for a
// remote failure, then the remote code stack). Any thread may call: a task
// gives up the baton while it waits.
// Objects among the results are created only as resultObjects (none: an
// object result raises 335) and belong to results.
bool RPCExecVarRec(const std::string& server, const std::string& function, const TArrayOfConst& args,
                   TRPCResults& results, std::int32_t timeOut, TClass resultObjects = nullptr);
// The same inside a protocol-stack frame; a failure raises ERPCRunCdeclException.
void RPCExecChecked(const std::string& server, const std::string& function, const TArrayOfConst& args,
                    TRPCResults& results, std::int32_t timeOut, TClass resultObjects = nullptr);
// Sends the call without waiting; the answer is dropped.
void RPCExecNoWait(const std::string& server, const std::string& function, const TArrayOfConst& args);

// Fills list with copies of args in place of its values (a server
// function's results: objects in them stay the function's).
void SetRPCValues(const TArrayOfConst& args, TArrayOfConst& list);
// Grows list to at least start + args and copies args to start, start + 1, ...
void AppendRPCValues(const TArrayOfConst& args, TArrayOfConst& list, std::size_t start);
// A character, short, zero-terminated, long string or variant element as
// text (VarRecToStr); any other kind raises "illegal type for string".
std::string RPCArgToStr(const TVarRec& element);

// -- server functions -------------------------------------------------------------

// A server function reads its arguments and fills its results; it raises to
// fail. Objects among the arguments belong to the call and go after it;
// objects put into the results stay the function's.
using TServerProc = std::function<void(const TArrayOfConst& args, TArrayOfConst& results)>;

// Registers proc under name (cut to 31 characters) with kind 4; with right and
// rightText both given the right is declared first. A caller needs the right
// (when not 0); objects among the arguments are created only as argObjects.
void RegisterOwnServerFunction(const std::string& name, TServerProc proc, std::int32_t word = 100,
                               std::int32_t value = 0xFFFC, std::int32_t flags = 0, std::int32_t right = 0,
                               const std::string& rightText = "", TClass argObjects = nullptr);
void RegisterServerFunctionKind6(const std::string& name, TServerProc proc, std::int32_t word, std::int32_t value,
                                 TClass argObjects = nullptr);

// -- events ------------------------------------------------------------------------------

// Subscribes task to event eventNo of server: each event arrives as signal
// kNetEventSignalKind. The NotSend form does not ask the server to send (it
// registers this station itself). False when the server cannot be reached.
bool ListenEventSignal(std::int32_t eventNo, const std::string& server, int task, std::int32_t& handle);
bool ListenEventSignalNotSend(std::int32_t eventNo, const std::string& server, int task, std::int32_t& handle);
// Subscribes on behalf of an object; StopListenEventsByObject ends them all.
bool ListenEventSignalForObject(std::int32_t eventNo, const std::string& server, int task, const void* object,
                                std::int32_t& handle);
bool StopListenEvent(std::int32_t eventNo, const std::string& server, std::int32_t handle);
void StopListenTaskEvents(int task);
void StopListenEventsByObject(const void* object);
// The kernel's StopListenEventsByObject, then the event manager's hook.
void StopListenObjectEvents(const void* object);
// Installed by the event manager while it runs.
void SetStopListenHook(std::function<void(const void* object)> hook);

// Server side of events on the process station. Blocks are event blocks
// (44-byte header, then the data); only the data travels.
void RegisterServerEvent(std::int32_t eventNo, const std::string& station);
// Fires the block at server, whose listeners of its own name receive it.
void FireEvent(const std::string& server, const TNetBytes& block);
// Sends the block to the clients registered for its event number: all when
// clients is empty, none for "**NOBODY**", else those named (comma-separated).
void AsynchSendEventToClients(const TNetBytes& block, const std::string& clients);
// Sends eventNo with data to every listener: this station's own and its clients.
void SendUserEvent(std::int32_t eventNo, const TNetBytes& data);

// The order and the moment a server's change events leave. What its
// collections send to their clients (AsynchSendEventToClients) and keep for
// polling clients passes one queue, in the order it was sent. The events of
// a commit wait in it until what the commit kept is durable (a point of the
// server's log), and every later event waits behind them: no station hears
// of a change the server could still lose in a crash, nor of two changes of
// a collection out of order. Without a log every point is durable at once.
// Safe for concurrent use; an event leaves on whichever thread finds it ready.

// Runs send now, or queues it behind the events still waiting; on a thread
// inside a TServerEventHold it waits in the hold.
void PassServerEvent(std::function<void()> send);
// The events passed on this thread while the hold lives wait in it. Release
// queues them to leave once the log is durable up to point (0: at once);
// destroyed without a release, the hold queues them to leave once those
// before them left. A hold inside another of the thread holds nothing.
class TServerEventHold {
 public:
  TServerEventHold();
  ~TServerEventHold();
  TServerEventHold(const TServerEventHold&) = delete;
  TServerEventHold& operator=(const TServerEventHold&) = delete;
  void Release(std::uint64_t point);

 private:
  bool active_ = false;
  bool released_ = false;
};
// The server's log is durable up to point (points only grow): the events
// waiting for it leave.
void ServerEventsDurable(std::uint64_t point);
// Lets every waiting event leave and counts points from 0 again, for a new log.
void RestartServerEventPoints();
std::vector<std::string> GetEventClientNames(std::int32_t eventNo);

// The event block a kNetEventSignalKind signal carries; null for another signal.
std::shared_ptr<TNetBytes> TakeEventBlock(const TTaskSignal& signal);
// A kNetEventSignalKind signal with block for task; false (the block freed)
// when the task has gone.
bool SendEventSignal(int task, std::int32_t eventNo, std::shared_ptr<TNetBytes> block);

// A new event block of size + 44 bytes: total size, event number and the data.
TNetBytes NewEventData(std::int32_t eventNo, std::size_t size, const void* data);
// The size of the block's own data; 0 for a block shorter than its header.
std::size_t EventDataSize(const TNetBytes& block);
// The sending station's name (offset 4) and the event number (offset 36).
std::string EventSender(const TNetBytes& block);
std::int32_t EventNumber(const TNetBytes& block);

}  // namespace vq
