#include "localdb/refsql/propconv.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "core/values/longset.h"
#include "localdb/sqlite/sealedtext.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace vq {

VQ_BEGIN_CLASS(TObjectSaveLoadIntf)
VQ_IMPLEMENTS(IObjectSaveLoadIntf);
VQ_END_CLASS
VQ_BEGIN_CLASS(TSaveLoadIntf4LongSets)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSaveLoadIntf4TStrings)
VQ_END_CLASS

namespace {

struct PropConvRegistry {
  std::mutex lock;
  std::vector<IPtr<IObjectSaveLoadIntf>> handlers;
  std::map<const TTypeInfo*, std::vector<std::pair<std::string, std::int64_t>>> idents;
};

PropConvRegistry& PropConvReg() {
  static PropConvRegistry r;
  return r;
}

IPtr<IObjectSaveLoadIntf> FindHandler(TClass cls) {
  std::lock_guard<std::mutex> g(PropConvReg().lock);
  for (const auto& h : PropConvReg().handlers)
    if (h->Supports(cls)) return h;
  return nullptr;
}

bool IdentToInt(const TTypeInfo* type, const std::string& text, std::int64_t& value) {
  std::lock_guard<std::mutex> g(PropConvReg().lock);
  auto it = PropConvReg().idents.find(type);
  if (it == PropConvReg().idents.end()) return false;
  for (const auto& [name, v] : it->second)
    if (SameText(name, text)) {
      value = v;
      return true;
    }
  return false;
}

bool IntToIdent(const TTypeInfo* type, std::int64_t value, std::string& text) {
  std::lock_guard<std::mutex> g(PropConvReg().lock);
  auto it = PropConvReg().idents.find(type);
  if (it == PropConvReg().idents.end()) return false;
  for (const auto& [name, v] : it->second)
    if (v == value) {
      text = name;
      return true;
    }
  return false;
}

std::int64_t ParseInt64(const std::string& text) {
  std::int64_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  if (b < e && *b == '+') ++b;
  auto res = std::from_chars(b, e, v);
  if (res.ec != std::errc() || res.ptr != e) throw EConvertError("'" + text + "' is not a valid integer value");
  return v;
}

double ParseFloat(const std::string& text) {
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  auto res = std::from_chars(b, e, v);
  if (res.ec != std::errc() || res.ptr != e) throw EConvertError("'" + text + "' is not a valid floating point value");
  return v;
}

std::string FloatPropText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::int32_t Fit32(const TPropInfo* prop, std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) throw ERangeError("Range check error (" + prop->Name + ")");
  return static_cast<std::int32_t>(value);
}

TObject* HeldObject(const TObject* instance, const TPropInfo* prop, const char* op) {
  TObject* held = GetObjectProp(instance, prop);
  if (!held)
    throw Exception(Format(std::string("TPropConv.") + op + ": objInstance is nil (instance: %s, propname: %s)",
                           {instance->ClassName(), prop->Name}));
  return held;
}

}  // namespace

bool IsDateTimeProp(const TPropInfo* prop) {
  return prop->PropType == TypeInfo_TDateTime() || prop->PropType->Name == "TDateTime";
}

void TPropConv::FromString(TObject* instance, const TPropInfo* prop, const std::string& text) {
  switch (prop->Kind) {
    case tkInteger: {
      std::int64_t v = 0;
      if (!IdentToInt(prop->PropType, text, v)) v = ParseInt64(text);
      SetOrdProp(instance, prop, Fit32(prop, v));
      break;
    }
    case tkChar:
    case tkWChar:
      SetOrdProp(instance, prop, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
      break;
    case tkEnumeration:
      SetOrdProp(instance, prop, EnumValueByName(prop->PropType, text));
      break;
    case tkFloat:
      SetFloatProp(instance, prop, ParseFloat(text));
      break;
    case tkString:
    case tkLString:
    case tkWString:
      // A sealed secret reads as its plain text; older files hold it plain.
      if (IsSealedText(text))
        SetStrProp(instance, prop, OpenSealedText(text));
      else
        SetStrProp(instance, prop, text);
      break;
    case tkSet:
      SetOrdProp(instance, prop, static_cast<std::uint32_t>(ParseInt64(text)));
      break;
    case tkInt64:
      SetInt64Prop(instance, prop, ParseInt64(text));
      break;
    case tkClass: {
      TObject* held = HeldObject(instance, prop, "loadObject");
      auto handler = FindHandler(held->ClassType());
      if (!handler)
        throw Exception(
            Format("TPropConv.loadObject: unable to find save/load intf (objectKind: %s)", {held->ClassName()}));
      handler->Load(text, held);
      break;
    }
    default:
      AssertFailed("TPropConv.fromString: property type not supported", __FILE__, __LINE__);
  }
}

void TPropConv::FromInt64(TObject* instance, const TPropInfo* prop, std::int64_t value) {
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      SetOrdProp(instance, prop, Fit32(prop, value));
      break;
    case tkFloat:
      // Integer columns keep date-times as milliseconds.
      SetFloatProp(instance, prop,
                   IsDateTimeProp(prop) ? static_cast<double>(value) / 86400000.0 : static_cast<double>(value));
      break;
    case tkInt64:
      SetInt64Prop(instance, prop, value);
      break;
    default:
      AssertFailed("TPropConv.ToLongInt: property type not supported", __FILE__, __LINE__);
  }
}

