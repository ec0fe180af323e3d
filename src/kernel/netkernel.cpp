#include "kernel/netkernel.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "kernel/closeonexec.h"
#include "kernel/errorkernel.h"
#include "kernel/netdefer.h"
#include "kernel/netkernel_p.h"
#include "kernel/nettls_p.h"
#include "kernel/taskkernel.h"
#include "kernel/taskpool.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"

namespace vq {

using namespace netimpl;
using namespace netframe;

namespace {

thread_local std::string tCurrentCaller;
thread_local std::uint64_t tCurrentConnection = 0;

}  // namespace

ENetRemoteError::ENetRemoteError(std::string server, TNetErrorInfo info)
    : ENetError(kNetErrRemoteFailed, info.Message), Server(std::move(server)), Info(std::move(info)) {}

TNetBytes NetEventBlock(const std::string& sender, std::int32_t eventNo, std::int32_t handle, const std::uint8_t* data,
                        std::size_t size) {
  TNetBytes b;
  b.reserve(kNetEventHeaderSize + size);
  b.resize(kNetEventHeaderSize, 0);
  std::uint32_t total = static_cast<std::uint32_t>(kNetEventHeaderSize + size);
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(total >> (8 * i));
    b[36 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(eventNo) >> (8 * i));
    b[40 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(handle) >> (8 * i));
  }
  PutName32(b, 4, sender);
  if (size) b.insert(b.end(), data, data + size);
  return b;
}

TNetKernel::Impl::Impl(TNetSettings settings) : s(std::move(settings)) {
  self = Upper(s.StationName);
  for (auto& [name, addr] : s.Servers) servers[Upper(name)] = addr;
}

namespace {

TNetBytes EncodeErrorInfo(const TNetErrorInfo& info) {
  TNetBytes out;
  TWriter w(out);
  w.I32(info.Code);
  w.LongString(info.Message);
  std::size_t n = std::min(info.Stack.size(), kMaxErrorStack);
  w.U8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) w.I32(info.Stack[i]);
  w.LongBytes(info.Args.data(), info.Args.size());
  return out;
}

std::shared_ptr<TNetBytes> ReplyFrame(std::uint32_t id, bool ok, const TNetBytes& payload) {
  auto f = std::make_shared<TNetBytes>();
  // Sized once: grown byte by byte, a small frame took seven allocations.
  f->reserve(kHeaderSize + 1 + 4 + 1 + payload.size());
  auto start = BeginFrame(*f, TFrameKind::Reply);
  TWriter w(*f);
  w.U32(id);
  w.U8(ok ? kReplyOk : kReplyError);
  w.Bytes(payload.data(), payload.size());
  FinishFrame(*f, start);
  return f;
}

// Counts a call in flight on its connection until it is answered, or until
// the job that serves it is gone unrun. A call stops counting before its
// reply leaves, so a peer that has its answer may call again at once.
struct TInFlight {
  std::shared_ptr<TConnection> conn;
  std::size_t bytes;
  std::atomic<bool> released{false};
  void Release() {
    if (released.exchange(true)) return;
    conn->callsInFlight.fetch_sub(1);
    conn->bytesInFlight.fetch_sub(bytes);
  }
  ~TInFlight() { Release(); }
};

}  // namespace

namespace netimpl {

// Where a job's call is answered; the handler may take the answer over.
struct TReplySlot {
  std::weak_ptr<TConnection> conn;
  std::uint32_t id = 0;
  std::uint8_t flags = 0;
  std::shared_ptr<TInFlight> inFlight;
  bool deferred = false;
};

}  // namespace netimpl

namespace {

thread_local TReplySlot* tReplySlot = nullptr;

class TDeferredReplyImpl final : public TDeferredReply {
 public:
  explicit TDeferredReplyImpl(const TReplySlot& slot) : slot_(slot) {}
  ~TDeferredReplyImpl() override { slot_.inFlight->Release(); }
  void Reply(bool ok, const TNetBytes& payload) override {
    if (done_.exchange(true)) return;
    slot_.inFlight->Release();
    if (slot_.flags & kCallNoReply) return;
    if (auto c = slot_.conn.lock()) c->Send(ReplyFrame(slot_.id, ok, payload));
  }
  void Fail(const TNetErrorInfo& info) override { Reply(false, EncodeErrorInfo(info)); }
  bool ConnectionOpen() const override {
    auto c = slot_.conn.lock();
    if (!c) return false;
    std::lock_guard lk(c->callsMu);
    return !c->callsClosed;
  }

 private:
  TReplySlot slot_;
  std::atomic<bool> done_{false};
};

}  // namespace

std::shared_ptr<TDeferredReply> DeferCurrentReply() {
  if (tReplySlot == nullptr || tReplySlot->deferred) return nullptr;
  tReplySlot->deferred = true;
  return std::make_shared<TDeferredReplyImpl>(*tReplySlot);
}

void TNetKernel::Impl::Log(const std::string& line) { ErrorKernel().OutStringToLog(0, line); }

