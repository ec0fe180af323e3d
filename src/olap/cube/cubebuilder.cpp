#include "olap/cube/cubebuilder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/values/stdtypes.h"
#include "domain/olap/olapitems.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "olap/cube/cryptstream.h"
#include "olap/cube/cubefile.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

extern char** environ;

namespace vq {

namespace {

constexpr const char* kBuilderProgramName = "vq7-cubebuild";
constexpr size_t kMutexPageSize = 4096;
constexpr size_t kRequestMutexOffset = 0;
constexpr size_t kAliveMutexOffset = 64;
// The wait results "Cube builder stopped (%d)" reports.
constexpr int kBuilderEnded = 1;
constexpr int kWaitTimedOut = 258;
constexpr int kWaitFailed = -1;

[[noreturn]] void RaiseSystemError(const std::string& prefix, int code) {
  throw EOSError(prefix + (code != 0 ? std::strerror(code) : "A Win32 API function failed"), code);
}

// --- the block's fields

template <class T>
T Get(const uint8_t* block, size_t offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

template <class T>
void Put(uint8_t* block, size_t offset, T value) {
  std::memcpy(block + offset, &value, sizeof value);
}

std::string GetShortString(const uint8_t* block, size_t offset, size_t limit) {
  const size_t length = std::min<size_t>(block[offset], limit);
  return std::string(reinterpret_cast<const char*>(block + offset + 1), length);
}

void PutShortString(uint8_t* block, size_t offset, const std::string& text, size_t limit) {
  const size_t length = std::min(text.size(), limit);
  block[offset] = uint8_t(length);
  std::memcpy(block + offset + 1, text.data(), length);
}

// The exchange files' key: the two words of the block's creation time.
std::pair<uint32_t, uint32_t> KeyOf(double created) {
  uint64_t bits = 0;
  std::memcpy(&bits, &created, sizeof bits);
  return {uint32_t(bits), uint32_t(bits >> 32)};
}

// --- events (manual reset) and robust mutexes

void SetEvent(int fd) {
  const uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void ResetEvent(int fd) {
  uint64_t value = 0;
  while (::read(fd, &value, sizeof value) > 0 || errno == EINTR) {
  }
}

void InitRobustMutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

// A holder that died leaves the mutex taken and consistent again.
bool Taken(int rc, pthread_mutex_t* mutex) {
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(mutex);
    return true;
  }
  return rc == 0;
}

bool TryTake(pthread_mutex_t* mutex) { return Taken(pthread_mutex_trylock(mutex), mutex); }

bool TakeWithin(pthread_mutex_t* mutex, int32_t limitMs) {
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += limitMs / 1000;
  until.tv_nsec += long(limitMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    ++until.tv_sec;
    until.tv_nsec -= 1000000000L;
  }
  TBatonRelease waiting;
  return Taken(pthread_mutex_timedlock(mutex, &until), mutex);
}

// A shared mapping with its descriptor; unmapped and closed at the end.
struct TSharedPage {
  int Fd = -1;
  uint8_t* Data = nullptr;
  size_t Size = 0;

  TSharedPage() = default;
  TSharedPage(int fd, size_t size, const char* what) : Fd(fd), Size(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      const int code = errno;
      ::close(fd);
      Fd = -1;
      RaiseSystemError(what, code);
    }
    Data = static_cast<uint8_t*>(p);
  }
  ~TSharedPage() {
    if (Data != nullptr) ::munmap(Data, Size);
    if (Fd >= 0) ::close(Fd);
  }
  TSharedPage(const TSharedPage&) = delete;
  TSharedPage& operator=(const TSharedPage&) = delete;
  pthread_mutex_t* MutexAt(size_t offset) const { return reinterpret_cast<pthread_mutex_t*>(Data + offset); }
};

std::unique_ptr<TSharedPage> MakeSharedPage(const char* name, size_t size) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) RaiseSystemError("CreateFileMapping:", errno);
  if (::ftruncate(fd, off_t(size)) != 0) {
    const int code = errno;
    ::close(fd);
    RaiseSystemError("CreateFileMapping:", code);
  }
  return std::make_unique<TSharedPage>(fd, size, "MapViewOfFile:");
}

