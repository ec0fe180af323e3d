#include "refs/items/custprops.h"

#include <atomic>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

struct TRegistration {
  TClass ItemClass;
  TCustPropEnumeratorClass EnumeratorClass;
};

// Registrations happen at start-up and interning on first use of a
// description; a mutex keeps late registrations and GUI-thread reads apart.
struct TCustPropsEnums {
  std::mutex m;
  std::vector<TRegistration> registrations;
  std::vector<IPtr<IItemDataTypeResolver>> resolvers;
  std::deque<TPropInfo> interned;  // a deque: records never move
  // The interned records by name without regard to case, the keys viewing
  // the records' names: interning stays cheap when an item brings
  // thousands of properties.
  struct TCiHash {
    size_t operator()(std::string_view s) const {
      size_t h = 1469598103934665603ull;
      for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211ull;
      return h;
    }
  };
  struct TCiEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
  };
  std::unordered_multimap<std::string_view, const TPropInfo*, TCiHash, TCiEqual> byName;
};

TCustPropsEnums& Enums() {
  static TCustPropsEnums enums;
  return enums;
}

std::vector<std::string> ReadCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

std::atomic<bool>& EnabledFlag() {
  static std::atomic<bool> enabled{!HasNoCustPropSwitch(ReadCommandLine())};
  return enabled;
}

bool SameDescription(const TPropInfo& p, const TCustPropInfo& d) {
  return p.PropType == d.TypeInfo && p.Index == d.Index && p.Getter == d.Getter && p.Setter == d.Setter &&
         p.StoredProc == d.Stored && SameText(p.Name, d.Name);
}

}  // namespace

void RegisterEnumerator(TClass itemClass, TCustPropEnumeratorClass enumeratorClass) {
  TCustPropsEnums& e = Enums();
  std::lock_guard lock(e.m);
  e.registrations.push_back({itemClass, enumeratorClass});
  ++detail::CustPropsGenerationCounter;
}

void UnregisterEnumerator(TClass itemClass, TCustPropEnumeratorClass enumeratorClass) {
  TCustPropsEnums& e = Enums();
  std::lock_guard lock(e.m);
  std::erase_if(e.registrations,
                [&](const auto& r) { return r.ItemClass == itemClass && r.EnumeratorClass == enumeratorClass; });
  ++detail::CustPropsGenerationCounter;
}

void RegisterDataTypeResolver(IItemDataTypeResolver* resolver) {
  TCustPropsEnums& e = Enums();
  std::lock_guard lock(e.m);
  e.resolvers.emplace_back(resolver);
  ++detail::CustPropsGenerationCounter;
}

const TPropInfo* InternCustProp(const TCustPropInfo& info) {
  if (info.TypeInfo == nullptr)
    AssertFailed("TCustPropsEnums.getTypeInfoPTR: illegal ATypeInfo specified", "STANDART/custprop", __LINE__);
  TCustPropsEnums& e = Enums();
  std::lock_guard lock(e.m);
  for (auto [it, end] = e.byName.equal_range(std::string_view(info.Name)); it != end; ++it)
    if (SameDescription(*it->second, info)) return it->second;
  TPropInfo& p = e.interned.emplace_back();
  p.Name = info.Name;
  e.byName.emplace(std::string_view(p.Name), &p);
  p.PropType = info.TypeInfo;
  p.Kind = info.TypeInfo->Kind;
  p.Family = FamilyOfKind(p.Kind);
  p.Getter = info.Getter;
  p.Setter = info.Setter;
  p.GetAccess = info.Getter ? TAccessKind::Custom : TAccessKind::None;
  p.SetAccess = info.Setter ? TAccessKind::Custom : TAccessKind::None;
  p.StoredProc = info.Stored;
  p.Index = info.Index;
  p.NameIndex = 0;
  return &p;
}

void AddProp(TPropList& list, const TTypeInfo* typeInfo, TStoredProc stored, TPropThunk setter, TPropThunk getter,
             std::string_view name) {
  AddIndexedProp(list, typeInfo, stored, setter, getter, kNoIndex, name);
}

void AddIndexedProp(TPropList& list, const TTypeInfo* typeInfo, TStoredProc stored, TPropThunk setter,
                    TPropThunk getter, std::int32_t index, std::string_view name) {
  TCustPropInfo info;
  info.TypeInfo = typeInfo;
  info.Name = std::string(name);
  info.Getter = getter;
  info.Setter = setter;
  info.Stored = stored;
  info.Index = index;
  list.push_back(InternCustProp(info));
}

int enumClassTypeProps(TClass dataType, TObject* instance, TStrings* captions, int startIndex,
                       std::vector<const TPropInfo*>& propArray) {
  if (dataType == nullptr)
    AssertFailed("TCustPropsEnums.enumClassTypeProps: illegal ADataType received", "STANDART/custprop", __LINE__);
  if (!CustPropsEnabled()) return 0;
  std::vector<TRegistration> registrations;
  {
    TCustPropsEnums& e = Enums();
    std::lock_guard lock(e.m);
    registrations = e.registrations;
  }
  TPropList found;
  for (const TRegistration& r : registrations) {
    if (!dataType->InheritsFrom(r.ItemClass)) continue;
    std::unique_ptr<TCustPropEnumerator> enumerator = r.EnumeratorClass();
    enumerator->Enumerate(dataType, instance, captions, found);
  }
  if (found.empty()) return 0;
  if (startIndex < 0) startIndex = 0;
  propArray.resize(static_cast<std::size_t>(startIndex) + found.size());
  std::copy(found.begin(), found.end(), propArray.begin() + startIndex);
  return static_cast<int>(found.size());
}

int CustomPropsOfClass(TClass cls, std::vector<const TPropInfo*>& propArray, int startIndex) {
  return enumClassTypeProps(cls, nullptr, nullptr, startIndex, propArray);
}

int CustomPropsOfInstance(TObject* instance, std::vector<const TPropInfo*>& propArray, int startIndex) {
  return enumClassTypeProps(GetDataTypeOf(instance), instance, nullptr, startIndex, propArray);
}

int CustomPropCaptions(TClass cls, std::vector<const TPropInfo*>& propArray, TStrings* captions) {
  return enumClassTypeProps(cls, nullptr, captions, 0, propArray);
}

TClass GetDataTypeOf(TObject* instance) {
  if (instance == nullptr) return nullptr;
  std::vector<IPtr<IItemDataTypeResolver>> resolvers;
  {
    TCustPropsEnums& e = Enums();
    std::lock_guard lock(e.m);
    resolvers = e.resolvers;
  }
  for (const auto& r : resolvers) {
    TClass cls = nullptr;
    if (r->ResolveDataType(instance, cls) && cls != nullptr) return cls;
  }
  return instance->ClassType();
}

bool CustPropsEnabled() { return EnabledFlag().load(std::memory_order_relaxed); }

void SetCustPropsEnabled(bool enabled) {
  EnabledFlag().store(enabled);
  ++detail::CustPropsGenerationCounter;
}

bool HasNoCustPropSwitch(std::span<const std::string> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && (a[0] == '-' || a[0] == '/') && SameText(std::string_view(a).substr(1), "noCustProp"))
      return true;
  }
  return false;
}

}  // namespace vq