void TNetKernel::Impl::DoAccept() {
  acceptor->async_accept([this](error_code ec, tcp::socket socket) {
    if (stopping || !acceptor->is_open()) return;
    if (!ec) {
      // A started program must not inherit the connection; fcntl cannot fail on an open descriptor.
      try {
        SetCloseOnExec(socket.native_handle());
      } catch (const std::system_error&) {
        error_code closed;
        socket.close(closed);
        return DoAccept();
      }
      auto conn = std::make_shared<TConnection>(this, std::move(socket), false);
      error_code ignored;
      const std::string address = conn->Socket().remote_endpoint(ignored).address().to_string();
      const char* full = nullptr;
      TConnectionPtr evicted;
      bool logRefusal = false;
      {
        std::lock_guard lk(mu);
        // Pending handshakes are shared per address; when the share or the
        // whole is taken, the oldest connection that has not authenticated
        // gives way (one that sent nothing before one that sent part of a
        // hello), so neither silent sockets nor half-sent hellos can hold
        // every place while a station waits.
        int fromAddress = 0;
        TConnectionPtr oldest, oldestHere;
        auto older = [](const TConnectionPtr& a, const TConnectionPtr& b) {
          if (!b) return true;
          const bool aHeard = a->heardFrom.load(), bHeard = b->heardFrom.load();
          if (aHeard != bHeard) return !aHeard;
          return a->acceptedSeq < b->acceptedSeq;
        };
        for (const TConnectionPtr& c : all) {
          if (!c->countedHandshake) continue;
          const bool here = c->peerAddress == address;
          fromAddress += here ? 1 : 0;
          if (older(c, oldest)) oldest = c;
          if (here && older(c, oldestHere)) oldestHere = c;
        }
        if (static_cast<int>(all.size()) >= s.MaxConnections) {
          full = "too many connections";
        } else if (fromAddress >= s.MaxPendingPerAddress) {
          evicted = oldestHere;
          if (!evicted) full = "too many pending handshakes from the address";
        } else if (pendingHandshakes >= s.MaxPendingHandshakes) {
          evicted = oldest;
          if (!evicted) full = "too many pending handshakes";
        }
        if (evicted) {
          evicted->countedHandshake = false;
          --pendingHandshakes;
        }
        if (!full) {
          all.insert(conn);
          ++pendingHandshakes;
          conn->countedHandshake = true;
          conn->acceptedSeq = ++acceptedCount;
          conn->peerAddress = address;
        } else {
          // One line per address and minute, not one per refused call.
          std::int64_t& last = turnedAwayLogged[address];
          const std::int64_t now = SteadyNowMs();
          logRefusal = last == 0 || now - last >= 60000;
          if (logRefusal) last = now;
          if (turnedAwayLogged.size() > 4096) turnedAwayLogged.clear();
        }
      }
      if (evicted) evicted->PostClose("evicted: it had not authenticated while others waited");
      if (full) {
        if (logRefusal) Log("Station " + s.StationName + " turned away connections from " + address + ": " + full);
        conn->Socket().close(ignored);
      } else {
        conn->StartInbound();
      }
    }
    DoAccept();
  });
}

void TNetKernel::Impl::GetConnection(const std::string& upper, TConnectWaiter waiter) {
  std::unique_lock lk(mu);
  if (stopping) {
    lk.unlock();
    return waiter(nullptr, ConnectionError(upper, "the station is stopping"));
  }
  auto it = peers.find(upper);
  if (it != peers.end()) {
    auto conn = it->second;
    lk.unlock();
    return waiter(conn, nullptr);
  }
  dialWaiters[upper].push_back(std::move(waiter));
  bool start = !dialing.count(upper);
  lk.unlock();
  if (start) Dial(upper);
}

void TNetKernel::Impl::Dial(const std::string& upper) {
  std::string addr;
  {
    std::lock_guard lk(mu);
    auto it = servers.find(upper);
    if (it != servers.end()) addr = it->second;
  }
  auto colon = addr.rfind(':');
  if (addr.empty() || colon == std::string::npos || colon == 0 || colon + 1 == addr.size()) {
    return FinishDial(
        upper, nullptr,
        std::make_exception_ptr(ENetError(kNetErrUnknownStation, "No address is configured for station " + upper)));
  }
  auto conn = std::make_shared<TConnection>(this, tcp::socket(io), true);
  {
    std::lock_guard lk(mu);
    dialing[upper] = conn;
    all.insert(conn);
  }
  conn->StartOutbound(upper, addr.substr(0, colon), addr.substr(colon + 1));
}

void TNetKernel::Impl::FinishDial(const std::string& upper, TConnectionPtr conn, std::exception_ptr error) {
  std::vector<TConnectWaiter> waiters;
  {
    std::lock_guard lk(mu);
    auto d = dialing.find(upper);
    if (d != dialing.end() && (!conn || d->second == conn)) dialing.erase(d);
    auto w = dialWaiters.find(upper);
    if (w != dialWaiters.end()) {
      waiters = std::move(w->second);
      dialWaiters.erase(w);
    }
  }
  for (auto& w : waiters) w(error ? nullptr : conn, error);
}

bool TNetKernel::Impl::NameHeldByLiveStation(const TConnectionPtr& conn) {
  TConnectionPtr held;
  {
    std::lock_guard lk(mu);
    auto it = peers.find(conn->peerUpper);
    // A connection this station dialled gives way: both stations dialling
    // each other at once must not lock each other out.
    if (it == peers.end() || it->second == conn || it->second->outgoing_) return false;
    held = it->second;
  }
  if (held->PeerAlive()) return true;
  held->Close("dropped: its station connected again");
  return false;
}

void TNetKernel::Impl::OnAuthenticated(const TConnectionPtr& conn) {
  TConnectionPtr replaced;
  {
    std::lock_guard lk(mu);
    if (std::exchange(conn->countedHandshake, false)) --pendingHandshakes;
    if (stopping) {
      conn->state = TConnection::TState::Handshake;
    } else {
      auto it = peers.find(conn->peerUpper);
      if (it != peers.end() && it->second != conn) replaced = it->second;
      peers[conn->peerUpper] = conn;
      auto user = users.find(conn->peerUpper);
      conn->SetBudgetKey(user != users.end() && user->second != 0 ? "user " + std::to_string(user->second) : "");
      if (conn->outgoing_) {
        reconnectDelay.erase(conn->peerUpper);
        noReconnect.erase(conn->peerUpper);
      }
    }
  }
  if (stopping) return conn->Close("the station is stopping");
  // Only a dropped or dialled connection is replaced: a live station keeps
  // its name (NameHeldByLiveStation refused the newcomer before this).
  if (replaced) replaced->Close("replaced by a new connection");
  if (conn->outgoing_) {
    FinishDial(conn->peerUpper, conn, nullptr);
    TNetBytes data(40, 0);
    PutName32(data, 8, conn->peerName);
    DeliverLocal(kNetEventConnected, self, s.StationName, data);
  }
}

