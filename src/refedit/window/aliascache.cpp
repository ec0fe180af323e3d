#include "refedit/window/aliascache.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "core/text/localize.h"
#include "inspector/base/inspectordata.h"
#include "inspector/base/propaliases.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classprops.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {
namespace {

std::map<std::string, std::unique_ptr<TvqAliases>>& Cache() {
  static std::map<std::string, std::unique_ptr<TvqAliases>> cache;
  return cache;
}

}  // namespace

namespace {

// The alias lines the custom-property enumerators give for the object.
void AddCustomPropertyAliases(TObject* object, TvqAliases& aliases) {
  TClass dataType = GetDataTypeOf(object);
  if (dataType == nullptr) return;
  TStringList captions;
  std::vector<const TPropInfo*> props;
  enumClassTypeProps(dataType, object, &captions, 0, props);
  if (captions.Count() == 0) return;
  TvqAliases custom;
  custom.SetAsText(captions.Text());
  aliases.Merge(custom, false);
}

// The generated properties of a reference item, each in the band of its
// collection's entry ("<collection>^"), captioned by the linked item.
void AddGeneratedPropertyAliases(TReferentItem* item, TvqAliases& aliases, bool allGenerated,
                                 const TGeneratedAliasFilter& filter) {
  TPropInfoList infos;
  GetRefPropsPropInfos(item->ClassType(), infos, 0, false);
  for (const TPropInfo* info : infos) {
    const size_t caret = info->Name.find('^');
    if (caret == std::string::npos) continue;
    if (!allGenerated) continue;
    TReferentCollection* collection = CollectionByRefNo(info->NameIndex);
    if (collection == nullptr) continue;
    TvqBandItem* band = nullptr;
    if (aliases.FindProperty(collection->GetNameText() + "^", &band) == nullptr || band == nullptr) continue;
    if (aliases.FindProp(info->Name) != nullptr) continue;
    if (info->Index == 0) {
      aliases.AddProperty(band, info->Name, false, false, {aoEnabled, aoVisible}, "", "");
      continue;
    }
    auto* linked = collection->Find(info->Index);
    if (linked == nullptr) continue;
    std::string caption = linked->GetItemName();
    // Behind "^" come the ident's digits, then what the type adds.
    size_t rest = caret + 1;
    while (rest < info->Name.size() && info->Name[rest] >= '0' && info->Name[rest] <= '9') ++rest;
    if (rest < info->Name.size()) caption += " " + Translate(info->Name.substr(rest));
    const bool shown = !filter || filter(item, info->NameIndex);
    aliases.AddProperty(band, info->Name, false, false,
                        shown ? TvqAliasOptions{aoEnabled, aoVisible} : TvqAliasOptions{}, "", caption);
  }
}

}  // namespace

void LoadObjectAliases(TObject* object, TvqAliases& aliases, bool allGenerated, const TGeneratedAliasFilter& filter) {
  aliases.BeginUpdate();
  ScopeExit end([&aliases] { aliases.EndUpdate(); });
  LoadClassAliases(object, aliases);
  if (object == nullptr) return;
  AddCustomPropertyAliases(object, aliases);
  if (auto* item = ObjectAs<TReferentItem>(object)) AddGeneratedPropertyAliases(item, aliases, allGenerated, filter);
}

void LoadClassAliases(TObject* object, TvqAliases& aliases) {
  LoadAliasesOfClass(object ? object->ClassType() : nullptr, aliases);
}

void LoadAliasesOfClass(TClass cls, TvqAliases& aliases) {
  aliases.Clear();
  const std::string key = (cls ? cls->ClassName() : std::string("nil")) + ":" + InspectorData().AliasLanguage();
  auto found = Cache().find(key);
  if (found == Cache().end()) {
    TvqAliasGroupRec rec;
    rec.ClassType = cls;
    rec.Language = InspectorData().AliasLanguage();
    if (!QueryAliasGroup(rec)) return;
    auto built = std::make_unique<TvqAliases>();
    ApplyAliasGroup(*built, rec.ClassType, rec, nullptr);
    found = Cache().emplace(key, std::move(built)).first;
  }
  aliases.Assign(*found->second);
}

void MergeClassAliases(const std::vector<TClass>& classes, TvqAliases& aliases) {
  for (TClass cls : classes) {
    TvqAliases one;
    LoadAliasesOfClass(cls, one);
    aliases.Merge(one, false);
  }
}

bool LoadObjectsAliases(const std::vector<TObject*>& objects, TvqAliases& aliases, bool showErrors,
                        const TGeneratedAliasFilter& filter) {
  if (objects.empty()) return true;
  try {
    if (objects.size() == 1) {
      LoadObjectAliases(objects.front(), aliases, false, filter);
      return true;
    }
    aliases.Clear();
    for (size_t i = objects.size(); i-- > 0;) {
      TvqAliases one;
      LoadObjectAliases(objects[i], one, true, filter);
      aliases.Merge(one, false);
    }
  } catch (const Exception& e) {
    if (!showErrors) throw;
    RefEditError("Inspection settings were not loaded due to following errors:\n\n" + e.Message() +
                     "\n\nThe edit form will be closed.",
                 "");
    return false;
  }
  return true;
}

void ClearAliasesCache() { Cache().clear(); }

void ClearAliasesCacheAndNotify() {
  ClearAliasesCache();
  AliasesChangedHook();
}

int AliasesCacheSize() { return static_cast<int>(Cache().size()); }

TAliasNotifier& TAliasNotifier::Instance() {
  static TAliasNotifier notifier;
  return notifier;
}

void TAliasNotifier::Subscribe(int32_t refNo) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) return;
  // Out first, so that it is never in the list twice.
  c->Notifications().RemoveFromList(kNotifySync, NotifyMethod<&TAliasNotifier::Changed>(this));
  c->Notifications().AddToList(kNotifySync, NotifyMethod<&TAliasNotifier::Changed>(this));
}

void TAliasNotifier::Unsubscribe(int32_t refNo) {
  if (TReferentCollection* c = CollectionByRefNo(refNo))
    c->Notifications().RemoveFromList(kNotifySync, NotifyMethod<&TAliasNotifier::Changed>(this));
}

void TAliasNotifier::Changed(const TNotifyArgs& args) {
  if (args.Origin > 1) return;
  switch (args.ChangeType) {
    case nInserted:
    case nUpdated:
    case nDeleted:
    case nCollectionLoaded:
      ClearAliasesCacheAndNotify();
      break;
    default:
      break;
  }
}

}  // namespace vq
