#include "refload/propgroups.h"

#include <map>
#include <mutex>
#include <regex>

#include "core/text/localize.h"
#include "domain/settings/parameters.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

struct TPropGroup {
  std::string Expression;
  std::regex Pattern;
  bool Valid = false;
  std::string Caption;
};

struct TGroupState {
  std::mutex Lock;
  bool Prepared = false;
  std::vector<TPropGroup> Groups;
  std::map<std::string, std::vector<int>> ByClass;
};

TGroupState& State() {
  static TGroupState s;
  return s;
}

bool Matches(const TPropGroup& group, const std::string& name) {
  return group.Valid && std::regex_search(name, group.Pattern);
}

std::string LettersOnly(const std::string& text) {
  std::string out;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  return out;
}

void ReadGroupsLocked(TGroupState& s) {
  s.Groups.clear();
  s.ByClass.clear();
  TStringList lines;
  lines.SetText(GetParameterStringValue(kPropGroupsParameter, ""));
  for (int i = 0; i < lines.Count(); ++i) {
    TPropGroup group;
    group.Expression = lines.Get(i);
    try {
      group.Pattern = std::regex(group.Expression, std::regex::ECMAScript | std::regex::icase);
      group.Valid = true;
    } catch (const std::regex_error&) {
      // A pattern that does not compile matches nothing.
    }
    s.Groups.push_back(std::move(group));
  }
}

void GetEmpty(const TObject*, const TPropInfo*, std::string& value) { value.clear(); }
void SetNothing(TObject*, const TPropInfo*, const std::string&) {}

}  // namespace

void TPropsAsGroupPropEnumerator::Prepare() {
  TGroupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  if (s.Prepared) return;
  s.Prepared = true;
  ReadGroupsLocked(s);
  TAllReferences* all = AllReferences();
  if (!all) return;
  for (int c = 0; c < all->Count(); ++c) {
    TReferentCollection* collection = all->GetCollection(c);
    const TClass cls = collection ? collection->GetItemClass() : nullptr;
    if (!cls) continue;
    for (TPropGroup& group : s.Groups) {
      if (!group.Caption.empty()) continue;
      for (const TPropInfo* prop : cls->Properties()) {
        if (!Matches(group, prop->Name) || PropertyCaptionHook(cls, prop->Name).empty()) continue;
        group.Caption = LettersOnly(group.Expression);
        break;
      }
    }
  }
}

std::vector<int> TPropsAsGroupPropEnumerator::GroupsOf(TClass itemClass) {
  Prepare();
  TGroupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  const std::string key = UpperCase(itemClass->ClassName());
  auto it = s.ByClass.find(key);
  if (it != s.ByClass.end()) return it->second;
  std::vector<int> groups;
  for (size_t i = 0; i < s.Groups.size(); ++i)
    for (const TPropInfo* prop : itemClass->Properties())
      if (Matches(s.Groups[i], prop->Name)) {
        groups.push_back(static_cast<int>(i));
        break;
      }
  return s.ByClass.emplace(key, std::move(groups)).first->second;
}

std::string TPropsAsGroupPropEnumerator::GroupCaption(int group) {
  TGroupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  return group >= 0 && group < static_cast<int>(s.Groups.size()) ? s.Groups[size_t(group)].Caption : std::string();
}

std::string TPropsAsGroupPropEnumerator::GroupExpression(int group) {
  TGroupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  return group >= 0 && group < static_cast<int>(s.Groups.size()) ? s.Groups[size_t(group)].Expression : std::string();
}

void TPropsAsGroupPropEnumerator::Enumerate(TClass aClass, TObject* instance, TStrings* captions, TPropList& list) {
  const TClass cls = instance ? instance->ClassType() : aClass;
  if (!cls) return;
  if (captions) captions->Add("[Grouped Properties=Grouped properties]//");
  for (int group : GroupsOf(cls)) {
    const std::string name = "viewpropsgroups_" + std::to_string(group);
    AddIndexedProp(list, VQ_TYPEINFO(TViewPropsGroupString), nullptr, reinterpret_cast<TPropThunk>(&SetNothing),
                   reinterpret_cast<TPropThunk>(&GetEmpty), group, name);
    if (captions) {
      const std::string caption = GroupCaption(group);
      captions->Add(Format("%s=%s//%s", {name, caption.empty() ? std::string() : Translate(caption), std::string()}));
    }
  }
}

void RegisterPropGroupsEnumerator() {
  UnregisterEnumerator<TPropsAsGroupPropEnumerator>(TReferentItem::StaticClass());
  RegisterEnumerator<TPropsAsGroupPropEnumerator>(TReferentItem::StaticClass());
}

void ResetPropGroups() {
  TGroupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  s.Prepared = false;
  s.Groups.clear();
  s.ByClass.clear();
  CustPropsChanged();
}

}  // namespace vq