void TNetKernel::Impl::OnClosed(const TConnectionPtr& conn) {
  std::map<std::uint32_t, std::shared_ptr<TPendingCall>> calls;
  std::vector<std::pair<std::int32_t, std::int32_t>> dropped;  // handle, event number
  bool lost = false, wasDialing = false, reconnect = false;
  {
    std::lock_guard lk(mu);
    all.erase(conn);
    if (std::exchange(conn->countedHandshake, false)) --pendingHandshakes;
    {
      std::lock_guard g(conn->callsMu);
      calls.swap(conn->calls);
      conn->callsClosed = true;
    }
    auto d = dialing.find(conn->peerUpper);
    wasDialing = conn->outgoing_ && d != dialing.end() && d->second == conn;
    auto it = peers.find(conn->peerUpper);
    if (it != peers.end() && it->second == conn) {
      lost = true;
      peers.erase(it);
      for (auto s = subs.begin(); s != subs.end();) {
        if (s->second.server == conn->peerUpper) {
          dropped.emplace_back(s->first, s->second.eventNo);
          s = subs.erase(s);
        } else {
          ++s;
        }
      }
      for (auto& [no, stations] : registrations) stations.erase(conn->peerUpper);
      users.erase(conn->peerUpper);
      reconnect = conn->outgoing_ && !stopping && s.ReconnectDelay > 0 && !noReconnect.count(conn->peerUpper);
    }
  }
  for (auto& [id, call] : calls) call->Finish({}, ConnectionError(conn->peerName, conn->CloseReason()));
  if (wasDialing)
    FinishDial(conn->peerUpper, conn, ConnectionError(conn->peerName, conn->CloseReason(), conn->closeCode));
  if (lost && !stopping) {
    TNetBytes data(70, 0);
    PutName32(data, 38, conn->peerName);
    DeliverLocal(kNetEventLost, self, s.StationName, data);
    for (auto [handle, eventNo] : dropped) {
      TNetBytes d(40, 0);
      TNetBytes tmp;
      TWriter w(tmp);
      w.I32(handle);
      w.I32(eventNo);
      std::copy(tmp.begin(), tmp.end(), d.begin());
      PutName32(d, 8, conn->peerName);
      DeliverLocal(kNetEventDropped, self, s.StationName, d);
    }
  }
  if (reconnect) ScheduleReconnect(conn->peerUpper);
}

void TNetKernel::Impl::ScheduleReconnect(const std::string& upper) {
  int delay;
  {
    std::lock_guard lk(mu);
    int& d = reconnectDelay[upper];
    if (d <= 0) d = s.ReconnectDelay;
    delay = d;
    d = std::min(d * 2, std::max(s.ReconnectMaxDelay, s.ReconnectDelay));
  }
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(delay));
  {
    std::lock_guard lk(mu);
    reconnectTimers.push_back(timer);
  }
  timer->async_wait([this, upper, timer](error_code ec) {
    {
      std::lock_guard lk(mu);
      std::erase(reconnectTimers, timer);
      if (ec || stopping || noReconnect.count(upper) || peers.count(upper)) return;
    }
    GetConnection(upper, [this, upper](TConnectionPtr conn, std::exception_ptr) {
      if (!conn && !stopping) ScheduleReconnect(upper);
    });
  });
}

void TNetKernel::Impl::DeliverLocal(std::int32_t eventNo, const std::string& serverUpper, const std::string& sender,
                                    const TNetBytes& data) {
  std::vector<std::pair<std::int32_t, TEventSink>> targets;
  {
    std::lock_guard lk(mu);
    for (auto& [handle, sub] : subs)
      if (sub.eventNo == eventNo && sub.server == serverUpper) targets.emplace_back(handle, sub.sink);
  }
  for (auto& [handle, sink] : targets) {
    try {
      sink(eventNo, NetEventBlock(sender, eventNo, handle, data.data(), data.size()));
    } catch (...) {
      // A listener's failure must not stop delivery to the others.
    }
  }
}

int TNetKernel::Impl::AuthFailed(const std::string& address) {
  std::lock_guard lk(mu);
  // Addresses are forgotten wholesale rather than let a spray of them grow the map.
  if (authFailures.size() > 10000) authFailures.clear();
  int failures = ++authFailures[address];
  if (failures < 2 || s.AuthFailureDelay <= 0) return 0;
  // Doubles per failure, short of the hello's own time-out so the refusal still arrives.
  long long delay = static_cast<long long>(s.AuthFailureDelay) << std::min(failures - 2, 16);
  return static_cast<int>(std::min<long long>(delay, std::max(0, s.HandshakeTimeout / 2)));
}

void TNetKernel::Impl::AuthSucceeded(const std::string& address) {
  std::lock_guard lk(mu);
  authFailures.erase(address);
}

bool TNetKernel::Impl::HandOver(std::unique_ptr<TNetExtConnection> conn) {
  TExtConnectCallback cb;
  {
    std::lock_guard lk(mu);
    cb = ext;
  }
  std::shared_ptr<const TCallRunner> r = runner.load();
  if (!cb) return false;
  // The callback may block on its connection for long: it runs off the
  // network thread, and a callback that throws still closes the connection
  // (the owner is destroyed as the exception leaves).
  auto owned = std::make_shared<std::unique_ptr<TNetExtConnection>>(std::move(conn));
  auto job = [cb = std::move(cb), owned] { cb(std::move(*owned)); };
  try {
    if (r && *r)
      (*r)(std::move(job));
    else
      RunInPoolTask(std::move(job), "External connection");
  } catch (const std::exception& e) {
    Log("Station " + s.StationName + " could not hand over a connection: " + e.what());
  }
  return true;
}

