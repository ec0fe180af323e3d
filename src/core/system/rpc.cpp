#include "core/system/rpc.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "core/data/memstream.h"
#include "core/system/rpcdefer.h"
#include "core/system/tasks.h"
#include "core/system/varray.h"
#include "core/values/varrecut.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/netdefer.h"
#include "kernel/taskkernel.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

using NetReader = netframe::TReader;
using NetWriter = netframe::TWriter;

namespace {

constexpr std::int32_t kReadKindError = 331;

std::atomic<TNetKernel*> gKernel{nullptr};

struct THooks {
  std::mutex m;
  std::function<void(const void*)> stopListen;
};

THooks& Hooks() {
  static THooks h;
  return h;
}

thread_local TNetBytes tLastRemoteArgs;

void RegisterRaisingCodes() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterExceptErrors({330, 331, 334, 335, 336, 339}); });
}

// A value list in its wire form.
TNetBytes EncodeValues(const TArrayOfConst& values) {
  TBytesStream stream;
  WriteVarArray(stream, values);
  const std::vector<std::uint8_t>& bytes = stream.Bytes();
  return TNetBytes(bytes.begin(), bytes.begin() + stream.Size());
}

// A value list from its wire form; objects are created only as expected and
// belong to the holder.
TRPCResults DecodeValues(const TNetBytes& bytes, TClass expected) {
  // Only read: the fixed stream never writes to the bytes.
  tFixedMemStream stream(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()));
  std::vector<std::unique_ptr<TObject>> objects;
  TArrayOfConst values = ReadVarArray(stream, objects, expected);
  for (auto& object : objects) object.release();
  return TRPCResults(std::move(values));
}

