// Reading items through their published properties, by name: the rules of
// which properties apply ask about every domain class that publishes a
// property of that name without knowing the class. The one reader set: the
// shell's and the inspector's rules both read through it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "refs/items/referent.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq::propread {

inline const TPropInfo* Prop(TObject* o, std::string_view name) {
  if (!o) return nullptr;
  const TPropInfo* p = o->ClassType()->FindProperty(name);
  return p && p->HasGetter() ? p : nullptr;
}

inline std::int64_t Int(TObject* o, std::string_view name) {
  const TPropInfo* p = Prop(o, name);
  if (!p) return 0;
  switch (p->Family) {
    case TValueFamily::Ordinal:
      return GetInt64Prop(o, p);
    case TValueFamily::Float:
      return static_cast<std::int64_t>(GetFloatProp(o, p));
    case TValueFamily::Object:
      return GetObjectProp(o, p) ? 1 : 0;
    case TValueFamily::String: {
      std::int64_t v = 0;
      return TryStrToInt64(GetStrProp(o, p), v) ? v : 0;
    }
    default:
      return 0;
  }
}

inline bool Bool(TObject* o, std::string_view name) { return Int(o, name) != 0; }

inline std::string Str(TObject* o, std::string_view name) {
  const TPropInfo* p = Prop(o, name);
  if (!p) return "";
  if (p->Family == TValueFamily::String) return GetStrProp(o, p);
  if (p->Kind == tkEnumeration) return GetEnumName(p->PropType, GetOrdProp(o, p));
  return p->Family == TValueFamily::Ordinal ? std::to_string(GetInt64Prop(o, p)) : "";
}

inline bool EnumIs(TObject* o, std::string_view name, std::string_view value) { return SameText(Str(o, name), value); }

inline bool SetHas(TObject* o, std::string_view name, std::string_view element) {
  const TPropInfo* p = Prop(o, name);
  if (!p || p->Kind != tkSet) return false;
  const int bit = GetEnumValue(GetSetElementType(p->PropType), element);
  return bit >= 0 && ((static_cast<std::uint64_t>(GetOrdProp(o, p)) >> bit) & 1u) != 0;
}

inline bool Empty(TObject* o, std::string_view name) {
  const TPropInfo* p = Prop(o, name);
  if (!p) return true;
  return p->Family == TValueFamily::String ? GetStrProp(o, p).empty() : Int(o, name) == 0;
}

inline bool ClassIs(TClass cls, std::string_view className) {
  for (TClass c = cls; c; c = c->ClassParent())
    if (c->ClassName() == className) return true;
  return false;
}
inline bool IsA(TObject* o, std::string_view className) { return o && ClassIs(o->ClassType(), className); }

inline std::int32_t IdentOf(TObject* o) {
  auto* item = ObjectAs<TReferentItem>(o);
  return item ? item->GetIdent() : 0;
}

inline bool NameIs(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (SameText(name, n)) return true;
  return false;
}

inline bool StartsText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// A link property of a collection: its name begins with the collection's name and "^".
inline bool IsLinkOf(const std::string& name, std::string_view collection) {
  return name.size() > collection.size() && StartsText(name, collection) && name[collection.size()] == '^';
}

inline bool ContainsText(const std::string& text, std::string_view part) {
  return UpperCase(text).find(UpperCase(part)) != std::string::npos;
}

}  // namespace vq::propread