void TNetKernel::Impl::RunJob(std::function<void()> job) {
  std::shared_ptr<const TCallRunner> r = runner.load();
  auto wrapped = [keep = weakSelf.lock(), job = std::move(job)] {
    if (!keep->EnterJob()) return;
    struct TLeave {
      Impl& k;
      ~TLeave() { k.LeaveJob(); }
    } leave{*keep};
    job();
  };
  if (r && *r)
    (*r)(std::move(wrapped));
  else
    RunInPoolTask(std::move(wrapped), "Remote call");
}

bool TNetKernel::Impl::EnterJob() {
  std::lock_guard lk(jobsMu);
  if (draining) return false;
  jobTasks.insert(GetTaskHandle());
  return true;
}

void TNetKernel::Impl::LeaveJob() {
  std::lock_guard lk(jobsMu);
  jobTasks.erase(jobTasks.find(GetTaskHandle()));
  jobsLeft.notify_all();
}

void TNetKernel::Impl::DrainJobs() {
  const int self = GetTaskHandle();
  std::unique_lock lk(jobsMu);
  draining = true;
  for (int task : jobTasks)
    if (task >= 0 && task != self) TerminateEx(task);
  // A job of this station that stops the station itself cannot wait for itself.
  const std::size_t own = self >= 0 ? jobTasks.count(self) : 0;
  jobsLeft.wait(lk, [&] { return jobTasks.size() <= own; });
}

TNetBytes TNetKernel::Impl::RunHandler(const std::string& caller, std::uint64_t connection, const std::string& function,
                                       const TNetBytes& args, bool& ok, TReplySlot* slot) {
  struct TCallerScope {
    std::string saved;
    std::uint64_t savedConnection;
    TReplySlot* savedSlot;
    TCallerScope(const std::string& c, std::uint64_t conn, TReplySlot* s)
        : saved(std::exchange(tCurrentCaller, c)),
          savedConnection(std::exchange(tCurrentConnection, conn)),
          savedSlot(std::exchange(tReplySlot, s)) {}
    ~TCallerScope() {
      tCurrentCaller = std::move(saved);
      tCurrentConnection = savedConnection;
      tReplySlot = savedSlot;
    }
  } scope(caller, connection, slot);
  std::shared_ptr<const TCallHandler> h = handler.load();
  TNetErrorInfo info;
  try {
    if (!h || !*h) throw ENetError(kNetErrUnknownFunction, "Function " + function + " is not registered");
    TNetBytes result = (*h)(function, args);
    ok = true;
    return result;
  } catch (const TTaskTerminate&) {
    throw;  // the serving task was asked to end: it must end, not answer
  } catch (const ENetRemoteError& e) {
    info = e.Info;
  } catch (const ENetError& e) {
    info.Code = e.Code;
    info.Message = e.Message();
    info.Stack = {e.Code};
  } catch (const Exception& e) {
    info.Message = e.Message();
  } catch (const std::exception& e) {
    info.Message = e.what();
  } catch (...) {
    info.Message = "Unknown exception";
  }
  ok = false;
  return EncodeErrorInfo(info);
}

namespace {

TNetErrorInfo ReadErrorInfo(TReader& r) {
  TNetErrorInfo info;
  info.Code = r.I32();
  info.Message = r.LongString();
  std::size_t n = r.U8();
  if (n > kMaxErrorStack) throw ENetProtocolError("Error stack too deep");
  for (std::size_t i = 0; i < n; ++i) info.Stack.push_back(r.I32());
  info.Args = r.LongBytes();
  r.ExpectEnd();
  return info;
}

}  // namespace

std::optional<TNetErrorInfo> TNetKernel::Impl::Screen(const netimpl::TConnection& conn, const std::string& function,
                                                      const TNetBytes& args) {
  std::shared_ptr<const TCallScreen> sc = screen.load();
  if (!sc || !*sc) return std::nullopt;
  try {
    return (*sc)(TNetScreenedCall{conn.peerName, conn.serial, function, args});
  } catch (const std::exception& e) {
    // The handler checks the call again; a screen that fails only costs the baton.
    Log("Station " + s.StationName + " could not screen call " + function + ": " + e.what());
    return std::nullopt;
  }
}