std::string CutToLength(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// What a server function's procedure receives from the kernel binding: the
// arguments and the results in their wire form.
struct TRPCCallContext {
  const TNetBytes* Args;
  TNetBytes* Results;
};

std::vector<std::int32_t> CurrentStack() {
  const auto& stack = ErrorKernel().ErrorInfo().ErrorStack;
  return {stack.begin(), stack.begin() + std::min(stack.size(), netframe::kMaxErrorStack)};
}

std::string EscapePercent(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

TNetErrorInfo InfoFromException(std::exception_ptr e) {
  TNetErrorInfo info;
  try {
    std::rethrow_exception(e);
  } catch (const ProcessErrorException& x) {
    // Relayed failures (ERPCRunCdeclException) pass their block on unchanged.
    info.Code = x.Code;
    info.Message = x.Message();
    info.Args = x.ArgsData();
  } catch (const ENetRemoteError& x) {
    info = x.Info;
    return info;
  } catch (const ENetError& x) {
    info.Code = x.Code;
    info.Message = x.Message();
  } catch (const Exception& x) {
    info.Message = x.Message();
  } catch (const std::exception& x) {
    info.Message = x.what();
  } catch (...) {
    info.Message = "Unknown exception";
  }
  info.Stack = CurrentStack();
  if (info.Stack.empty() && info.Code != 0) info.Stack.push_back(info.Code);
  return info;
}

// Runs a registered server function for a remote caller.
bool Serveable(const std::optional<TServerFunction>& fn) {
  return fn && fn->Procedure && (fn->Kind == 4 || fn->Kind == 6);
}

ENetError UnknownFunction(const TNetKernel& kernel, const std::string& function) {
  return ENetError(kNetErrUnknownFunction,
                   "Function " + function + " is not registered on station " + kernel.StationName());
}

ENetError MissingRight(const std::string& caller, const TServerFunction& fn) {
  return ENetError(kNetErrRefused,
                   "Station " + caller + " has no right " + std::to_string(fn.Right) + " for " + fn.Name);
}

TNetBytes ServeCall(TNetKernel& kernel, const std::string& function, const TNetBytes& argBytes) {
  auto fn = FindServerFunction(function);
  if (!Serveable(fn)) throw UnknownFunction(kernel, function);
  std::string caller = TNetKernel::CurrentRPCFromServer();
  if (fn->Right != 0 && !kernel.CheckSecurity(fn->Right, caller)) throw MissingRight(caller, *fn);
  ErrorKernel().ErrorInfo().ErrorStack.clear();
  TProtocolFrame frame("RPC " + fn->Name + " from " + caller);
  try {
    TNetBytes out;
    TRPCCallContext ctx{&argBytes, &out};
    fn->Procedure(&ctx);
    return out;
  } catch (const TTaskTerminate&) {
    throw;  // the task was asked to end: that is no failure to send home
  } catch (...) {
    throw ENetRemoteError(kernel.StationName(), InfoFromException(std::current_exception()));
  }
}

// Puts a failed call into the calling thread's error state: 232, then 217
// and the remote stack for a remote failure, or the kernel's own code.
void RecordFailure(const std::string& server, const std::string& function, const ENetError& e) {
  std::vector<std::int32_t> inner;
  std::string innerMessage = e.Message();
  TNetBytes args;
  if (auto* remote = dynamic_cast<const ENetRemoteError*>(&e)) {
    inner.push_back(kRPCRemoteFailedCode);
    inner.insert(inner.end(), remote->Info.Stack.begin(), remote->Info.Stack.end());
    if (remote->Info.Stack.empty() && remote->Info.Code != 0) inner.push_back(remote->Info.Code);
    args = remote->Info.Args;
  } else {
    inner.push_back(e.Code);
  }
  std::string text = "Remote call " + function + " to " + server + " failed: " + innerMessage;
  TNewErrorInfo rec;
  rec.Code = kRPCCallFailedCode;
  rec.MessageFormat = CutToLength(text, 255);
  rec.FullMessage = CutToLength(text, 4096);
  rec.Level = 3;
  bool raise = false;
  TErrorKernel& k = ErrorKernel();
  k.ProcessFormatErrorRec(rec, raise);
  TErrorBlock& block = k.ErrorInfo();
  block.LastCode = kRPCCallFailedCode;
  block.LastMessage = innerMessage;
  block.ErrorStack.clear();
  block.ErrorStack.push_back(kRPCCallFailedCode);
  for (auto c : inner)
    if (block.ErrorStack.size() < TErrorBlock::kStackDepth) block.ErrorStack.push_back(c);
  tLastRemoteArgs = std::move(args);
}

}  // namespace

// ---------------------------------------------------------------------------
// station

TNetSettings ReadNetSettings(const TCustomIniFile& ini) {
  const char* net = "Network";
  TNetSettings s;
  s.StationName = ini.ReadString(net, "StationName", s.StationName);
  s.Credential = ini.ReadString(net, "Credential", s.Credential);
  s.Listen = ini.ReadBool(net, "Listen", s.Listen);
  s.ListenAddress = ini.ReadString(net, "ListenAddress", s.ListenAddress);
  std::int32_t port = ini.ReadInteger(net, "ListenPort", s.ListenPort);
  if (port < 0 || port > 65535) throw ERangeError("ListenPort " + std::to_string(port) + " is not a port");
  s.ListenPort = static_cast<std::uint16_t>(port);
  s.CertFile = ini.ReadString(net, "CertFile", s.CertFile);
  s.KeyFile = ini.ReadString(net, "KeyFile", s.KeyFile);
  s.CAFile = ini.ReadString(net, "CAFile", s.CAFile);
  s.KeyPassphrase = ini.ReadString(net, "KeyPassphrase", s.KeyPassphrase);
  auto positive = [&](const char* key, std::int32_t fallback) {
    std::int32_t v = ini.ReadInteger(net, key, fallback);
    return v > 0 ? v : fallback;
  };
  s.MaxFrameSize = static_cast<std::uint32_t>(positive("MaxFrameSize", static_cast<std::int32_t>(s.MaxFrameSize)));
  s.HandshakeTimeout = positive("HandshakeTimeout", s.HandshakeTimeout);
  s.FrameTimeout = positive("FrameTimeout", s.FrameTimeout);
  s.ReconnectDelay = std::max(0, ini.ReadInteger(net, "ReconnectDelay", s.ReconnectDelay));
  s.ReconnectMaxDelay = positive("ReconnectMaxDelay", s.ReconnectMaxDelay);
  TStringList names;
  ini.ReadSection("NetServers", names);
  for (int i = 0; i < names.Count(); ++i) s.Servers[names.Get(i)] = ini.ReadString("NetServers", names.Get(i), "");
  return s;
}

std::optional<TNetErrorInfo> ScreenServerCall(const TNetKernel& kernel, const TNetScreenedCall& call) {
  auto refusal = [](const ENetError& e) {
    return TNetErrorInfo{.Code = e.Code, .Message = e.Message(), .Stack = {e.Code}, .Args = {}};
  };
  auto fn = FindServerFunction(call.Function);
  if (!Serveable(fn)) return refusal(UnknownFunction(kernel, call.Function));
  if (fn->Right != 0 && !kernel.CheckSecurity(fn->Right, call.Caller)) return refusal(MissingRight(call.Caller, *fn));
  return std::nullopt;
}

void BindNetKernel(TNetKernel& kernel) {
  RegisterRaisingCodes();
  TNetKernel* k = &kernel;
  kernel.SetCallHandler(
      [k](const std::string& function, const TNetBytes& args) { return ServeCall(*k, function, args); });
  kernel.SetCallScreen([k](const TNetScreenedCall& call) { return ScreenServerCall(*k, call); });
}

void SetNetKernel(TNetKernel* kernel) {
  if (kernel) BindNetKernel(*kernel);
  gKernel = kernel;
}

TNetKernel* NetKernel() { return gKernel; }

std::string ThisServer() {
  TNetKernel* k = gKernel;
  return k ? k->StationName() : std::string();
}

std::string CurrentRPCFromServer() { return TNetKernel::CurrentRPCFromServer(); }

std::uint64_t CurrentRPCConnection() { return TNetKernel::CurrentRPCConnection(); }

TDeferredAnswer::TDeferredAnswer(std::shared_ptr<TDeferredReply> reply) : reply_(std::move(reply)) {}
TDeferredAnswer::~TDeferredAnswer() = default;

void TDeferredAnswer::Answer(const TArrayOfConst& results) { reply_->Reply(true, EncodeValues(results)); }

void TDeferredAnswer::FailWithCurrentException() { reply_->Fail(InfoFromException(std::current_exception())); }

bool TDeferredAnswer::CallerConnected() const { return reply_->ConnectionOpen(); }

std::shared_ptr<TDeferredAnswer> DeferAnswer() {
  auto reply = DeferCurrentReply();
  return reply ? std::make_shared<TDeferredAnswer>(std::move(reply)) : nullptr;
}

bool RPCConnectionOpen(std::uint64_t connection) {
  TNetKernel* k = gKernel;
  return k && k->ConnectionOpen(connection);
}

bool IsConnected(const std::string& station) {
  TNetKernel* k = gKernel;
  return k && k->IsConnected(station);
}

void Disconnect(const std::string& station) {
  if (TNetKernel* k = gKernel) k->Disconnect(station);
}

bool CheckSecurity(std::int32_t right, const std::string& station) {
  TNetKernel* k = gKernel;
  return k && k->CheckSecurity(right, station);
}

std::int32_t StationUserId(const std::string& station) {
  TNetKernel* k = gKernel;
  return k ? k->StationUserId(station) : 0;
}

void NetKernDescription(std::int32_t& number, std::string& text) {
  number = 1;
  text = "vq network kernel: framed protocol over TCP, TLS when configured";
}

bool NetKernGetConnectInfo(const std::string& server, std::vector<std::uint8_t>& info) {
  info.assign(352, 0);
  info[0] = 352 & 0xFF;
  info[1] = 352 >> 8;
  return IsConnected(server);
}

bool IsConnectInfoFlagged(const std::string& server) {
  std::vector<std::uint8_t> info;
  return NetKernGetConnectInfo(server, info) && ((info[44] & 32) || (info[316] & 32));
}

std::int32_t GetRPCErrorCode() {
  const auto& stack = ErrorKernel().ErrorInfo().ErrorStack;
  if (stack.empty()) return 0;
  for (auto c : stack)
    if (c != kRPCRemoteFailedCode && c != kRPCCallFailedCode) return c;
  return stack.back();
}

TNetBytes ReadParamObjMem() { return tLastRemoteArgs; }

ERPCRunCdeclException::ERPCRunCdeclException(const std::string& serverName)
    : ServerName(CutToLength(serverName, netframe::kMaxNameLength)) {
  InnerCode = GetRPCErrorCode();
  SetArgsData(ReadParamObjMem());
  const tVarRecsStorage* args = nullptr;
  if (ArgsSize() > 0) {
    // The block comes from another station: one that cannot be read leaves
    // the message as it is, and its reports leave the failure being raised
    // the task's current error.
    auto saved = SaveErrorInfo();
    try {
      args = GetArgs();
    } catch (const Exception&) {
      SetArgsData({});
    }
    RestoreErrorInfo(std::move(saved), false);
  }
  if (args) {
    std::string message = args->GetText(InnerCode);
    if (!ServerName.empty()) message = CutToLength(ServerName + ": ", 33) + message;
    if (!args->ExcMessage.empty()) {
      message += args->ExcMessage;
      if (!message.ends_with(".")) message += ".";
    }
    SetMessage(message);
    Formatted = true;
  } else {
    auto storage = std::make_unique<tVarRecsStorage>(Code, std::span<const TVarRec>(), Message());
    storage->Mes = EscapePercent(Message());
    SetArgs(std::move(storage));
  }
}

// ---------------------------------------------------------------------------
// calls

bool RPCExecVarRec(const std::string& server, const std::string& function, const TArrayOfConst& args,
                   TRPCResults& results, std::int32_t timeOut, TClass resultObjects) {
  TNetKernel* k = gKernel;
  if (!k) {
    RecordFailure(server, function, ENetError(kNetErrConnection, "The network kernel is not started"));
    return false;
  }
  TNetBytes argBytes = EncodeValues(args);
  if (timeOut == 0) {
    results.Clear();
    k->CallNoWait(server, function, argBytes);
    return true;
  }
  try {
    TNetBytes answer = k->Call(server, function, argBytes, timeOut);
    results = DecodeValues(answer, resultObjects);
    return true;
  } catch (const ENetError& e) {
    RecordFailure(server, function, e);
    return false;
  } catch (const EReadError& e) {
    RecordFailure(server, function, ENetError(kReadKindError, e.Message()));
    return false;
  }
}

void RPCExecChecked(const std::string& server, const std::string& function, const TArrayOfConst& args,
                    TRPCResults& results, std::int32_t timeOut, TClass resultObjects) {
  TProtocolFrame frame("RPCExecChecked " + function + " in " + server);
  if (!RPCExecVarRec(server, function, args, results, timeOut, resultObjects)) throw ERPCRunCdeclException(server);
}

void RPCExecNoWait(const std::string& server, const std::string& function, const TArrayOfConst& args) {
  TRPCResults discarded;
  RPCExecVarRec(server, function, args, discarded, 0);
}

void SetRPCValues(const TArrayOfConst& args, TArrayOfConst& list) { list = args; }

void AppendRPCValues(const TArrayOfConst& args, TArrayOfConst& list, std::size_t start) {
  if (list.size() < start + args.size()) list.resize(start + args.size());
  for (std::size_t i = 0; i < args.size(); ++i) list[start + i] = args[i];
}

std::string RPCArgToStr(const TVarRec& element) { return VarRecToStr(element); }

// ---------------------------------------------------------------------------
// server functions

namespace {

void Register(const std::string& name, TServerProc proc, std::int32_t kind, std::int32_t word, std::int32_t value,
              std::int32_t flags, std::int32_t right, TClass argObjects) {
  TServerFunction fn;
  fn.Name = CutToLength(name, TServerFunction::kMaxNameLength);
  fn.Kind = kind;
  fn.AccessMask = word;
  fn.Option = value;
  fn.Flags = flags;
  fn.Right = right;
  fn.Procedure = [proc = std::move(proc), argObjects](void* call) {
    auto* ctx = static_cast<TRPCCallContext*>(call);
    const TRPCResults args = DecodeValues(*ctx->Args, argObjects);
    TArrayOfConst results;
    proc(args.Values(), results);
    *ctx->Results = EncodeValues(results);
  };
  RegisterServerFunction(std::move(fn));
}

}  // namespace

void RegisterOwnServerFunction(const std::string& name, TServerProc proc, std::int32_t word, std::int32_t value,
                               std::int32_t flags, std::int32_t right, const std::string& rightText,
                               TClass argObjects) {
  if (right != 0 && !rightText.empty()) RegisterRight(right, rightText);
  Register(name, std::move(proc), 4, word, value, flags, right, argObjects);
}

void RegisterServerFunctionKind6(const std::string& name, TServerProc proc, std::int32_t word, std::int32_t value,
                                 TClass argObjects) {
  Register(name, std::move(proc), 6, word, value, 0, 0, argObjects);
}

// ---------------------------------------------------------------------------
// events

namespace {

struct TListenRec {
  int Task;
  const void* Object;
};

struct TListens {
  std::mutex m;
  std::map<std::int32_t, TListenRec> byHandle;
};

TListens& Listens() {
  static TListens l;
  return l;
}

bool Subscribe(std::int32_t eventNo, const std::string& server, int task, const void* object, bool tell,
               std::int32_t& handle) {
  TNetKernel* k = gKernel;
  if (!k) return false;
  auto sink = [task](std::int32_t no, TNetBytes block) {
    SendEventSignal(task, no, std::make_shared<TNetBytes>(std::move(block)));
  };
  try {
    handle = k->Listen(eventNo, server, sink, tell);
  } catch (const ENetError& e) {
    RecordFailure(server, "ListenEventSignal", e);
    return false;
  }
  std::lock_guard lk(Listens().m);
  Listens().byHandle[handle] = {task, object};
  return true;
}

void StopWhere(const std::function<bool(const TListenRec&)>& match) {
  std::vector<std::int32_t> handles;
  {
    std::lock_guard lk(Listens().m);
    for (auto it = Listens().byHandle.begin(); it != Listens().byHandle.end();) {
      if (match(it->second)) {
        handles.push_back(it->first);
        it = Listens().byHandle.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (TNetKernel* k = gKernel)
    for (auto h : handles) k->StopListen(h);
}

}  // namespace

bool ListenEventSignal(std::int32_t eventNo, const std::string& server, int task, std::int32_t& handle) {
  return Subscribe(eventNo, server, task, nullptr, true, handle);
}

bool ListenEventSignalNotSend(std::int32_t eventNo, const std::string& server, int task, std::int32_t& handle) {
  return Subscribe(eventNo, server, task, nullptr, false, handle);
}

bool ListenEventSignalForObject(std::int32_t eventNo, const std::string& server, int task, const void* object,
                                std::int32_t& handle) {
  return Subscribe(eventNo, server, task, object, true, handle);
}

bool StopListenEvent(std::int32_t eventNo, const std::string& server, std::int32_t handle) {
  {
    std::lock_guard lk(Listens().m);
    Listens().byHandle.erase(handle);
  }
  TNetKernel* k = gKernel;
  return k && k->StopListen(handle);
}

void StopListenTaskEvents(int task) {
  StopWhere([task](const TListenRec& r) { return r.Task == task; });
}

void StopListenEventsByObject(const void* object) {
  if (!object) return;
  StopWhere([object](const TListenRec& r) { return r.Object == object; });
}

void StopListenObjectEvents(const void* object) {
  StopListenEventsByObject(object);
  std::function<void(const void*)> hook;
  {
    std::lock_guard lk(Hooks().m);
    hook = Hooks().stopListen;
  }
  if (hook) hook(object);
}

void SetStopListenHook(std::function<void(const void* object)> hook) {
  std::lock_guard lk(Hooks().m);
  Hooks().stopListen = std::move(hook);
}

namespace {

TNetBytes EventData(const TNetBytes& block) {
  if (block.size() < kNetEventHeaderSize) throw ERangeError("Event block shorter than its header");
  return TNetBytes(block.begin() + kNetEventHeaderSize, block.end());
}

}  // namespace

void RegisterServerEvent(std::int32_t eventNo, const std::string& station) {
  if (TNetKernel* k = gKernel) k->RegisterServerEvent(eventNo, station);
}

void FireEvent(const std::string& server, const TNetBytes& block) {
  if (TNetKernel* k = gKernel) k->FireEvent(server, EventNumber(block), EventData(block));
}

namespace {

// One queue for the whole process, as there is one station and one log.
struct TEventGate {
  struct TWaiting {
    std::uint64_t point;
    std::function<void()> send;
  };
  std::mutex m;
  std::deque<TWaiting> queue;
  std::uint64_t durable = 0;
  bool flushing = false;

  void Push(std::uint64_t point, std::vector<std::function<void()>> sends) {
    std::lock_guard lk(m);
    for (auto& send : sends) queue.push_back({point, std::move(send)});
  }
  // Sends what is ready in order; one thread at a time, so that order holds
  // while the sends run outside the lock.
  void Flush() {
    std::unique_lock lk(m);
    if (flushing) return;
    flushing = true;
    while (!queue.empty() && queue.front().point <= durable) {
      std::function<void()> send = std::move(queue.front().send);
      queue.pop_front();
      lk.unlock();
      ScopeExit relock([&] { lk.lock(); });
      try {
        send();
      } catch (const std::exception& e) {
        // One station's event that cannot leave holds up no other.
        ErrorKernel().OutStringToLog(0, std::string("A server event could not be sent: ") + e.what());
      } catch (...) {
        ErrorKernel().OutStringToLog(0, "A server event could not be sent");
      }
    }
    flushing = false;
  }
};

TEventGate& EventGate() {
  static TEventGate gate;
  return gate;
}

thread_local std::vector<std::function<void()>>* tHeldEvents = nullptr;

}  // namespace

void PassServerEvent(std::function<void()> send) {
  if (tHeldEvents != nullptr) {
    tHeldEvents->push_back(std::move(send));
    return;
  }
  std::vector<std::function<void()>> one;
  one.push_back(std::move(send));
  EventGate().Push(0, std::move(one));
  EventGate().Flush();
}

TServerEventHold::TServerEventHold() {
  if (tHeldEvents != nullptr) return;
  tHeldEvents = new std::vector<std::function<void()>>;
  active_ = true;
}

TServerEventHold::~TServerEventHold() {
  if (active_ && !released_) Release(0);
}

void TServerEventHold::Release(std::uint64_t point) {
  if (!active_ || released_) return;
  released_ = true;
  std::unique_ptr<std::vector<std::function<void()>>> held(std::exchange(tHeldEvents, nullptr));
  if (held->empty()) return;
  EventGate().Push(point, std::move(*held));
  EventGate().Flush();
}

void ServerEventsDurable(std::uint64_t point) {
  {
    std::lock_guard lk(EventGate().m);
    EventGate().durable = std::max(EventGate().durable, point);
  }
  EventGate().Flush();
}

void RestartServerEventPoints() {
  ServerEventsDurable(UINT64_MAX);
  std::lock_guard lk(EventGate().m);
  EventGate().durable = 0;
}

void AsynchSendEventToClients(const TNetBytes& block, const std::string& clients) {
  TNetKernel* k = gKernel;
  if (!k || clients == "**NOBODY**") return;
  std::vector<std::string> names;
  std::size_t from = 0;
  while (from <= clients.size() && !clients.empty()) {
    std::size_t comma = clients.find(',', from);
    std::string name = clients.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) names.push_back(name);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // A list of nothing but separators names nobody, rather than everybody.
  if (!clients.empty() && names.empty()) return;
  PassServerEvent([k, eventNo = EventNumber(block), data = EventData(block), names = std::move(names)] {
    // The station may have gone while the event waited.
    if (gKernel == k) k->SendEvent(eventNo, data, names);
  });
}

void SendUserEvent(std::int32_t eventNo, const TNetBytes& data) {
  TNetKernel* k = gKernel;
  if (!k) return;
  k->FireEvent(k->StationName(), eventNo, data);
  k->SendEvent(eventNo, data);
}

std::vector<std::string> GetEventClientNames(std::int32_t eventNo) {
  TNetKernel* k = gKernel;
  return k ? k->EventClientNames(eventNo) : std::vector<std::string>{};
}

std::shared_ptr<TNetBytes> TakeEventBlock(const TTaskSignal& signal) {
  return signal.Kind == kNetEventSignalKind ? signal.Payload.As<TNetBytes>() : nullptr;
}

bool SendEventSignal(int task, std::int32_t eventNo, std::shared_ptr<TNetBytes> block) {
  return SendSignal(task, kNetEventSignalKind, 0, eventNo, TSignalPayload(std::move(block)));
}

TNetBytes NewEventData(std::int32_t eventNo, std::size_t size, const void* data) {
  return NetEventBlock("", eventNo, 0, static_cast<const std::uint8_t*>(data), size);
}

std::size_t EventDataSize(const TNetBytes& block) {
  return block.size() > kNetEventHeaderSize ? block.size() - kNetEventHeaderSize : 0;
}

std::string EventSender(const TNetBytes& block) {
  if (block.size() < kNetEventHeaderSize) return {};
  std::size_t n = std::min<std::size_t>(block[4], netframe::kMaxNameLength);
  return std::string(reinterpret_cast<const char*>(block.data() + 5), n);
}

std::int32_t EventNumber(const TNetBytes& block) {
  if (block.size() < kNetEventHeaderSize) return 0;
  NetReader r(block.data() + 36, 4);
  return r.I32();
}

}  // namespace vq