void TPropConv::FromFloat(TObject* instance, const TPropInfo* prop, long double value) {
  if (prop->Kind == tkFloat) {
    SetFloatProp(instance, prop, static_cast<double>(value));
    return;
  }
  // Half to even, as the run time rounds.
  FromInt64(instance, prop, static_cast<std::int64_t>(std::nearbyint(value)));
}

void TPropConv::FromVarRec(TObject* instance, const TPropInfo* prop, const TVarRec& value) {
  switch (value.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString:
      FromString(instance, prop, value.VString());
      break;
    case vtWideString:
    case vtPWideChar:
      FromString(instance, prop, WideToUtf8(value.VWideString()));
      break;
    case vtInteger:
      FromInt64(instance, prop, value.VInteger());
      break;
    case vtInt64:
      FromInt64(instance, prop, value.VInt64());
      break;
    case vtExtended:
      FromFloat(instance, prop, value.VExtended());
      break;
    default:
      AssertFailed("not implemented", __FILE__, __LINE__);
  }
}

std::string TPropConv::ToString(const TObject* instance, const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger: {
      const std::int64_t v = GetOrdProp(instance, prop);
      std::string ident;
      if (IntToIdent(prop->PropType, v, ident)) return ident;
      return std::to_string(v);
    }
    case tkChar:
    case tkWChar: {
      const std::int64_t v = GetOrdProp(instance, prop);
      return v == 0 ? std::string() : std::string(1, static_cast<char>(v));
    }
    case tkEnumeration:
      return GetEnumName(prop->PropType, GetOrdProp(instance, prop));
    case tkFloat:
      return FloatPropText(GetFloatProp(instance, prop));
    case tkString:
    case tkLString:
    case tkWString:
      return GetStrProp(instance, prop);
    case tkSet:
      return std::to_string(static_cast<std::uint32_t>(GetOrdProp(instance, prop)));
    case tkInt64:
      return std::to_string(GetInt64Prop(instance, prop));
    case tkClass: {
      TObject* held = HeldObject(instance, prop, "saveObject");
      auto handler = FindHandler(held->ClassType());
      if (!handler)
        throw Exception(
            Format("TPropConv.saveObject: unable to find save/load intf (objectKind: %s)", {held->ClassName()}));
      std::string text;
      handler->Save(held, text);
      return text;
    }
    default:
      AssertFailed("TPropConv.ToString: property type not supported", __FILE__, __LINE__);
  }
}

void TPropConv::RegisterHandler(IPtr<IObjectSaveLoadIntf> handler) {
  std::lock_guard<std::mutex> g(PropConvReg().lock);
  PropConvReg().handlers.push_back(std::move(handler));
}

void TPropConv::UnregisterHandler(const IPtr<IObjectSaveLoadIntf>& handler) {
  std::lock_guard<std::mutex> g(PropConvReg().lock);
  auto& list = PropConvReg().handlers;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == handler) {
      list.erase(it);
      return;
    }
}

// Both converters raise the same texts on an object of a foreign class.
TSaveLoadIntf4LongSets::TSaveLoadIntf4LongSets() : TObjectSaveLoadIntf(TLongSet::StaticClass()) {}

void TSaveLoadIntf4LongSets::Load(const std::string& text, TObject* object) {
  auto* set = dynamic_cast<TLongSet*>(object);
  if (!set) AssertFailed("TSaveLoadIntf4LongSets.stringToObject: object is :(", __FILE__, __LINE__);
  set->SetAsString(text);
}

void TSaveLoadIntf4LongSets::Save(TObject* object, std::string& text) {
  auto* set = dynamic_cast<TLongSet*>(object);
  if (!set) AssertFailed("TSaveLoadIntf4LongSets.objectToString: object is :(", __FILE__, __LINE__);
  text = set->GetAsString();
}

TSaveLoadIntf4TStrings::TSaveLoadIntf4TStrings() : TObjectSaveLoadIntf(TStrings::StaticClass()) {}

void TSaveLoadIntf4TStrings::Load(const std::string& text, TObject* object) {
  auto* list = dynamic_cast<TStrings*>(object);
  if (!list) AssertFailed("TSaveLoadIntf4LongSets.stringToObject: object is :(", __FILE__, __LINE__);
  list->SetText(text);
}

void TSaveLoadIntf4TStrings::Save(TObject* object, std::string& text) {
  auto* list = dynamic_cast<TStrings*>(object);
  if (!list) AssertFailed("TSaveLoadIntf4LongSets.objectToString: object is :(", __FILE__, __LINE__);
  text = list->Text();
}

void TPropConv::RegisterStandardHandlers() {
  static const IPtr<IObjectSaveLoadIntf> sets(new TSaveLoadIntf4LongSets());
  static const IPtr<IObjectSaveLoadIntf> lists(new TSaveLoadIntf4TStrings());
  UnregisterHandler(sets);
  UnregisterHandler(lists);
  RegisterHandler(sets);
  RegisterHandler(lists);
}

void TPropConv::RegisterIntegerIdents(const TTypeInfo* type, std::vector<std::pair<std::string, std::int64_t>> idents) {
  std::lock_guard<std::mutex> g(PropConvReg().lock);
  PropConvReg().idents[type] = std::move(idents);
}

}  // namespace vq