void TNetKernel::Impl::HandleFrame(const TConnectionPtr& conn, TNetBytes body) {
  TReader r(body);
  auto kind = static_cast<TFrameKind>(r.U8());
  switch (kind) {
    case TFrameKind::Call: {
      std::uint32_t id = r.U32();
      std::uint8_t flags = r.U8();
      r.I32();  // the caller's time-out; the caller enforces it
      std::string function = r.Name();
      auto args = std::make_shared<TNetBytes>(r.Rest());
      // One peer may not hold more than its share of calls and memory.
      if (conn->callsInFlight.load() >= s.MaxCallsInFlight ||
          conn->bytesInFlight.load() + args->size() > s.MaxBytesInFlight) {
        std::string why = "Station " + s.StationName + " refused call " + function + " of station " + conn->peerName +
                          ": too many calls in flight (" + std::to_string(conn->callsInFlight.load()) + ")";
        Log(why);
        if (!(flags & kCallNoReply)) {
          TNetErrorInfo info;
          info.Code = kNetErrBusy;
          info.Message = why;
          info.Stack = {kNetErrBusy};
          conn->Send(ReplyFrame(id, false, EncodeErrorInfo(info)));
        }
        return;
      }
      if (std::optional<TNetErrorInfo> refused = Screen(*conn, function, *args)) {
        screenedCalls.fetch_add(1);
        if (!(flags & kCallNoReply)) conn->Send(ReplyFrame(id, false, EncodeErrorInfo(*refused)));
        return;
      }
      if (auto q = quick.load(); q && q->count(Upper(function))) {
        bool ok = false;
        TNetBytes payload = RunHandler(conn->peerName, conn->serial, function, *args, ok);
        if (!(flags & kCallNoReply)) conn->Send(ReplyFrame(id, ok, payload));
        return;
      }
      conn->callsInFlight.fetch_add(1);
      conn->bytesInFlight.fetch_add(args->size());
      std::shared_ptr<TInFlight> inFlight(new TInFlight{conn, args->size()});
      std::weak_ptr<TConnection> weak = conn;
      std::string caller = conn->peerName;
      const std::uint64_t serial = conn->serial;
      queuedCalls.fetch_add(1);
      RunJob([this, weak, id, flags, function, args, caller, serial, inFlight] {
        bool ok = false;
        TReplySlot slot{weak, id, flags, inFlight};
        TNetBytes payload = RunHandler(caller, serial, function, *args, ok, &slot);
        if (slot.deferred) return;
        inFlight->Release();
        if (flags & kCallNoReply) return;
        if (auto c = weak.lock()) c->Send(ReplyFrame(id, ok, payload));
      });
      return;
    }
    case TFrameKind::Reply: {
      std::uint32_t id = r.U32();
      std::uint8_t status = r.U8();
      std::shared_ptr<TPendingCall> call;
      {
        std::lock_guard lk(conn->callsMu);
        auto it = conn->calls.find(id);
        if (it != conn->calls.end()) {
          call = it->second;
          conn->calls.erase(it);
        }
      }
      if (status == kReplyOk) {
        TNetBytes result = r.Rest();
        if (call) call->Finish(std::move(result), nullptr);
      } else if (status == kReplyError) {
        TNetErrorInfo info = ReadErrorInfo(r);
        if (call) call->Finish({}, std::make_exception_ptr(ENetRemoteError(conn->peerName, std::move(info))));
      } else {
        throw ENetProtocolError("Bad reply status");
      }
      return;
    }
    case TFrameKind::Listen:
    case TFrameKind::Unlisten: {
      std::int32_t no = r.I32();
      r.ExpectEnd();
      std::lock_guard lk(mu);
      if (kind == TFrameKind::Listen)
        registrations[no].insert(conn->peerUpper);
      else if (auto it = registrations.find(no); it != registrations.end())
        it->second.erase(conn->peerUpper);
      return;
    }
    case TFrameKind::Event:
    case TFrameKind::Fire: {
      std::int32_t no = r.I32();
      if (IsKernelEvent(no)) {
        Log("Station " + s.StationName + " refused kernel event " + std::to_string(no) + " sent by station " +
            conn->peerName + " (" + conn->peerAddress + ")");
        return;
      }
      TNetBytes data = r.Rest();
      DeliverLocal(no, kind == TFrameKind::Event ? conn->peerUpper : self, conn->peerName, data);
      return;
    }
    case TFrameKind::Bye:
      conn->Close("station " + conn->peerName + " stopped");
      return;
    default:
      throw ENetProtocolError("Unknown frame kind");
  }
}

// ---------------------------------------------------------------------------
// TNetKernel

TNetKernel::TNetKernel(TNetSettings settings) : d_(std::make_shared<Impl>(std::move(settings))) {
  d_->weakSelf = d_;
  if (!ValidName(d_->s.StationName))
    throw ENetError(kNetErrUnknownStation, "Station name must have 1 to 31 printable characters");
}

TNetKernel::~TNetKernel() { Stop(); }

void TNetKernel::Start() {
  if (d_->running) return;
  d_->stopping = false;
  {
    std::lock_guard lk(d_->jobsMu);
    d_->draining = false;
  }
  if (nettls::Enabled(d_->s)) {
    d_->serverTls = nettls::MakeContext(d_->s, true);
    d_->clientTls = nettls::MakeContext(d_->s, false);
    d_->tls = true;
  }
  if (d_->s.Listen) {
    try {
      auto addr = asio::ip::make_address(d_->s.ListenAddress);
      auto acc = std::make_unique<tcp::acceptor>(d_->io);
      tcp::endpoint ep(addr, d_->s.ListenPort);
      const int listener = OpenCloseOnExecSocket(ep.protocol().family(), SOCK_STREAM, IPPROTO_TCP);
      error_code assigned;
      acc->assign(ep.protocol(), listener, assigned);
      if (assigned) {
        ::close(listener);
        throw boost::system::system_error(assigned);
      }
      acc->set_option(tcp::acceptor::reuse_address(true));
      acc->bind(ep);
      acc->listen();
      d_->port = acc->local_endpoint().port();
      d_->acceptor = std::move(acc);
    } catch (const std::runtime_error& e) {  // Asio's errors and the socket's own
      throw ENetError(kNetErrConnection, "Station " + d_->s.StationName + " can not listen on " + d_->s.ListenAddress +
                                             ":" + std::to_string(d_->s.ListenPort) + ": " + e.what());
    }
    d_->DoAccept();
  }
  d_->io.restart();
  d_->work.emplace(d_->io.get_executor());
  d_->running = true;
  d_->ioThread = std::thread([d = d_.get()] { d->io.run(); });
}

