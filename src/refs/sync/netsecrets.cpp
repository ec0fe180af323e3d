#include "refs/sync/netsecrets.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/system/rpc.h"
#include "refs/items/referent.h"
#include "refs/streams/netreader.h"

namespace vq {

namespace {

std::mutex gSecretHooksMutex;
TItemSecretsFn gItemSecrets;
TKeepSecretsFn gKeepSecrets;
// Counts the settings of the hooks (under the mutex).
std::atomic<uint64_t> gHooksGeneration{1};

// The hooks as this thread took them last, taken again after they were set:
// a commit asks them for every item it reads and writes, the start-up
// routine sets them once. Callers copy what they call, so a setting that a
// call causes cannot replace the hook being called.
struct THookSnapshot {
  uint64_t generation = 0;
  TItemSecretsFn secrets;
  TKeepSecretsFn keep;
};

[[gnu::noinline]] void TakeHooks(THookSnapshot& snapshot) {
  std::lock_guard<std::mutex> lock(gSecretHooksMutex);
  snapshot.secrets = gItemSecrets;
  snapshot.keep = gKeepSecrets;
  snapshot.generation = gHooksGeneration.load(std::memory_order_relaxed);
}

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] const THookSnapshot& Hooks() {
  thread_local THookSnapshot snapshot;
  if (snapshot.generation != gHooksGeneration.load(std::memory_order_acquire)) TakeHooks(snapshot);
  return snapshot;
}

// The secrets of each stream being written for a station that may not see them.
std::mutex gScopesMutex;
std::vector<std::pair<const TStream*, std::vector<std::string>>> gScopes;
std::atomic<int> gScopeCount{0};

}  // namespace

void SetItemSecretsHooks(TItemSecretsFn secrets, TKeepSecretsFn keep) {
  std::lock_guard<std::mutex> lock(gSecretHooksMutex);
  gItemSecrets = std::move(secrets);
  gKeepSecrets = std::move(keep);
  gHooksGeneration.fetch_add(1, std::memory_order_release);
}

bool OnlyOwnWorkSeesSecrets(TReferentItem*) { return CurrentRPCConnection() == 0; }

bool CallerSeesSecrets(TReferentItem* item) { return CallerSeesSecretsHook(item); }

[[gnu::hot]] void CollectItemSecrets(TReferentItem* item, std::vector<std::string>& secrets) {
  if (item == nullptr) return;
  const TItemSecretsFn fn = Hooks().secrets;
  if (fn) fn(item, secrets);
}

TNetSecretScope::TNetSecretScope(const TStream& stream, std::vector<std::string> secrets) : stream_(&stream) {
  std::erase_if(secrets, [](const std::string& s) { return s.empty(); });
  if (secrets.empty()) return;
  std::lock_guard<std::mutex> lock(gScopesMutex);
  gScopes.emplace_back(stream_, std::move(secrets));
  gScopeCount.fetch_add(1);
  bound_ = true;
}

TNetSecretScope::~TNetSecretScope() {
  if (!bound_) return;
  std::lock_guard<std::mutex> lock(gScopesMutex);
  for (auto it = gScopes.begin(); it != gScopes.end(); ++it)
    if (it->first == stream_) {
      gScopes.erase(it);
      break;
    }
  gScopeCount.fetch_sub(1);
}

bool NetSecretsMasked() { return gScopeCount.load(std::memory_order_relaxed) > 0; }

bool IsMaskedNetSecret(const TStream* stream, const TStream* other, std::string_view utf8) {
  if (utf8.empty()) return false;
  std::lock_guard<std::mutex> lock(gScopesMutex);
  for (const auto& [bound, secrets] : gScopes)
    if ((bound == stream || (other != nullptr && bound == other)) &&
        std::find(secrets.begin(), secrets.end(), utf8) != secrets.end())
      return true;
  return false;
}

[[gnu::hot]] bool ReadItemKeepingSecrets(TReferentItem& item, const std::string& data, TNetReadEcho* echo) {
  const auto read = [&] {
    return echo != nullptr ? NetStringToObject(item, data, *echo) : NetStringToObject(item, data);
  };
  const THookSnapshot& hooks = Hooks();
  if (!hooks.keep) return read();
  // A copy: the hook may install hooks, which replaces the thread's snapshot.
  const TKeepSecretsFn keep = hooks.keep;
  std::function<void(TReferentItem*)> restore = keep(&item);
  const bool done = read();
  if (done && restore) restore(&item);
  return done;
}

}  // namespace vq
