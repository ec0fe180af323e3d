// Secrets of reference items (cash-parameter passwords) as the server hands
// them to stations: a station whose user may not see them reads "******" in
// their place, and a write that brings that mask back keeps the stored value.
// The domain says which values of an item are secrets; the server says
// whether the calling station or user may see them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class TReferentItem;
class TStream;
struct TNetReadEcho;

inline constexpr const char* kNetSecretMask = "******";

// The secret values of an item (empty ones left out).
using TItemSecretsFn = std::function<void(TReferentItem* item, std::vector<std::string>& secrets)>;
// Called with an item before a station's data is read into it: answers the
// step that, after the read, puts back each stored secret that came back as
// the mask (null when there is none).
using TKeepSecretsFn = std::function<std::function<void(TReferentItem*)>(TReferentItem* item)>;
void SetItemSecretsHooks(TItemSecretsFn secrets, TKeepSecretsFn keep);
// Whether the call being served may see the secrets of item (its station's
// own, or its user's right); of every item when item is null. Each program's
// start-up sets its own rule; the default answers false, so a program that
// forgets one hands out no secrets (and its start-up check names it).
inline Hook<bool(TReferentItem* item)> CallerSeesSecretsHook{[](TReferentItem*) { return false; }};
inline const TRequiredHook kCallerSeesSecretsRequired{"CallerSeesSecretsHook", CallerSeesSecretsHook};
// The rule of a station that keeps no users of its own: its own work sees
// what it holds, a call it serves for a peer sees no secrets.
bool OnlyOwnWorkSeesSecrets(TReferentItem* item);

bool CallerSeesSecrets(TReferentItem* item);
void CollectItemSecrets(TReferentItem* item, std::vector<std::string>& secrets);

// While one lives, a net writer that writes into stream writes the mask for
// any text equal to one of the secrets (bound to the stream, not the task:
// a cache may write on a task of its own).
class TNetSecretScope {
 public:
  TNetSecretScope(const TStream& stream, std::vector<std::string> secrets);
  ~TNetSecretScope();
  TNetSecretScope(const TNetSecretScope&) = delete;
  TNetSecretScope& operator=(const TNetSecretScope&) = delete;

 private:
  const TStream* stream_;
  bool bound_ = false;
};
// Whether any scope lives (cheap: the writer asks it for each text).
bool NetSecretsMasked();
// Whether a writer into either stream (null: none) writes the mask for utf8.
bool IsMaskedNetSecret(const TStream* stream, const TStream* other, std::string_view utf8);

// Reads a station's net string into item; stored secrets that came back as
// the mask stay as they were. False when data holds no object.
// echo, when given, is told what the read set (see TNetReadEcho).
bool ReadItemKeepingSecrets(TReferentItem& item, const std::string& data, TNetReadEcho* echo = nullptr);

}  // namespace vq