void TNetKernel::Stop() {
  if (!d_->running.exchange(false)) return;
  TBatonRelease release;
  TNetBytes data(40, 0);
  PutName32(data, 8, d_->s.StationName);
  d_->DeliverLocal(kNetEventStopped, d_->self, d_->s.StationName, data);
  d_->stopping = true;
  auto finished = std::make_shared<std::promise<void>>();
  asio::post(d_->io, [d = d_.get(), finished] {
    error_code ignored;
    if (d->acceptor) d->acceptor->close(ignored);
    std::vector<TConnectionPtr> conns;
    std::vector<std::shared_ptr<asio::steady_timer>> timers;
    {
      std::lock_guard lk(d->mu);
      conns.assign(d->all.begin(), d->all.end());
      timers.swap(d->reconnectTimers);
    }
    for (auto& t : timers) t->cancel();
    for (auto& c : conns) {
      if (c->state == TConnection::TState::Open) {
        TNetBytes f;
        auto start = BeginFrame(f, TFrameKind::Bye);
        FinishFrame(f, start);
        c->SendAndClose(std::move(f), "the station is stopping");
      } else {
        c->Close("the station is stopping");
      }
    }
    finished->set_value();
  });
  finished->get_future().wait();
  // Give the goodbyes a moment to leave; connections that do not drain are cut.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    {
      std::lock_guard lk(d_->mu);
      if (d_->all.empty()) break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  asio::post(d_->io, [d = d_.get()] {
    std::vector<TConnectionPtr> conns;
    {
      std::lock_guard lk(d->mu);
      conns.assign(d->all.begin(), d->all.end());
    }
    for (auto& c : conns) c->Close("the station is stopping");
    d->acceptor.reset();
  });
  d_->work.reset();
  d_->ioThread.join();
  d_->DrainJobs();
  std::lock_guard lk(d_->mu);
  d_->peers.clear();
  d_->all.clear();
  d_->dialing.clear();
  d_->dialWaiters.clear();
  for (auto it = d_->subs.begin(); it != d_->subs.end();)
    it = it->second.server == d_->self ? std::next(it) : d_->subs.erase(it);
  d_->registrations.clear();
  d_->users.clear();
}

bool TNetKernel::Running() const { return d_->running; }
const std::string& TNetKernel::StationName() const { return d_->s.StationName; }
std::uint16_t TNetKernel::Port() const { return d_->port; }

void TNetKernel::SetServerAddress(const std::string& station, const std::string& hostPort) {
  std::lock_guard lk(d_->mu);
  d_->servers[Upper(station)] = hostPort;
}

std::string TNetKernel::ServerAddress(const std::string& station) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->servers.find(Upper(station));
  return it == d_->servers.end() ? std::string() : it->second;
}

bool TNetKernel::UsesTls() const { return d_->tls; }

std::string TNetKernel::TrustedCAFile() const {
  if (!d_->tls) return {};
  return d_->s.CAFile.empty() ? d_->s.CertFile : d_->s.CAFile;
}

void TNetKernel::SetCallHandler(TCallHandler handler) {
  d_->handler.store(std::make_shared<const TCallHandler>(std::move(handler)));
}

void TNetKernel::SetCallRunner(TCallRunner runner) {
  d_->runner.store(std::make_shared<const TCallRunner>(std::move(runner)));
}

void TNetKernel::SetCallScreen(TCallScreen screen) {
  d_->screen.store(std::make_shared<const TCallScreen>(std::move(screen)));
}

TNetCallCounts TNetKernel::CallCounts() const { return {d_->screenedCalls.load(), d_->queuedCalls.load()}; }

void TNetKernel::SetQuickFunctions(const std::vector<std::string>& functions) {
  auto names = std::make_shared<std::set<std::string>>();
  for (auto& f : functions) names->insert(Upper(f));
  d_->quick.store(std::move(names));
}

void TNetKernel::SetExtConnectCallback(TExtConnectCallback callback) {
  std::lock_guard lk(d_->mu);
  d_->ext = std::move(callback);
}

std::string TNetKernel::CurrentRPCFromServer() { return tCurrentCaller; }

std::uint64_t TNetKernel::CurrentRPCConnection() { return tCurrentConnection; }

TNetHandshakeCounts TNetKernel::HandshakeCounts() const {
  TNetHandshakeCounts counts;
  std::lock_guard lk(d_->mu);
  for (const auto& c : d_->all)
    if (c->countedHandshake) {
      ++counts.Pending;
      counts.Heard += c->heardFrom ? 1 : 0;
    }
  return counts;
}

bool TNetKernel::ConnectionOpen(std::uint64_t serial) const {
  std::lock_guard lk(d_->mu);
  for (const auto& [name, conn] : d_->peers)
    if (conn->serial == serial) return true;
  return false;
}

namespace {

void CheckFunctionName(const std::string& function) {
  if (function.empty() || function.size() > kMaxNameLength)
    throw ENetError(kNetErrUnknownFunction, "Function name must have 1 to 31 characters: " + function);
}

TNetBytes CallFrame(std::uint8_t flags, int timeoutMs, const std::string& function, const TNetBytes& args) {
  TNetBytes f;
  f.reserve(kHeaderSize + 1 + 4 + 1 + 4 + 1 + function.size() + args.size());
  auto start = BeginFrame(f, TFrameKind::Call);
  TWriter w(f);
  w.U32(0);  // the call id, set on the network thread
  w.U8(flags);
  w.I32(timeoutMs);
  w.ShortString(function);
  w.Bytes(args.data(), args.size());
  FinishFrame(f, start);
  return f;
}

// The process runs on the real clock (tests may install one they move).
bool OnSteadyClock() { return dynamic_cast<SteadyClock*>(&CurrentClock()) != nullptr; }

void PatchCallId(TNetBytes& f, std::uint32_t id) {
  for (int i = 0; i < 4; ++i) f[kHeaderSize + 1 + i] = static_cast<std::uint8_t>(id >> (8 * i));
}

}  // namespace

