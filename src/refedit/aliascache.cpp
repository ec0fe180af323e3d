#include "refedit/aliascache.h"

#include <map>
#include <memory>
#include <string>

#include "inspector/propaliases.h"
#include "refedit/refeditform.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"

namespace vq {
namespace {

std::map<std::string, std::unique_ptr<TvqAliases>>& Cache() {
  static std::map<std::string, std::unique_ptr<TvqAliases>> cache;
  return cache;
}

}  // namespace

void LoadObjectAliases(TObject* object, TvqAliases& aliases) {
  aliases.Clear();
  const std::string key = (object ? object->ClassName() : std::string("nil")) + ":" + AliasLanguageHook();
  auto found = Cache().find(key);
  if (found == Cache().end()) {
    TvqAliasGroupRec rec;
    rec.ClassType = object ? object->ClassType() : nullptr;
    rec.Language = AliasLanguageHook();
    if (!QueryAliasGroup(rec)) return;
    auto built = std::make_unique<TvqAliases>();
    ApplyAliasGroup(*built, rec.ClassType, rec, nullptr);
    found = Cache().emplace(key, std::move(built)).first;
  }
  aliases.Assign(*found->second);
}

bool LoadObjectsAliases(const std::vector<TObject*>& objects, TvqAliases& aliases, bool showErrors) {
  if (objects.empty()) return true;
  try {
    if (objects.size() == 1) {
      LoadObjectAliases(objects.front(), aliases);
      return true;
    }
    aliases.Clear();
    for (size_t i = objects.size(); i-- > 0;) {
      TvqAliases one;
      LoadObjectAliases(objects[i], one);
      aliases.Merge(one, false);
    }
  } catch (const Exception& e) {
    if (!showErrors) throw;
    RefEditErrorHook("Inspection settings were not loaded due to following errors:\n\n" + e.Message() +
                         "\n\nThe edit form will be closed.",
                     "");
    return false;
  }
  return true;
}

void ClearAliasesCache() { Cache().clear(); }

int AliasesCacheSize() { return static_cast<int>(Cache().size()); }

}  // namespace vq
