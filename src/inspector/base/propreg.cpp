#include "inspector/base/propreg.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "inspector/editors/stdeditors.h"
#include "refs/items/classprops.h"
#include "refs/items/custprops.h"
#include "refs/items/referent.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"

namespace vq {

#define VQ_EDIT_PROPERTIES(Name, Kind)                  \
  TvqEditPropertiesClass Name() {                       \
    static const TvqEditPropertiesRec rec{#Name, Kind}; \
    return &rec;                                        \
  }
TvqEditPropertiesClass TvqHexEditProperties() {
  static const TvqEditPropertiesRec rec{"TvqHexEditProperties", TvqEditKind::Mask, R"(^\$[0-9A-Fa-f]+$)"};
  return &rec;
}

bool MaskAccepts(TvqEditPropertiesClass settings, const std::string& text) {
  if (settings == nullptr || settings->Mask == nullptr) return true;
  const QRegularExpression mask(QString::fromUtf8(settings->Mask));
  return mask.match(QString::fromStdString(text)).hasMatch();
}

int InPlaceMaxLength(TvqPropertyEditor* editor, TvqEditPropertiesClass settings) {
  if (editor == nullptr) return 0;
  const int limit = editor->GetEditLimit();
  if (settings != nullptr && settings->Kind == TvqEditKind::Spin &&
      (EditorInheritsFrom(editor->EditorClass(), TvqOrdinalProperty::StaticEditorClass()) ||
       EditorInheritsFrom(editor->EditorClass(), TvqInt64Property::StaticEditorClass()))) {
    // The limit of an integer editor counts bits, not characters.
    if (limit == 31) return 10;
    if (limit == 63) return 19;
  }
  return limit > 0 ? limit : 0;
}

VQ_EDIT_PROPERTIES(TvqTextEditProperties, TvqEditKind::Text)
VQ_EDIT_PROPERTIES(TvqButtonEditProperties, TvqEditKind::Button)
VQ_EDIT_PROPERTIES(TvqComboBoxProperties, TvqEditKind::Combo)
VQ_EDIT_PROPERTIES(TvqCheckComboBoxProperties, TvqEditKind::CheckCombo)
VQ_EDIT_PROPERTIES(TvqMRUEditProperties, TvqEditKind::MRU)
VQ_EDIT_PROPERTIES(TvqSpinEditProperties, TvqEditKind::Spin)
VQ_EDIT_PROPERTIES(TvqFloatEditProperties, TvqEditKind::Float)
VQ_EDIT_PROPERTIES(TvqDateEditProperties, TvqEditKind::Date)
VQ_EDIT_PROPERTIES(TvqTimeEditProperties, TvqEditKind::Time)
VQ_EDIT_PROPERTIES(tvqDateTimeEditProperties, TvqEditKind::DateTime)
VQ_EDIT_PROPERTIES(TvqIntTimeEditProperties, TvqEditKind::IntTime)
VQ_EDIT_PROPERTIES(TvqColorComboBoxProperties, TvqEditKind::Colour)
VQ_EDIT_PROPERTIES(TvqBlobEditProperties, TvqEditKind::Memo)
VQ_EDIT_PROPERTIES(TvqMaskEditProperties, TvqEditKind::Mask)
VQ_EDIT_PROPERTIES(TvqSysMoneyProperties, TvqEditKind::Currency)
VQ_EDIT_PROPERTIES(TvqCheckBoxProperties, TvqEditKind::CheckBox)
VQ_EDIT_PROPERTIES(TvqMultiStringsSelectProperties, TvqEditKind::MultiStringsSelect)
#undef VQ_EDIT_PROPERTIES

namespace {

struct TvqPropertyClassRec {
  const TTypeInfo* PropertyType;
  std::string PropertyName;
  TClass ComponentClass;
  TvqPropertyEditorClass EditorClass;
};
struct TvqEditPropertiesMapperRec {
  TvqPropertyEditorClass EditorClass;
  TvqEditPropertiesClass PropertiesClass;
};

// Newest registration first in each list.
struct TRegistry {
  std::vector<TvqPropertyClassRec> classRecs;  // stored oldest first, scanned backwards
  std::vector<TvqPropertyMapperFunc> mappers;
  std::vector<TvqEditPropertiesMapperRec> propMappers;
  // (type record, class, upper-cased name) -> editor class of the class records.
  std::map<std::tuple<const TTypeInfo*, TClass, std::string>, TvqPropertyEditorClass> editorCache;
  // editor class -> mapped settings class (null: none mapped).
  std::unordered_map<TvqPropertyEditorClass, TvqEditPropertiesClass> propsCache;
  // (class, kinds) -> published properties sorted by name.
  std::map<std::pair<TClass, std::uint32_t>, std::vector<const TPropInfo*>> propLists;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

TvqPropertyEditorClass DefaultEditorOfKind(TTypeKind kind) {
  switch (kind) {
    case tkInteger:
      return TvqIntegerProperty::StaticEditorClass();
    case tkChar:
      return TvqCharProperty::StaticEditorClass();
    case tkEnumeration:
      return TvqEnumProperty::StaticEditorClass();
    case tkFloat:
      return TvqFloatProperty::StaticEditorClass();
    case tkString:
    case tkLString:
    case tkWString:
      return TvqStringProperty::StaticEditorClass();
    case tkSet:
      return TvqSetProperty::StaticEditorClass();
    case tkClass:
      return TvqClassProperty::StaticEditorClass();
    case tkWChar:
    case tkVariant:
      return TvqPropertyEditor::StaticEditorClass();
    case tkInt64:
      return TvqInt64Property::StaticEditorClass();
    default:
      return nullptr;
  }
}

bool TypeMatches(const TTypeInfo* recType, const TTypeInfo* propType) {
  if (recType == propType) return true;
  return recType && propType && recType->Kind == tkClass && propType->Kind == tkClass && propType->ClassType &&
         recType->ClassType && propType->ClassType->InheritsFrom(recType->ClassType);
}

TvqPropertyEditorClass ScanClassRecords(const TPropInfo* propInfo, TClass objectClass) {
  const auto& recs = Registry().classRecs;
  const TvqPropertyClassRec* best = nullptr;
  for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
    const TvqPropertyClassRec& rec = *it;
    if (rec.ComponentClass && !(objectClass && objectClass->InheritsFrom(rec.ComponentClass))) continue;
    if (!rec.PropertyName.empty() && !SameText(rec.PropertyName, propInfo->Name)) continue;
    if (!TypeMatches(rec.PropertyType, propInfo->PropType)) continue;
    if (!best || (!best->ComponentClass && rec.ComponentClass) ||
        (best->PropertyName.empty() && !rec.PropertyName.empty()))
      best = &rec;
  }
  if (best) return best->EditorClass;
  return DefaultEditorOfKind(propInfo->PropType ? propInfo->PropType->Kind : tkUnknown);
}

void Invalidate() {
  Registry().editorCache.clear();
  Registry().propsCache.clear();
}

}  // namespace

void RegisterPropertyEditor(const TTypeInfo* propertyType, TClass componentClass, std::string_view propertyName,
                            TvqPropertyEditorClass editorClass) {
  Registry().classRecs.push_back(
      {propertyType, componentClass ? std::string(propertyName) : std::string(), componentClass, editorClass});
  Invalidate();
}

void RegisterPropertyMapper(TvqPropertyMapperFunc mapper) {
  Registry().mappers.push_back(mapper);
  Invalidate();
}

void RegisterEditPropertiesMapper(TvqPropertyEditorClass editorClass, TvqEditPropertiesClass propertiesClass) {
  Registry().propMappers.push_back({editorClass, propertiesClass});
  Invalidate();
}

TvqPropertyEditorClass GetPropertyEditorClass(const TPropInfo* propInfo, TObject* object) {
  if (!propInfo) return nullptr;
  const auto& mappers = Registry().mappers;
  for (auto it = mappers.rbegin(); it != mappers.rend(); ++it)
    if (TvqPropertyEditorClass found = (*it)(object, propInfo)) return found;
  const TClass cls = object ? object->ClassType() : nullptr;
  auto key = std::make_tuple(propInfo->PropType, cls, UpperCase(propInfo->Name));
  auto& cache = Registry().editorCache;
  if (auto hit = cache.find(key); hit != cache.end()) return hit->second;
  TvqPropertyEditorClass found = ScanClassRecords(propInfo, cls);
  cache.emplace(std::move(key), found);
  return found;
}

TvqEditPropertiesClass GetEditPropertiesClass(TvqPropertyEditor* editor, bool useMapClass) {
  if (!editor) return nullptr;
  const TvqPropertyEditorClass cls = useMapClass ? editor->GetMapClass() : editor->EditorClass();
  auto& cache = Registry().propsCache;
  TvqEditPropertiesClass mapped = nullptr;
  if (auto hit = cache.find(cls); hit != cache.end()) {
    mapped = hit->second;
  } else {
    const auto& recs = Registry().propMappers;
    int bestDistance = -1;
    for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
      const int d = ClassDistance(cls, it->EditorClass);
      if (d == 0) {
        mapped = it->PropertiesClass;
        break;
      }
      if (d > 0 && (bestDistance < 0 || d < bestDistance)) {
        bestDistance = d;
        mapped = it->PropertiesClass;
      }
    }
    cache.emplace(cls, mapped);
  }
  if (mapped) return mapped;
  TvqEditPropertiesClass result = TvqTextEditProperties();
  if (editor->GetAttribute(paMultiChecked))
    result = TvqCheckComboBoxProperties();
  else if (editor->GetAttribute(paValueList))
    result = TvqComboBoxProperties();
  else if (editor->GetAttribute(paDialog))
    result = TvqButtonEditProperties();
  if (editor->GetAttribute(paDialog) && editor->GetAttribute(paValueList)) result = TvqMRUEditProperties();
  return result;
}

void GetObjectPropInfoList(TObject* object, TTypeKinds kinds, std::vector<const TPropInfo*>& list, bool itemBound) {
  list.clear();
  if (!object) return;
  const TClass cls = object->ClassType();
  auto& cached = Registry().propLists[{cls, kinds.Bits()}];
  if (cached.empty() && cls->PropCount() > 0) {
    for (const TPropInfo* p : cls->Properties())
      if (p->PropType && kinds.Contains(p->PropType->Kind)) cached.push_back(p);
    std::stable_sort(cached.begin(), cached.end(),
                     [](const TPropInfo* a, const TPropInfo* b) { return CompareText(a->Name, b->Name) < 0; });
  }
  list = cached;
  // A reference item's rows per linked item (its prices per price type,
  // its trade groups) come between its own properties and the custom ones,
  // as the class's property list orders them.
  if (itemBound && cls->InheritsFrom(TReferentItem::StaticClass())) {
    const size_t own = list.size();
    GetRefPropsPropInfos(cls, list, static_cast<int32_t>(own), true);
    list.erase(std::remove_if(list.begin() + std::ptrdiff_t(own), list.end(),
                              [&](const TPropInfo* p) { return !p->PropType || !kinds.Contains(p->PropType->Kind); }),
               list.end());
  }
  if (CustPropsEnabled()) {
    std::vector<const TPropInfo*> custom;
    const int n = CustomPropsOfInstance(object, custom, 0);
    for (int i = 0; i < n; ++i)
      if (custom[size_t(i)]->PropType && kinds.Contains(custom[size_t(i)]->PropType->Kind))
        list.push_back(custom[size_t(i)]);
  }
}

namespace {

bool ListContains(const std::vector<const TPropInfo*>& list, const TPropInfo* p) {
  return std::any_of(list.begin(), list.end(),
                     [&](const TPropInfo* q) { return q->PropType == p->PropType && SameText(q->Name, p->Name); });
}

void Intersect(std::vector<const TPropInfo*>& list, const std::vector<const TPropInfo*>& other) {
  for (size_t i = list.size(); i-- > 0;)
    if (!ListContains(other, list[i])) list.erase(list.begin() + std::ptrdiff_t(i));
}

bool EditorAvailable(TvqPropertyEditor* editor) {
  try {
    return editor->ValueAvailable();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void GetFilteredComponentProperties(TObject* owner, TvqPropertyEditor* parent, const TvqComponentList& objects,
                                    const std::function<bool(const TPropInfo*)>& filter, const TvqGetPropEditProc& proc,
                                    TTypeKinds kinds, bool itemBound) {
  const int n = objects.GetCount();
  if (n == 0) return;
  TObject* first = objects.GetItem(0);
  std::vector<const TPropInfo*> candidates;
  GetObjectPropInfoList(first, kinds, candidates, itemBound);
  for (size_t i = candidates.size(); i-- > 0;) {
    const TPropInfo* p = candidates[i];
    bool keep = !filter || filter(p);
    TvqPropertyEditorClass cls = keep ? GetPropertyEditorClass(p, first) : nullptr;
    if (keep && !cls) keep = false;
    if (keep) {
      std::unique_ptr<TvqPropertyEditor> editor(cls->Create(owner, 1, parent));
      editor->SetPropEntry(0, first, p);
      if (!p->HasGetter() || (n > 1 && !editor->GetAttribute(paMultiSelect)) || !EditorAvailable(editor.get()))
        keep = false;
    }
    if (!keep) candidates.erase(candidates.begin() + std::ptrdiff_t(i));
  }
  std::vector<std::vector<const TPropInfo*>> lists;
  lists.resize(size_t(n));
  lists[0] = candidates;
  if (n > 1) {
    // Objects of the first object's class hold the same records (custom
    // properties aside), so only the others are intersected entry by entry.
    const TClass firstClass = first->ClassType();
    std::vector<const TPropInfo*> firstFull;
    GetObjectPropInfoList(first, kinds, firstFull, itemBound);
    for (int j = 1; j < n; ++j) {
      GetObjectPropInfoList(objects.GetItem(j), kinds, lists[size_t(j)], itemBound);
      if (objects.GetItem(j)->ClassType() != firstClass || lists[size_t(j)] != firstFull)
        Intersect(candidates, lists[size_t(j)]);
    }
    for (int j = 1; j < n; ++j) {
      if (lists[size_t(j)] == firstFull)
        lists[size_t(j)] = candidates;
      else
        Intersect(lists[size_t(j)], candidates);
    }
    lists[0] = candidates;
  }
  const TClass firstClass = first->ClassType();
  for (size_t i = 0; i < candidates.size(); ++i) {
    TvqPropertyEditorClass cls = GetPropertyEditorClass(candidates[i], first);
    if (!cls) continue;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(owner, n, parent));
    bool dropped = false;
    for (int j = 0; j < n && !dropped; ++j) {
      TObject* object = objects.GetItem(j);
      const TPropInfo* own = lists[size_t(j)][i];
      if (object->ClassType() != firstClass && GetPropertyEditorClass(own, object) != cls) {
        dropped = true;
        break;
      }
      editor->SetPropEntry(j, object, own);
    }
    if (!dropped && EditorAvailable(editor.get()) && proc) proc(editor.release());
  }
}

void GetComponentProperties(TObject* owner, TvqPropertyEditor* parent, const TvqComponentList& objects,
                            const TvqGetPropEditProc& proc, TTypeKinds kinds) {
  GetFilteredComponentProperties(owner, parent, objects, nullptr, proc, kinds);
}

bool HasLinkSeparator(std::string_view text) { return text.find('^') != std::string_view::npos; }

bool IsLinkPropertyEditor(TvqPropertyEditor* editor) { return editor && HasLinkSeparator(editor->Name()); }

}  // namespace vq