TNetBytes TNetKernel::Call(const std::string& server, const std::string& function, const TNetBytes& args,
                           int timeoutMs) {
  CheckFunctionName(function);
  if (!d_->running) throw ENetError(kNetErrConnection, "Network kernel of " + d_->s.StationName + " is not running");
  std::string upper = Upper(server);
  if (upper == d_->self) {
    bool ok = false;
    TNetBytes payload = d_->RunHandler(d_->s.StationName, 0, function, args, ok);
    if (ok) return payload;
    TReader r(payload);
    throw ENetRemoteError(d_->s.StationName, ReadErrorInfo(r));
  }
  if (args.size() + 64 > d_->s.MaxFrameSize)
    throw ENetError(kNetErrCallFailed, "Arguments of " + function + " exceed the frame size limit");
  auto call = std::make_shared<TPendingCall>();
  auto frame = std::make_shared<TNetBytes>(CallFrame(0, timeoutMs, function, args));
  auto placed = std::make_shared<std::pair<std::weak_ptr<TConnection>, std::uint32_t>>();
  Impl* d = d_.get();
  TConnectionPtr open;
  {
    // An open connection takes the call from this thread; otherwise the
    // network thread connects first.
    std::lock_guard lk(d->mu);
    auto it = d->peers.find(upper);
    if (it != d->peers.end()) open = it->second;
  }
  std::uint32_t openId = 0;
  const bool direct = open && open->PlaceCall(call, openId);
  if (direct) {
    *placed = {open, openId};
    PatchCallId(*frame, openId);
    open->Send(frame);
  } else
    asio::post(d->io, [d, upper, call, frame, placed] {
      d->GetConnection(upper, [call, frame, placed](TConnectionPtr conn, std::exception_ptr err) {
        if (err) return call->Finish({}, err);
        {
          std::lock_guard g(call->m);
          if (call->done) return;
        }
        std::uint32_t id = 0;
        if (!conn->PlaceCall(call, id)) return call->Finish({}, ConnectionError(conn->peerName, conn->CloseReason()));
        *placed = {conn, id};
        PatchCallId(*frame, id);
        conn->Send(frame);
      });
    });
  // A task waiting for its answer lets the other tasks run. The time-out runs
  // on the process clock, so tests can move it; on the real clock the caller
  // reads the connection itself meanwhile, where it can.
  TBatonRelease release;
  std::int64_t waitMs = timeoutMs < 0 ? -1 : timeoutMs;
  if (direct && OnSteadyClock()) {
    const std::int64_t start = SteadyNowMs();
    constexpr std::int64_t kForever = std::int64_t(1) << 50;
    open->ReadForReply(*call, timeoutMs < 0 ? start + kForever : start + timeoutMs);
    if (timeoutMs >= 0) waitMs = std::max<std::int64_t>(0, timeoutMs - (SteadyNowMs() - start));
  }
  std::unique_lock lk(call->m);
  if (!ClockWait(lk, call->cv, waitMs, [&] { return call->done; })) {
    call->done = true;
    lk.unlock();
    asio::post(d->io, [placed] {
      if (auto c = placed->first.lock()) {
        std::lock_guard g(c->callsMu);
        c->calls.erase(placed->second);
      }
    });
    throw ENetError(kNetErrTimeout, "Remote call " + function + " to " + server + " timed out after " +
                                        std::to_string(timeoutMs) + " ms");
  }
  if (call->error) std::rethrow_exception(call->error);
  return std::move(call->result);
}

void TNetKernel::CallNoWait(const std::string& server, const std::string& function, const TNetBytes& args) {
  CheckFunctionName(function);
  if (!d_->running) return;
  std::string upper = Upper(server);
  if (upper == d_->self) {
    auto a = std::make_shared<TNetBytes>(args);
    Impl* d = d_.get();
    d->RunJob([d, function, a] {
      bool ok;
      d->RunHandler(d->s.StationName, 0, function, *a, ok);
    });
    return;
  }
  auto frame = std::make_shared<TNetBytes>(CallFrame(kCallNoReply, 0, function, args));
  Impl* d = d_.get();
  // An open connection takes it from this thread, as Call does, so that calls
  // made one after another leave in that order.
  TConnectionPtr open;
  {
    std::lock_guard lk(d->mu);
    auto it = d->peers.find(upper);
    if (it != d->peers.end()) open = it->second;
  }
  if (open) {
    open->Send(frame);
    return;
  }
  asio::post(d->io, [d, upper, frame] {
    d->GetConnection(upper, [frame](TConnectionPtr conn, std::exception_ptr err) {
      if (!err) conn->Send(frame);
    });
  });
}

void TNetKernel::Connect(const std::string& server, int timeoutMs) {
  if (!d_->running) throw ENetError(kNetErrConnection, "Network kernel of " + d_->s.StationName + " is not running");
  std::string upper = Upper(server);
  if (upper == d_->self) return;
  {
    // A station already connected answers here: the network thread may be
    // delivering a backlog of events, which a station's own command (a
    // listen, a collection's load) must not wait behind.
    std::lock_guard lk(d_->mu);
    if (!d_->stopping && d_->peers.count(upper) != 0) return;
  }
  auto result = std::make_shared<std::promise<void>>();
  auto future = result->get_future();
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, result] {
    d->GetConnection(upper, [result](TConnectionPtr, std::exception_ptr err) {
      if (err)
        result->set_exception(err);
      else
        result->set_value();
    });
  });
  int limit = timeoutMs < 0 ? d_->s.HandshakeTimeout + 1000 : timeoutMs;
  TBatonRelease release;
  if (future.wait_for(std::chrono::milliseconds(limit)) != std::future_status::ready)
    throw ENetError(kNetErrTimeout, "Connecting to station " + server + " timed out");
  future.get();
}