// --- process-wide state

std::string TempFolder() {
  if (!CubeBuilderSettings().TempFolder.empty()) return CubeBuilderSettings().TempFolder;
  static const std::string folder = [] {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
      if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return std::string(value);
    return std::string("/tmp");
  }();
  return folder;
}

std::string ExecutableFolder() {
  std::array<char, 4096> path{};
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  std::string file(path.data(), size_t(n));
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

std::string BuilderProgram() {
  const std::string& configured = CubeBuilderSettings().Program;
  return configured.empty() ? ExecutableFolder() + "/" + kBuilderProgramName : configured;
}

struct TBuilderSlot {
  tCubeBuilderInt* Builder = nullptr;
  // The mutex page of the process last started for this number.
  std::shared_ptr<TSharedPage> Alive;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::array<TBuilderSlot, kMaxCubeBuilders + 1>& BuilderTable() {
  static std::array<TBuilderSlot, kMaxCubeBuilders + 1> table;
  return table;
}

tCubeBuilderInt*& SharedBuilder() {
  static tCubeBuilderInt* shared = nullptr;
  return shared;
}

// An exchange file in the temporary folder, gone with its last descriptor.
int MakeExchangeFile(const char* prefix) {
  std::string name = TempFolder() + "/" + prefix + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) RaiseSystemError(Format("CreateFile(%s): ", {name}), errno);
  ::unlink(name.c_str());
  return fd;
}

int OpenProcessFd(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

TCubeBuilderSettings& CubeBuilderSettings() {
  static TCubeBuilderSettings settings;
  return settings;
}

struct tCubeBuilderInt::TImpl {
  tCubeBuilderInt* Owner = nullptr;
  bool Connected = false;
  int Number = 0;
  std::unique_ptr<TSharedPage> Block;
  std::shared_ptr<TSharedPage> Mutexes;
  int DataFd = -1, StructFd = -1, OutFd = -1;
  int RequestEvent = -1, DoneEvent = -1;
  std::unique_ptr<TCryptStream> Data, Struct, Out;
  pid_t Process = 0;
  int ProcessFd = -1;
  bool HoldsRequest = false;

  ~TImpl() { Disconnect(); }

  pthread_mutex_t* RequestMutex() const { return Mutexes->MutexAt(kRequestMutexOffset); }
  pthread_mutex_t* AliveMutex() const { return Mutexes->MutexAt(kAliveMutexOffset); }
  uint8_t* B() const { return Block->Data; }

  void Connect();
  void Disconnect();
  void TakeRequest();
  void ReleaseRequest();
  void SendRequest(const std::string& text, uint8_t command);
  void StartProcess();
  void ForgetProcess(bool reap);
  void WaitForResult();
};

void tCubeBuilderInt::TImpl::Connect() {
  Block = MakeSharedPage("cube builder block", kCubeBuilderBlockSize);
  std::memset(B(), 0, kCubeBuilderBlockSize);
  Put<uint32_t>(B(), cubeblock::Tag, kCubeBuilderTag);
  RequestEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  DoneEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (RequestEvent < 0 || DoneEvent < 0) RaiseSystemError("CreateEvent:", errno);
  Mutexes = MakeSharedPage("cube builder mutexes", kMutexPageSize);
  InitRobustMutex(RequestMutex());
  InitRobustMutex(AliveMutex());
  DataFd = MakeExchangeFile("CuD");
  StructFd = MakeExchangeFile("CuS");
  OutFd = MakeExchangeFile("CuO");
  // The block names the descriptors as the builder process gets them.
  Put<int32_t>(B(), cubeblock::DataHandle, cubebuilderfd::Data);
  Put<int32_t>(B(), cubeblock::StructHandle, cubebuilderfd::Struct);
  Put<int32_t>(B(), cubeblock::OutHandle, cubebuilderfd::Out);
  Put<int32_t>(B(), cubeblock::RequestEvent, cubebuilderfd::RequestEvent);
  Put<int32_t>(B(), cubeblock::DoneEvent, cubebuilderfd::DoneEvent);
  Put<int32_t>(B(), cubeblock::RequestMutex, cubebuilderfd::Mutexes);
  Put<int32_t>(B(), cubeblock::AliveMutex, cubebuilderfd::Mutexes);
  Put<int32_t>(B(), cubeblock::HostPid, int32_t(::getpid()));
  B()[581] = 0;
  const double created = ProgramNow().Value();
  Put<double>(B(), cubeblock::Created, created);
  {
    std::lock_guard lock(TableLock());
    auto& table = BuilderTable();
    for (int n = 1; n <= kMaxCubeBuilders && Number == 0; ++n) {
      TBuilderSlot& slot = table[size_t(n)];
      if (slot.Builder != nullptr) continue;
      if (slot.Alive != nullptr) {
        pthread_mutex_t* alive = slot.Alive->MutexAt(kAliveMutexOffset);
        if (!TryTake(alive)) continue;
        pthread_mutex_unlock(alive);
      }
      slot.Alive = Mutexes;
      slot.Builder = Owner;
      Number = n;
    }
  }
  if (Number == 0) throw Exception("Too many builders started");
  const auto [key1, key2] = KeyOf(created);
  Data = std::make_unique<TCryptStream>(DataFd, key1, key2, Get<int64_t>(B(), cubeblock::DataSize));
  Struct = std::make_unique<TCryptStream>(StructFd, key1, key2, Get<int64_t>(B(), cubeblock::StructSize));
  Out = std::make_unique<TCryptStream>(OutFd, key1, key2, 0);
  Connected = true;
}

void tCubeBuilderInt::TImpl::Disconnect() {
  Data.reset();
  Struct.reset();
  Out.reset();
  bool stopped = false;
  if (Block != nullptr && Mutexes != nullptr) {
    B()[cubeblock::Command] = kCubeBuilderStop;
    if (TryTake(RequestMutex())) {
      SetEvent(RequestEvent);
      pthread_mutex_unlock(RequestMutex());
      if (Process != 0) {
        // The builder ends on its own; one that does not within the limit is ended.
        pollfd ended{ProcessFd, POLLIN, 0};
        {
          TBatonRelease waiting;
          if (ProcessFd >= 0 && ::poll(&ended, 1, CubeBuilderSettings().WaitLimitMs) <= 0) ::kill(Process, SIGKILL);
        }
        ForgetProcess(true);
      }
      stopped = true;
    } else if (RequestEvent >= 0) {
      SetEvent(RequestEvent);
    }
  }
  for (int* fd : {&DataFd, &StructFd, &OutFd, &RequestEvent, &DoneEvent})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  ForgetProcess(false);
  if (Number != 0) {
    std::lock_guard lock(TableLock());
    TBuilderSlot& slot = BuilderTable()[size_t(Number)];
    slot.Builder = nullptr;
    // A builder still at work keeps its number until its process lets go.
    if (stopped) slot.Alive.reset();
    Number = 0;
  }
  Mutexes.reset();
  Block.reset();
  Connected = false;
}

void tCubeBuilderInt::TImpl::TakeRequest() {
  if (!TakeWithin(RequestMutex(), CubeBuilderSettings().WaitLimitMs))
    throw tInterfacedException(Format("Cube builder stopped (%d)", {kWaitTimedOut}));
  HoldsRequest = true;
}

void tCubeBuilderInt::TImpl::ReleaseRequest() {
  if (!HoldsRequest) return;
  HoldsRequest = false;
  pthread_mutex_unlock(RequestMutex());
}

void tCubeBuilderInt::TImpl::ForgetProcess(bool reap) {
  if (Process != 0 && reap) ::waitpid(Process, nullptr, 0);
  if (ProcessFd >= 0) ::close(ProcessFd);
  ProcessFd = -1;
  Process = 0;
}

void tCubeBuilderInt::TImpl::StartProcess() {
  const std::string program = BuilderProgram();
  const std::string tmp = Format("%s/bc%d", {TempFolder(), Number});
  ::mkdir(tmp.c_str(), 0700);
  // The child's own TMP; the host's environment is left as it is.
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (std::strncmp(*e, "TMP=", 4) != 0) env.emplace_back(*e);
  env.push_back("TMP=" + tmp);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argument = Format("$%x", {cubebuilderfd::Block});
  std::string programArg = program;
  char* argv[] = {programArg.data(), argument.data(), nullptr};

  // Copies above the target numbers, so that no dup2 overwrites a source.
  const std::pair<int, int> handed[] = {
      {Block->Fd, cubebuilderfd::Block},           {DataFd, cubebuilderfd::Data},
      {StructFd, cubebuilderfd::Struct},           {OutFd, cubebuilderfd::Out},
      {RequestEvent, cubebuilderfd::RequestEvent}, {DoneEvent, cubebuilderfd::DoneEvent},
      {Mutexes->Fd, cubebuilderfd::Mutexes}};
  std::vector<int> copies;
  ScopeExit closeCopies([&copies] {
    for (int fd : copies) ::close(fd);
  });
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  ScopeExit freeActions([&actions] { posix_spawn_file_actions_destroy(&actions); });
  for (const auto& [from, to] : handed) {
    const int copy = ::fcntl(from, F_DUPFD_CLOEXEC, 100);
    if (copy < 0) RaiseSystemError("CreateProcess for " + program + ": ", errno);
    copies.push_back(copy);
    posix_spawn_file_actions_adddup2(&actions, copy, to);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  ScopeExit freeAttr([&attr] { posix_spawnattr_destroy(&attr); });
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
  if (rc != 0) RaiseSystemError("CreateProcess for " + program + ": ", rc);
  ::setpriority(PRIO_PROCESS, id_t(pid), 5);
  Process = pid;
  ProcessFd = OpenProcessFd(pid);
}

void tCubeBuilderInt::TImpl::SendRequest(const std::string& text, uint8_t command) {
  Data->FlushWindow();
  Struct->FlushWindow();
  Put<int64_t>(B(), cubeblock::DataSize, Data->Size());
  Put<int64_t>(B(), cubeblock::StructSize, Struct->Size());
  PutShortString(B(), cubeblock::RequestText, text, 100);
  Put<int32_t>(B(), cubeblock::ErrorFlag, 0);
  B()[cubeblock::Command] = command;
  SetEvent(RequestEvent);
  if (Process != 0 && ::waitpid(Process, nullptr, WNOHANG) == Process) {
    if (ProcessFd >= 0) ::close(ProcessFd);
    ProcessFd = -1;
    Process = 0;
  }
  if (Process != 0 && TryTake(AliveMutex())) {
    // Running without holding its alive mutex: not a builder to talk to.
    pthread_mutex_unlock(AliveMutex());
    ForgetProcess(false);
  }
  if (Process == 0) StartProcess();
  ReleaseRequest();
}

void tCubeBuilderInt::TImpl::WaitForResult() {
  pollfd waits[2] = {{DoneEvent, POLLIN, 0}, {ProcessFd, POLLIN, 0}};
  int ready = 0;
  {
    TBatonRelease waiting;
    do {
      ready = ::poll(waits, ProcessFd >= 0 ? 2 : 1, CubeBuilderSettings().WaitLimitMs);
    } while (ready < 0 && errno == EINTR);
  }
  if (ready <= 0 || (waits[0].revents & POLLIN) == 0) {
    const int result = ready == 0 ? kWaitTimedOut : ready < 0 ? kWaitFailed : kBuilderEnded;
    // A builder that gives no answer is ended, so the next request starts afresh.
    if (Process != 0 && result != kBuilderEnded) ::kill(Process, SIGKILL);
    ForgetProcess(true);
    throw tInterfacedException(Format("Cube builder stopped (%d)", {result}));
  }
  ResetEvent(DoneEvent);
  TakeRequest();
  Out->Reset(Get<int64_t>(B(), cubeblock::OutSize));
  Data->Reset(0);
  Data->SetSize64(0);
  Struct->Reset(0);
  Struct->SetSize64(0);
}

tCubeBuilderInt::tCubeBuilderInt() : impl_(std::make_unique<TImpl>()) { impl_->Owner = this; }

tCubeBuilderInt::~tCubeBuilderInt() = default;

int tCubeBuilderInt::BuilderNumber() const { return impl_->Number; }

pid_t tCubeBuilderInt::BuilderProcess() const { return impl_->Process; }

void tCubeBuilderInt::cubeBuildTree(const std::string& cubeName, const std::string& dataFile,
                                    const std::string& cubeStruct, const std::string& filterItems,
                                    const std::string& filteredValues, std::string& tree) {
  TImpl& d = *impl_;
  if (!d.Connected) d.Connect();
  ScopeExit release([&d] { d.ReleaseRequest(); });
  d.TakeRequest();
  ResetEvent(d.DoneEvent);
  d.Data->Reset(0);
  d.Data->SetSize64(0);
  d.Struct->Reset(0);
  d.Struct->SetSize64(0);
  if (dataFile.empty()) AssertFailed("TCubeBuilderInt.cubeBuildTree: filename missing", __FILE__, __LINE__);
  WriteCryptString(*d.Data, filterItems);
  WriteCryptString(*d.Data, filteredValues);
  WriteCryptString(*d.Data, dataFile);
  if (cubeStruct.empty()) AssertFailed("TCubeBuilderInt.cubeBuildTree: cube structure is empty", __FILE__, __LINE__);
  WriteCryptString(*d.Struct, cubeStruct);
  d.SendRequest(cubeName, kCubeBuilderBuildTree);
  d.WaitForResult();
  if (Get<int32_t>(d.B(), cubeblock::BuilderVersion) <= kCubeBuilderMinVersion)
    AssertFailed("TCubeBuilderInt.cubeBuildTree: illegal version of zavarar.exe, need 7.4.16.1+", __FILE__, __LINE__);
  if (Get<int32_t>(d.B(), cubeblock::ErrorFlag) != 0) throw Exception(GetShortString(d.B(), cubeblock::ErrorText, 255));
  tree = ReadAllAsString(*d.Out);
}

tCubeBuilderInt* AcquireBuilder() {
  {
    std::lock_guard lock(TableLock());
    tCubeBuilderInt*& shared = SharedBuilder();
    if (shared == nullptr) shared = new tCubeBuilderInt;
    if (!shared->inUse_) {
      shared->inUse_ = true;
      return shared;
    }
  }
  auto* own = new tCubeBuilderInt;
  own->inUse_ = true;
  return own;
}

void ReleaseBuilder(tCubeBuilderInt* builder) {
  if (builder == nullptr) return;
  {
    std::lock_guard lock(TableLock());
    builder->inUse_ = false;
    if (builder == SharedBuilder()) return;
  }
  delete builder;
}

void FreeSharedCubeBuilder() {
  tCubeBuilderInt* shared = nullptr;
  {
    std::lock_guard lock(TableLock());
    std::swap(shared, SharedBuilder());
  }
  delete shared;
}

void BuildCubeTree(int32_t server, int32_t cube, const std::string& cubeStruct, const std::string& filterItems,
                   const std::string& filteredValues, std::string& tree) {
  tree.clear();
  TReferentCollection* cubes = GetCollectionByRefNo(kOlapCubesRefNo, true, true);
  auto* item = cubes != nullptr ? cubes->Find<Tvq7OlapCube>(cube) : nullptr;
  if (item == nullptr) throw Exception(Format("Cube %d not found", {cube}));
  BuildCubeTreeFromFile(item->GetItemName(), GetCubeFile(item, server), cubeStruct, filterItems, filteredValues, tree);
}

void BuildCubeTreeFromFile(const std::string& cubeName, const std::string& file, const std::string& cubeStruct,
                           const std::string& filterItems, const std::string& filteredValues, std::string& tree) {
  tree.clear();
  struct stat info {};
  if (file.empty() || ::stat(file.c_str(), &info) != 0 || info.st_size == 0) return;
  // The report server moves the statuses on while cubes are built: once
  // the builder is given back the station reads them again, after a failed
  // request too (whose error is the one that passes on).
  ScopeExit refresh([] {
    if (TReferentCollection* statuses = GetCollectionByRefNo(kOlapCubeStatusesRefNo, false, false))
      statuses->LoadFromServer(true, "BuildCubeTree");
  });
  tCubeBuilderInt* builder = AcquireBuilder();
  ScopeExit release([builder] { ReleaseBuilder(builder); });
  builder->cubeBuildTree(cubeName, file, cubeStruct, filterItems, filteredValues, tree);
}

// --- the builder's side

int ParseCubeBuilderArgument(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '$') return -1;
  int value = 0;
  for (size_t i = 1; i < argument.size(); ++i) {
    const char c = char(std::tolower(static_cast<unsigned char>(argument[i])));
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0 || value > 0x7FFFFFF) return -1;
    value = value * 16 + digit;
  }
  return value;
}

struct TCubeBuilderAttach::TImpl {
  std::unique_ptr<TSharedPage> Block;
  std::unique_ptr<TSharedPage> Mutexes;
  uint8_t* B() const { return Block->Data; }
  pthread_mutex_t* RequestMutex() const { return Mutexes->MutexAt(kRequestMutexOffset); }
  pthread_mutex_t* AliveMutex() const { return Mutexes->MutexAt(kAliveMutexOffset); }
};

TCubeBuilderAttach::TCubeBuilderAttach(int blockFd, int32_t version) : impl_(std::make_unique<TImpl>()) {
  impl_->Block = std::make_unique<TSharedPage>(blockFd, kCubeBuilderBlockSize, "MapViewOfFile:");
  if (Get<uint32_t>(impl_->B(), cubeblock::Tag) != kCubeBuilderTag) throw Exception("bad host version");
  impl_->Mutexes =
      std::make_unique<TSharedPage>(Get<int32_t>(impl_->B(), cubeblock::AliveMutex), kMutexPageSize, "MapViewOfFile:");
  Taken(pthread_mutex_lock(impl_->AliveMutex()), impl_->AliveMutex());
  Put<int32_t>(impl_->B(), cubeblock::BuilderVersion, version);
}

TCubeBuilderAttach::~TCubeBuilderAttach() { pthread_mutex_unlock(impl_->AliveMutex()); }

void TCubeBuilderAttach::Serve(const TBuild& build) {
  TImpl& d = *impl_;
  uint8_t* b = d.B();
  const int requestEvent = Get<int32_t>(b, cubeblock::RequestEvent);
  const int doneEvent = Get<int32_t>(b, cubeblock::DoneEvent);
  const pid_t host = Get<int32_t>(b, cubeblock::HostPid);
  const auto [key1, key2] = KeyOf(Get<double>(b, cubeblock::Created));
  TCryptStream data(Get<int32_t>(b, cubeblock::DataHandle), key1, key2, 0);
  TCryptStream structure(Get<int32_t>(b, cubeblock::StructHandle), key1, key2, 0);
  TCryptStream out(Get<int32_t>(b, cubeblock::OutHandle), key1, key2, 0);
  for (;;) {
    pollfd request{requestEvent, POLLIN, 0};
    const int ready = ::poll(&request, 1, 1000);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) {
      if (::kill(host, 0) != 0 && errno == ESRCH) return;
      continue;
    }
    Taken(pthread_mutex_lock(d.RequestMutex()), d.RequestMutex());
    ScopeExit release([&d] { pthread_mutex_unlock(d.RequestMutex()); });
    ResetEvent(requestEvent);
    if (b[cubeblock::Command] == kCubeBuilderStop) return;
    if (b[cubeblock::Command] != kCubeBuilderBuildTree) continue;
    std::string result, error;
    try {
      TCubeBuildRequest r;
      r.CubeName = GetShortString(b, cubeblock::RequestText, 100);
      data.Reset(Get<int64_t>(b, cubeblock::DataSize));
      r.FilterItems = ReadCryptString(data);
      r.FilteredValues = ReadCryptString(data);
      r.DataFile = ReadCryptString(data);
      structure.Reset(Get<int64_t>(b, cubeblock::StructSize));
      r.CubeStruct = ReadCryptString(structure);
      result = build(r);
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "Cube build failed";
    }
    out.Reset(0);
    out.SetSize64(0);
    if (error.empty() && !result.empty()) out.WriteBuffer(result.data(), int64_t(result.size()));
    out.FlushWindow();
    Put<int64_t>(b, cubeblock::OutSize, error.empty() ? int64_t(result.size()) : 0);
    PutShortString(b, cubeblock::ErrorText, error, 255);
    Put<int32_t>(b, cubeblock::ErrorFlag, error.empty() ? 0 : 1);
    SetEvent(doneEvent);
  }
}

}  // namespace vq
