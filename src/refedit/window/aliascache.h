// The inspector captions of the shown objects: the alias set of each
// object's class in the active language, built once from the alias-group
// service and then kept until the alias settings change.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/forward.h"
#include "rtl/hook.h"

namespace vq {

class TObject;
class TvqAliases;
struct TNotifyArgs;

// Whether a generated property's entry may be used: (object, reference number).
using TGeneratedAliasFilter = std::function<bool(TObject* object, int32_t refNo)>;

// Clears aliases and fills them for object from the cache (class name ":"
// language), building the entry on first use; then adds the aliases of the
// object's custom properties and, for a reference item, of its generated
// properties (with allGenerated those of every linked item, which a filter
// may show disabled and hidden). A failure to build raises, and nothing is
// cached for that key.
void LoadObjectAliases(TObject* object, TvqAliases& aliases, bool allGenerated = false,
                       const TGeneratedAliasFilter& filter = {});
// Only the cached aliases of the object's class in the active language.
void LoadClassAliases(TObject* object, TvqAliases& aliases);
// The same for a class (null: the aliases of no class).
void LoadAliasesOfClass(TClass cls, TvqAliases& aliases);
// Adds the cached aliases of each class to aliases, keeping what aliases
// already has; a failure to build raises.
void MergeClassAliases(const std::vector<TClass>& classes, TvqAliases& aliases);
// One object as above (its generated properties not all); several merged,
// the last object first, each with all its generated properties, whose
// entries the filter may hide. True for an empty list; false (with the
// error shown) when an object's aliases fail.
bool LoadObjectsAliases(const std::vector<TObject*>& objects, TvqAliases& aliases, bool showErrors,
                        const TGeneratedAliasFilter& filter = {});
// Message 1434: the inspector captions changed, forms reload theirs.
inline constexpr int kMsgAliasesChanged = 1434;
// Tells every form that the inspector captions changed; filled by the manager.
inline Hook<void()> AliasesChangedHook{[] {}};
// Forgets every cached alias set (the alias or band-rights collections changed).
void ClearAliasesCache();
// ClearAliasesCache, then AliasesChangedHook.
void ClearAliasesCacheAndNotify();
// Number of cached sets (tests).
int AliasesCacheSize();

// Drops the caption cache and tells every form (ClearAliasesCacheAndNotify)
// when a collection it listens to reports an inserted, updated, deleted or
// loaded item of origin 0 or 1. One for the process; the manager's login
// subscribes it to the aliases (86) and the banded property rights (85).
// GUI thread only.
// It lives for the process; the collections it listens to go first, with
// the reference manager, so it keeps no list of them.
class TAliasNotifier {
 public:
  static TAliasNotifier& Instance();
  // Into, or out of, the synchronised after-change list of the collection
  // of that number, when it exists; subscribing twice registers once.
  void Subscribe(int32_t refNo);
  void Unsubscribe(int32_t refNo);
  void Changed(const TNotifyArgs& args);

 private:
  TAliasNotifier() = default;
};

}  // namespace vq