bool TNetKernel::IsConnected(const std::string& station) const {
  std::string upper = Upper(station);
  std::lock_guard lk(d_->mu);
  return upper == d_->self ? d_->running.load() : d_->peers.count(upper) > 0;
}

void TNetKernel::Disconnect(const std::string& station) {
  std::string upper = Upper(station);
  {
    std::lock_guard lk(d_->mu);
    d_->noReconnect.insert(upper);
  }
  if (!d_->running) return;
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, done] {
    std::vector<TConnectionPtr> conns;
    {
      std::lock_guard lk(d->mu);
      for (auto& c : d->all)
        if (c->peerUpper == upper) conns.push_back(c);
    }
    for (auto& c : conns) c->Close("disconnected by " + d->s.StationName);
    done->set_value();
  });
  TBatonRelease release;
  future.wait();
}

std::string TNetKernel::PeerAddress(const std::string& station) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->peers.find(Upper(station));
  return it == d_->peers.end() ? std::string() : it->second->peerAddress;
}

std::int32_t TNetKernel::Listen(std::int32_t eventNo, const std::string& server, TEventSink sink, bool tellServer) {
  std::string upper = Upper(server);
  if (upper != d_->self) Connect(server);
  std::int32_t handle;
  TConnectionPtr conn;
  {
    std::lock_guard lk(d_->mu);
    if (upper != d_->self) {
      auto it = d_->peers.find(upper);
      if (it == d_->peers.end()) throw ENetError(kNetErrConnection, "Connection to station " + server + " was lost");
      conn = it->second;
    }
    handle = d_->nextHandle++;
    if (d_->nextHandle <= 0) d_->nextHandle = 1;
    d_->subs[handle] = Impl::TSub{eventNo, upper, std::move(sink)};
  }
  if (conn && tellServer) {
    auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Listen, eventNo, nullptr));
    conn->Send(frame);
  }
  return handle;
}

bool TNetKernel::StopListen(std::int32_t handle) {
  TConnectionPtr conn;
  std::int32_t eventNo;
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->subs.find(handle);
    if (it == d_->subs.end()) return false;
    eventNo = it->second.eventNo;
    std::string server = it->second.server;
    d_->subs.erase(it);
    if (server == d_->self) return true;
    for (auto& [h, sub] : d_->subs)
      if (sub.eventNo == eventNo && sub.server == server) return true;
    auto p = d_->peers.find(server);
    if (p != d_->peers.end()) conn = p->second;
  }
  if (conn) {
    auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Unlisten, eventNo, nullptr));
    conn->Send(frame);
  }
  return true;
}

void TNetKernel::RegisterServerEvent(std::int32_t eventNo, const std::string& station) {
  std::lock_guard lk(d_->mu);
  d_->registrations[eventNo].insert(Upper(station));
}

void TNetKernel::SendEvent(std::int32_t eventNo, const TNetBytes& data, const std::vector<std::string>& stations) {
  std::set<std::string> only;
  for (auto& s : stations) only.insert(Upper(s));
  std::vector<TConnectionPtr> targets;
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->registrations.find(eventNo);
    if (it == d_->registrations.end()) return;
    for (auto& st : it->second) {
      if (!only.empty() && !only.count(st)) continue;
      auto p = d_->peers.find(st);
      if (p != d_->peers.end()) targets.push_back(p->second);
    }
  }
  if (targets.empty()) return;
  // From this thread, as a reply is sent: an idle connection takes the frame
  // at once, without waking the network thread; a busy one queues it.
  auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Event, eventNo, &data));
  for (auto& c : targets) c->Send(frame, true);
}

void TNetKernel::FireEvent(const std::string& server, std::int32_t eventNo, const TNetBytes& data) {
  std::string upper = Upper(server);
  if (upper == d_->self) return d_->DeliverLocal(eventNo, d_->self, d_->s.StationName, data);
  if (!d_->running) return;
  auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Fire, eventNo, &data));
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, frame] {
    d->GetConnection(upper, [frame](TConnectionPtr conn, std::exception_ptr err) {
      if (!err) conn->Send(frame);
    });
  });
}

std::vector<std::string> TNetKernel::EventClientNames(std::int32_t eventNo) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->registrations.find(eventNo);
  if (it == d_->registrations.end()) return {};
  return {it->second.begin(), it->second.end()};
}

void TNetKernel::SetStationUserId(const std::string& station, std::int32_t userId) {
  std::lock_guard lk(d_->mu);
  const std::string upper = Upper(station);
  d_->users[upper] = userId;
  // Its unread bytes count against its user's budget from now on.
  if (auto it = d_->peers.find(upper); it != d_->peers.end())
    it->second->SetBudgetKey(userId != 0 ? "user " + std::to_string(userId) : "");
}

std::int32_t TNetKernel::StationUserId(const std::string& station) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->users.find(Upper(station));
  return it == d_->users.end() ? 0 : it->second;
}

void TNetKernel::SetSecurityCheck(std::function<bool(std::int32_t, std::int32_t)> check) {
  std::lock_guard lk(d_->mu);
  d_->securityCheck = std::move(check);
}

bool TNetKernel::CheckSecurity(std::int32_t right, const std::string& station) const {
  std::string upper = Upper(station);
  std::function<bool(std::int32_t, std::int32_t)> check;
  std::int32_t user = 0;
  {
    std::lock_guard lk(d_->mu);
    if (upper != d_->self && !d_->peers.count(upper)) return false;
    check = d_->securityCheck;
    auto it = d_->users.find(upper);
    if (it != d_->users.end()) user = it->second;
  }
  return !check || check(user, right);
}

}  // namespace vq
