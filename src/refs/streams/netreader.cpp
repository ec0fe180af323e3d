#include "refs/streams/netreader.h"
#include "refs/items/storedscope.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>
#include <unordered_map>

#include "core/data/componentio.h"
#include "core/data/sortcollection.h"
#include "core/values/stdtypes.h"
#include "refs/streams/neterrors.h"
#include "refs/streams/netwriter.h"
#include "rtl/streams.h"
#include "rtl/variant.h"

namespace vq {

VQ_BEGIN_CLASS(TNetReader)
VQ_END_CLASS

namespace {

// Collections and lists nest only a few levels in real data; hostile input
// must not exhaust the stack.
constexpr int kMaxReadDepth = 64;

// Kinds whose values the data part alone holds: no structure list of their own.
bool ReadsDataOnly(const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkFloat:
    case tkString:
    case tkLString:
    case tkWString:
      return true;
    default:
      return false;
  }
}

// The collection's read-notify interface. The cross-cast walks the class
// tree comparing type names, once per item read; a collection's exact type
// fixes where (and whether) the interface lies in it, so the last type's
// answer is kept as an offset.
INetReadNotify* ReadNotifyOf(TSortCollection* collection) {
  if (collection == nullptr) return nullptr;
  struct TLast {
    const std::type_info* type = nullptr;
    bool has = false;
    std::ptrdiff_t offset = 0;
  };
  thread_local TLast last;
  const std::type_info* type = &typeid(*collection);
  auto* base = reinterpret_cast<char*>(collection);
  if (last.type != type) {
    auto* notify = dynamic_cast<INetReadNotify*>(collection);
    last = {type, notify != nullptr, notify != nullptr ? reinterpret_cast<char*>(notify) - base : 0};
    return notify;
  }
  return last.has ? reinterpret_cast<INetReadNotify*>(base + last.offset) : nullptr;
}

// Puts a reader field back as it was when the scope ends, also on a throw.
template <class T>
class TRestoreOnExit {
 public:
  explicit TRestoreOnExit(T& field) : field_(field), saved_(field) {}
  ~TRestoreOnExit() { field_ = saved_; }
  TRestoreOnExit(const TRestoreOnExit&) = delete;
  TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

 private:
  T& field_;
  T saved_;
};

bool IsIntegerTag(TNetTag t) {
  return t == TNetTag::Int8 || t == TNetTag::Int16 || t == TNetTag::Int32 || t == TNetTag::Int64;
}

// The rest of a stream as one contiguous block: the stream's own memory when
// it has one, else a copy.
class TStreamSpan {
 public:
  explicit TStreamSpan(TStream& stream) : stream_(stream), start_(stream.Position()) {
    const int64_t size = stream.Size();
    const int64_t rest = size > start_ ? size - start_ : 0;
    if (auto* mem = ObjectAs<TCustomMemoryStream>(&stream)) {
      data_ = static_cast<const uint8_t*>(mem->Memory()) + start_;
      size_ = static_cast<size_t>(rest);
    } else if (auto* str = ObjectAs<TStringStream>(&stream)) {
      data_ = reinterpret_cast<const uint8_t*>(str->DataString().data()) + start_;
      size_ = static_cast<size_t>(rest);
    } else {
      copy_.resize(static_cast<size_t>(rest));
      stream.ReadBuffer(copy_.data(), rest);
      stream.SetPosition(start_);
      data_ = reinterpret_cast<const uint8_t*>(copy_.data());
      size_ = copy_.size();
    }
  }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Leaves the stream just behind the bytes consumed.
  void Consumed(size_t n) { stream_.SetPosition(start_ + static_cast<int64_t>(n)); }

 private:
  TStream& stream_;
  int64_t start_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::string copy_;
};

}  // namespace

// ---- values of defined properties ----

bool TNetReader::ReadBoolean() {
  const TNetTag t = data_.ReadTag();
  if (t == TNetTag::True) return true;
  if (t == TNetTag::False) return false;
  data_.Fail("Boolean expected, found " + NetTagName(static_cast<uint8_t>(t)));
}

std::string TNetReader::ReadString() {
  const TNetTag t = data_.ReadTag();
  std::string s = data_.ReadTextPayload(t);
  if (t == TNetTag::String || t == TNetTag::LongString) return NetTextFromStream(nullptr, nullptr, s);
  return s;
}

std::string TNetReader::ReadAnsiString() {
  const TNetTag t = data_.ReadTag();
  if (t != TNetTag::String && t != TNetTag::LongString)
    data_.Fail("8-bit string expected, found " + NetTagName(static_cast<uint8_t>(t)));
  return data_.ReadTextPayload(t);
}

std::string TNetReader::ReadBinaryString() {
  if (data_.PeekTag() != TNetTag::Binary) return ReadAnsiString();
  data_.ReadTag();
  return data_.ReadBinaryPayload();
}

std::string TNetReader::ReadIdent() {
  const TNetTag t = data_.ReadTag();
  switch (t) {
    case TNetTag::Ident:
      return data_.ReadShortString("ident");
    case TNetTag::False:
      return "False";
    case TNetTag::True:
      return "True";
    case TNetTag::Nil:
      return "nil";
    case TNetTag::End:
      return "Null";
    default:
      data_.Fail("identifier expected, found " + NetTagName(static_cast<uint8_t>(t)));
  }
}

double TNetReader::ReadFloat() {
  const TNetTag t = data_.ReadTag();
  if (t == TNetTag::Extended) return data_.ReadExtendedPayload();
  if (IsIntegerTag(t)) return static_cast<double>(data_.ReadIntegerPayload(t));
  data_.Fail("float expected, found " + NetTagName(static_cast<uint8_t>(t)));
}

Variant TNetReader::ReadVariant() {
  const TNetTag t = data_.ReadTag();
  switch (t) {
    case TNetTag::End:
      return Variant::Null();
    case TNetTag::Int8:
      return Variant::OfType(Variant(static_cast<int>(data_.ReadU8("int8"))), varByte);
    case TNetTag::Int16:
      return Variant::OfType(Variant(static_cast<int>(data_.ReadIntegerPayload(t))), varSmallint);
    case TNetTag::Int32:
      return Variant(static_cast<int>(data_.ReadIntegerPayload(t)));
    case TNetTag::Int64:
      return Variant(static_cast<long long>(data_.ReadIntegerPayload(t)));
    case TNetTag::Extended:
      return Variant(data_.ReadExtendedPayload());
    case TNetTag::String:
    case TNetTag::LongString:
      return Variant(NetTextFromStream(nullptr, nullptr, data_.ReadTextPayload(t)));
    case TNetTag::WideString:
    case TNetTag::Utf8String:
      return Variant::OfType(Variant(data_.ReadTextPayload(t)), varOleStr);
    case TNetTag::False:
      return Variant(false);
    case TNetTag::True:
      return Variant(true);
    case TNetTag::Nil:
      return Variant();
    case TNetTag::Single:
      return Variant::OfType(
          Variant(static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(data_.ReadLE(4, "single"))))),
          varSingle);
    case TNetTag::Currency:
      return Variant(Currency{static_cast<int64_t>(data_.ReadLE(8, "currency"))});
    case TNetTag::Date:
      return Variant::FromDate(std::bit_cast<double>(data_.ReadLE(8, "date")));
    default:
      throw EReadError("Stream read error");
  }
}

// ---- TNetReader ----

TNetReader::TNetReader(const void* struc, size_t strucSize, const void* data, size_t dataSize)
    : struc_(struc, strucSize) {
  data_ = TNetDataReader(data, dataSize);
}

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] void TNetReader::Enter() {
  if (++depth_ > kMaxReadDepth) {
    --depth_;
    data_.Fail("objects nested too deeply");
  }
}

void TNetReader::InvalidValue() const { throw EReadError("Invalid property value"); }

std::string_view TNetReader::ReadClassName() {
  const TNetStructReader::Entry e = struc_.ReadEntry();
  if (e.isEnd) struc_.Fail("class name expected, found a list end");
  return e.name;
}

void TNetReader::ReadInto(TObject& obj) {
  if (!PlainMode) {
    const std::string_view name = ReadClassName();  // the plain form names no class
    if (Echo) {
      const std::string& own = obj.ClassName();
      Echo->cls = EqualBytes(name, own) ? obj.ClassType() : nullptr;
    }
  } else if (Echo) {
    Echo->exact = false;
  }
  ReadObjectBody(obj, false);
}

std::unique_ptr<TObject> TNetReader::ReadNew(TClass expected) {
  const std::string name(ReadClassName());
  TClass cls = GetClass(name);
  // Decided on the class record, before anything is constructed: only kinds
  // this reader can fill, and only what the caller expects.
  const bool fits =
      cls && expected && cls->InheritsFrom(expected) && cls->CanCreate() &&
      (cls->InheritsFrom(TComponent::StaticClass()) || cls->InheritsFrom(TSortCollection::StaticClass()) ||
       cls->InheritsFrom(TIdentItem::StaticClass()) || cls->InheritsFrom(TAutoCreatePersistent::StaticClass()));
  if (!fits) RaiseNetError(TNetErrorCode::CannotCreate, "Can not create object of type " + name);
  std::unique_ptr<TObject> obj = cls->Create();
  ReadObjectBody(*obj, true);
  return obj;
}

void TNetReader::ReadObjectBody(TObject& obj, bool created) {
  // A keyed item, the common read, is neither a component nor a collection
  // (sibling classes): one walk of its class chain tells, and a commit's
  // images of one class are told by the last class found to be one.
  thread_local TClass lastItemClass = nullptr;
  const TClass cls = obj.ClassType();
  TIdentItem* item = nullptr;
  if (cls == lastItemClass) {
    item = static_cast<TIdentItem*>(&obj);
  } else if ((item = ObjectAs<TIdentItem>(&obj)) != nullptr) {
    lastItemClass = cls;
  }
  if (item != nullptr) {
    if (!MethodRoot) MethodRoot = &obj;
    ReadKeyedItem(obj, item, created);
    return;
  }
  // Only a keyed item's values are echoed.
  if (Echo) Echo->exact = false;
  if (auto* component = ObjectAs<TComponent>(&obj)) {
    if (!created) component->DestroyComponents();
    ReadComponentTree(*component);
    return;
  }
  if (!MethodRoot) MethodRoot = &obj;
  if (auto* sc = ObjectAs<TSortCollection>(&obj)) {
    data_.ExpectTag(TNetTag::Collection, "sorted collection");
    ReadSortCollection(&obj, sc);
  } else {
    ReadPropertyList(&obj, nullptr);
  }
}

// ---- property lists ----

inline void TNetReader::ReadKeptValues(TObject* obj, const TPositionCache& cache) {
  struc_.Skip(cache.list.size(), "property list");
  if (Echo)
    ReadPlannedValues<true>(obj, cache.steps);
  else
    ReadPlannedValues<false>(obj, cache.steps);
}

void TNetReader::ReadPropertyList(TObject* obj, TPositionCache* cache) {
  Enter();
  if (PlainMode) {
    while (data_.PeekU8("property name") != 0) {
      const std::string name = data_.ReadShortString("property name");
      ReadProperty(obj, name, nullptr);
    }
    data_.Skip(1, "list end");
    Leave();
    return;
  }
  const TClass cls = obj != nullptr ? obj->ClassType() : nullptr;
  if (cache != nullptr && cls != nullptr && cache->listClass == cls && cache->listLevel == Level &&
      struc_.Remaining() >= cache->list.size() &&
      std::memcmp(struc_.Current(), cache->list.data(), cache->list.size()) == 0) {
    ReadKeptValues(obj, *cache);
    Leave();
    return;
  }
  const uint8_t* listStart = struc_.Current();
  const size_t listFrom = struc_.Position();
  // The entries change below: the kept list no longer matches them, also
  // when this read fails half-way.
  if (cache != nullptr) {
    cache->listClass = nullptr;
    cache->image.clear();
  }
  bool direct = cache != nullptr && cls != nullptr;
  size_t index = 0;
  for (;;) {
    const TNetStructReader::Entry e = struc_.ReadEntry();
    if (e.isEnd) {
      if (e.level != Level)
        struc_.Fail("list end of level " + std::to_string(e.level) + " where level " + std::to_string(Level) +
                    " was expected");
      break;
    }
    // Worked on as a copy: a nested read may use (and grow) the same cache.
    TCacheEntry cached = cache && index < cache->entries.size() ? cache->entries[index] : TCacheEntry{};
    const size_t strucBefore = struc_.Position();
    ReadProperty(obj, e.name, cache ? &cached : nullptr);
    if (cache) {
      if (cache->entries.size() <= index) cache->entries.resize(index + 1);
      cache->entries[index] = cached;
      // Found on the object's own class by this very name, and read from the
      // data part alone.
      direct = direct && cached.cls == cls && cached.prop != nullptr && cached.prop->Name == e.name &&
               struc_.Position() == strucBefore && ReadsDataOnly(cached.prop);
    }
    ++index;
  }
  if (direct) {
    cache->entries.resize(index);
    cache->list.assign(reinterpret_cast<const char*>(listStart), struc_.Position() - listFrom);
    cache->listClass = cls;
    cache->listLevel = Level;
    cache->steps.clear();
    for (const TCacheEntry& entry : cache->entries) cache->steps.push_back(PlanStep(entry.prop));
  }
  Leave();
}

TNetReader::TReadStep TNetReader::PlanStep(const TPropInfo* prop) {
  TReadStep step;
  step.prop = prop;
  step.setter = prop->Setter;
  // Only the kinds the echo records, with the setter the typed helpers
  // would call; the rest keep the general way.
  if (!prop->HasSetter()) return step;
  switch (prop->Kind) {
    case tkInteger:
      step.op = TReadOp::Integer;
      break;
    case tkInt64:
      if (prop->Family == TValueFamily::Ordinal) step.op = TReadOp::Int64;
      break;
    case tkEnumeration: {
      step.op = TReadOp::Enum;
      const TTypeInfo* type = prop->PropType;
      const std::vector<std::string>& names = type->Names();
      step.boolean =
          names.size() >= 2 && type->MinValue <= 0 && type->MaxValue >= 1 && names[0] == "False" && names[1] == "True";
      break;
    }
    case tkFloat:
      if (prop->Family == TValueFamily::Float) step.op = TReadOp::Float;
      step.dateTime = prop->PropType == TypeInfo_TDateTime();
      break;
    case tkString:
    case tkLString:
      if (prop->Family == TValueFamily::String) step.op = TReadOp::String;
      break;
    default:
      break;
  }
  return step;
}

// The same values, errors and echo as ReadPropValue for the tags it takes;
// with kEcho the value is recorded at out, which moves on.
template <bool kEcho>
inline bool TNetReader::ReadPlannedValue(TObject* obj, const TReadStep& step, TNetReadEcho::TValue*& out) {
  const TNetTag t = data_.PeekTag();
  // The echo's next value, now taken for this step's property.
  const auto echoed = [&]() -> TNetReadEcho::TValue& {
    out->prop = step.prop;
    return *out++;
  };
  const auto setOrdinal = [&](int64_t v) {
    reinterpret_cast<TOrdSetter>(step.setter)(obj, step.prop, v);
    if constexpr (kEcho) echoed().ordinal = v;
    return true;
  };
  switch (step.op) {
    case TReadOp::Integer:
    case TReadOp::Enum: {
      int64_t v;
      if (t == TNetTag::Int8 || t == TNetTag::Int16 || t == TNetTag::Int32) {
        data_.Skip(1, "value tag");
        v = data_.ReadSmallIntegerPayload(t);
      } else if (step.boolean && (t == TNetTag::False || t == TNetTag::True)) {
        data_.Skip(1, "value tag");
        v = t == TNetTag::True ? 1 : 0;
      } else {
        return false;
      }
      return setOrdinal(v);
    }
    case TReadOp::Int64:
      if (!IsIntegerTag(t)) return false;
      data_.Skip(1, "value tag");
      return setOrdinal(data_.ReadIntegerPayload(t));
    case TReadOp::Float: {
      double v;
      if (t == TNetTag::Extended) {
        data_.Skip(1, "value tag");
        v = data_.ReadExtendedPayload();
      } else if (IsIntegerTag(t)) {
        data_.Skip(1, "value tag");
        const int64_t ms = data_.ReadIntegerPayload(t);
        v = step.dateTime ? NetMsToDateTime(ms) : static_cast<double>(ms);
      } else {
        return false;
      }
      reinterpret_cast<TFloatSetter>(step.setter)(obj, step.prop, v);
      if constexpr (kEcho) echoed().number = v;
      return true;
    }
    case TReadOp::String: {
      if (t != TNetTag::String && t != TNetTag::LongString && t != TNetTag::Utf8String) return false;
      data_.Skip(1, "value tag");
      std::string& s = kEcho ? out->text : text_;
      if (t == TNetTag::String) {
        const uint8_t n = data_.ReadU8("string");
        data_.ReadBytesInto(n, "string", s);
      } else {
        data_.ReadTextPayloadInto(t, s);
      }
      if (t != TNetTag::Utf8String) NetTextFromStreamInPlace(obj, step.prop, s);
      reinterpret_cast<TStrSetter>(step.setter)(obj, step.prop, s);
      if constexpr (kEcho) echoed();  // its text was read in place
      return true;
    }
    case TReadOp::General:
      return false;
  }
  return false;
}

template <bool kEcho>
[[gnu::hot]] void TNetReader::ReadPlannedValues(TObject* obj, const std::vector<TReadStep>& steps) {
  const TReadStep* step = steps.data();
  const TReadStep* const end = step + steps.size();
  // Room for a value per step, made once: each step records at most one.
  TNetReadEcho::TValue* out = nullptr;
  if constexpr (kEcho) {
    const size_t room = Echo->count + steps.size();
    if (Echo->values.size() < room) Echo->values.resize(room);
    out = Echo->values.data() + Echo->count;
  }
  try {
    for (; step != end; ++step) {
      if (ReadPlannedValue<kEcho>(obj, *step, out)) continue;
      // The general read records through the echo itself.
      if constexpr (kEcho) Echo->count = static_cast<size_t>(out - Echo->values.data());
      ReadPropValue(obj, step->prop);
      if constexpr (kEcho) out = Echo->values.data() + Echo->count;
    }
  } catch (...) {
    PropertyReadFailed(obj, step->prop);
  }
  if constexpr (kEcho) Echo->count = static_cast<size_t>(out - Echo->values.data());
}

void TNetReader::PropertyReadFailed(const TObject* obj, const TPropInfo* prop) {
  try {
    throw;
  } catch (const ENetStreamError&) {
    throw;
  } catch (const ProcessErrorException&) {
    throw;
  } catch (const Exception& e) {
    RaiseNetError(TNetErrorCode::PropertyReading,
                  "Error reading property \"" + prop->Name + "\" of " + obj->ClassName() + ": \"" + e.Message() + "\"");
  }
}

void TNetReader::ReadProperty(TObject* obj, std::string_view name, TCacheEntry* cached) {
  if (!obj) {
    SkipValue();
    return;
  }
  // The name is checked too: a keyed item's image may leave properties out.
  if (cached && cached->prop && cached->cls == obj->ClassType() && cached->prop->Name == name) {
    ReadPropValue(obj, cached->prop);
    return;
  }
  // Dotted names reach into sub-objects held by class-typed properties.
  TObject* target = obj;
  std::string_view rest = name;
  size_t dot;
  while ((dot = rest.find('.')) != std::string_view::npos) {
    const TPropInfo* p = target->ClassType()->FindProperty(rest.substr(0, dot));
    TObject* sub = (p && p->Kind == tkClass && p->HasGetter()) ? GetObjectProp(target, p) : nullptr;
    if (!ObjectAs<TPersistent>(sub)) {
      SkipValue();
      return;
    }
    target = sub;
    rest.remove_prefix(dot + 1);
  }
  const TPropInfo* prop = target->ClassType()->FindProperty(rest);
  if (Echo && (!prop || target != obj)) Echo->exact = false;
  if (!prop) {
    pendingName_ = std::string(rest);
    if (auto* persistent = ObjectAs<TPersistent>(target)) persistent->DefineProperties(*this);
    if (!pendingName_.empty()) {
      pendingName_.clear();
      SkipValue();
    }
    return;
  }
  if (cached && target == obj) *cached = TCacheEntry{obj->ClassType(), prop};
  ReadPropValue(target, prop);
}

void TNetReader::ReadPropValue(TObject* obj, const TPropInfo* prop) {
  const bool readable = prop->Kind == tkClass ? prop->HasGetter() : prop->HasSetter();
  if (!readable) {
    if (Echo) Echo->exact = false;
    SkipValue();
    return;
  }
  // The kinds echoed; any other makes the echo inexact.
  TNetReadEcho::TValue* echoed = nullptr;
  if (Echo) {
    const TTypeKind k = prop->Kind;
    if (k == tkInteger || k == tkInt64 || k == tkEnumeration || k == tkFloat || k == tkString || k == tkLString)
      echoed = &Echo->Add(prop);
    else
      Echo->exact = false;
  }
  try {
    const TTypeInfo* type = prop->PropType;
    if (prop->Kind == tkClass) {
      ReadObjectValue(obj, prop);
      return;
    }
    const TNetTag t = data_.ReadTag();
    switch (prop->Kind) {
      case tkInteger:
        if (t == TNetTag::Ident) throw EReadError("Invalid integer ident " + data_.ReadShortString("ident"));
        // A 32-bit unsigned value past the signed range is written as Int64.
        if (!IsIntegerTag(t) || (t == TNetTag::Int64 && type->OrdType != otULong)) InvalidValue();
        {
          const int64_t value = data_.ReadIntegerPayload(t);
          if (t == TNetTag::Int64 && (value < 0 || value > int64_t(UINT32_MAX))) InvalidValue();
          SetOrdProp(obj, prop, value);
          if (echoed) echoed->ordinal = value;
        }
        return;
      case tkInt64: {
        if (!IsIntegerTag(t)) InvalidValue();
        const int64_t value = data_.ReadIntegerPayload(t);
        SetInt64Prop(obj, prop, value);
        if (echoed) echoed->ordinal = value;
        return;
      }
      case tkChar:
      case tkWChar:
        if (t == TNetTag::String) {
          const std::string s = data_.ReadShortString("char");
          if (s.size() != 1) InvalidValue();
          SetOrdProp(obj, prop, static_cast<unsigned char>(s[0]));
        } else if (IsIntegerTag(t) && t != TNetTag::Int64) {
          SetOrdProp(obj, prop, data_.ReadIntegerPayload(t));
        } else {
          InvalidValue();
        }
        return;
      case tkEnumeration: {
        int64_t v;
        if (t == TNetTag::Ident) {
          const std::string n = data_.ReadShortString("ident");
          v = GetEnumValue(type, n);
          if (v < 0) throw EReadError("Invalid enum value " + n);
        } else if (t == TNetTag::False || t == TNetTag::True) {
          // Every boolean of an image comes this way: no text is made for it,
          // and a type that names False and True first takes them as 0 and 1.
          const std::string_view n = t == TNetTag::True ? "True" : "False";
          const std::vector<std::string>& names = type->Names();
          const bool boolean = names.size() >= 2 && type->MinValue <= 0 && type->MaxValue >= 1 &&
                               std::string_view(names[0]) == "False" && std::string_view(names[1]) == "True";
          v = boolean ? (t == TNetTag::True ? 1 : 0) : GetEnumValue(type, n);
          if (v < 0) throw EReadError("Invalid enum value " + std::string(n));
        } else if (IsIntegerTag(t) && t != TNetTag::Int64) {
          v = data_.ReadIntegerPayload(t);
        } else {
          InvalidValue();
        }
        SetOrdProp(obj, prop, v);
        if (echoed) echoed->ordinal = v;
        return;
      }
      case tkSet:
        if (t == TNetTag::Set) {
          SetOrdProp(obj, prop, StringToSet(type, data_.ReadSetPayload()));
        } else if (IsIntegerTag(t) && t != TNetTag::Int64) {
          SetOrdProp(obj, prop, static_cast<uint32_t>(data_.ReadIntegerPayload(t)));
        } else {
          InvalidValue();
        }
        return;
      case tkFloat: {
        double v = 0;
        if (IsIntegerTag(t)) {
          const int64_t ms = data_.ReadIntegerPayload(t);
          v = type == TypeInfo_TDateTime() ? NetMsToDateTime(ms) : static_cast<double>(ms);
        } else if (t == TNetTag::Extended) {
          v = data_.ReadExtendedPayload();
        } else {
          InvalidValue();
        }
        SetFloatProp(obj, prop, v);
        if (echoed) echoed->number = v;
        return;
      }
      case tkString:
      case tkLString:
      case tkWString: {
        if (t != TNetTag::String && t != TNetTag::LongString && t != TNetTag::WideString && t != TNetTag::Utf8String)
          InvalidValue();
        // Read into the echo's or the reader's own buffer: no string is made per value.
        std::string& s = echoed ? echoed->text : text_;
        data_.ReadTextPayloadInto(t, s);
        if (t == TNetTag::String || t == TNetTag::LongString) NetTextFromStreamInPlace(obj, prop, s);
        SetStrProp(obj, prop, s);
        return;
      }
      case tkMethod: {
        if (t == TNetTag::Nil) {
          SetMethodProp(obj, prop, TMethod{});
          return;
        }
        if (t != TNetTag::Ident) InvalidValue();
        const std::string n = data_.ReadShortString("method name");
        TObject* root = MethodRoot ? MethodRoot : obj;
        const TMethodInfo* m = root->ClassType()->FindMethod(n);
        if (!m || m->Signature != type->Signature) InvalidValue();
        SetMethodProp(obj, prop, TMethod{m->Code, root});
        return;
      }
      case tkVariant: {
        data_.SetPosition(data_.Position() - 1);
        SetVariantProp(obj, prop, ReadVariant());
        return;
      }
      default:
        InvalidValue();
    }
  } catch (...) {
    PropertyReadFailed(obj, prop);
  }
}

void TNetReader::ReadObjectValue(TObject* obj, const TPropInfo* prop) {
  const TNetTag t = data_.PeekTag();
  TObject* held = GetObjectProp(obj, prop);
  switch (t) {
    case TNetTag::Nil:
      data_.ReadTag();
      if (prop->HasSetter()) SetObjectProp(obj, prop, nullptr);
      return;
    case TNetTag::List: {
      data_.ReadTag();
      TRestoreOnExit<bool> restorePlainMode(PlainMode);
      PlainMode = true;
      if (held) {
        ReadPropertyList(held, nullptr);
      } else {
        data_.SetPosition(data_.Position() - 1);
        data_.SkipPlainValue();
      }
      return;
    }
    case TNetTag::Collection: {
      data_.ReadTag();
      TRestoreOnExit<uint8_t> restoreLevel(Level);
      if (!PlainMode) ++Level;
      if (auto* sc = ObjectAs<TSortCollection>(held)) {
        ReadSortCollection(held, sc);
      } else if (auto* c = ObjectAs<TCollection>(held)) {
        ReadCollection(c);
      } else {
        SkipCollection();
      }
      return;
    }
    case TNetTag::Ident: {
      data_.ReadTag();
      std::string reference = data_.ReadShortString("component reference");
      // Inside a tree the reference is resolved once every component exists.
      if (treeRoot_ && prop->HasSetter()) fixups_.push_back({obj, prop, std::move(reference)});
      return;
    }
    default:
      if (data_.Remaining() >= 4 && std::memcmp(data_.Current(), "TPF0", 4) == 0) {
        // A component tree held by the property: read into the component it
        // holds; one that holds none has no owner to give a new one to.
        if (auto* component = ObjectAs<TComponent>(held)) {
          ReadComponentTree(*component);
        } else {
          SkipComponentTree();
        }
        return;
      }
      InvalidValue();
  }
}

// ---- collections ----

void TNetReader::ReadCollection(TCollection* collection) {
  Enter();
  size_t itemList = 0;
  if (!PlainMode) {
    SkipPropertyList();
    itemList = struc_.Position();
  } else if (data_.PeekTag() != TNetTag::List && data_.PeekTag() != TNetTag::End && !data_.NextIsInteger()) {
    data_.SkipPlainProperties(depth_);
  }
  TPositionCache cache;
  int items = 0;
  collection->BeginUpdate();
  {
    ScopeExit cleanup([&] {
      collection->EndUpdate();
      Leave();
    });
    collection->Clear();
    while (data_.PeekTag() != TNetTag::End) {
      if (data_.NextIsInteger()) data_.ReadInteger();
      data_.ExpectTag(TNetTag::List, "collection item");
      if (!PlainMode) struc_.SetPosition(itemList);
      ReadPropertyList(collection->Add(), PlainMode ? nullptr : &cache);
      ++items;
    }
    data_.ReadTag();
    if (items == 0 && !PlainMode) struc_.SkipToListEnd(Level);
  }
}

void TNetReader::ReadSortCollectionValue(TSortCollection& collection) {
  data_.ExpectTag(TNetTag::Collection, "sorted collection");
  ReadSortCollection(&collection, &collection);
}

namespace {

// Only a registered class that descends from the collection's item class and
// can be created is made for an item a stream names; any other name gives an
// item of the item class.
TClass FittingItemClass(TSortCollection* collection, std::string_view name) {
  TClass cls = GetClass(name);
  const TClass itemClass = collection->GetItemClass();
  if (cls && itemClass && cls->InheritsFrom(itemClass) && cls->CanCreate()) return cls;
  LogNetError(TNetErrorCode::CannotCreate, "Can not create object of type " + std::string(name));
  return nullptr;
}

// The classes items of a stream name, looked up once per collection read.
class TItemClasses {
 public:
  TClass Find(TSortCollection* collection, const std::string& name) {
    for (const auto& [known, cls] : found_)
      if (known == name) return cls;
    TClass cls = FittingItemClass(collection, name);
    found_.emplace_back(name, cls);
    return cls;
  }

 private:
  std::vector<std::pair<std::string, TClass>> found_;
};

}  // namespace

void TNetReader::ReadSortCollection(TObject* obj, TSortCollection* collection) {
  Enter();
  const bool duplicates = collection->Duplicates == TSortCollection::dupAccept;
  struct TSeen {
    int32_t ident;
    bool seen;
  };
  std::vector<TSeen> idents;
  if (duplicates) {
    collection->FreeAll();
  } else {
    idents.reserve(static_cast<size_t>(collection->GetCount()));
    for (int32_t i = 0; i < collection->GetCount(); ++i)
      if (TIdentItem* it = collection->GetItem(i)) idents.push_back({it->GetIdent(), false});
    std::sort(idents.begin(), idents.end(), [](const TSeen& a, const TSeen& b) { return a.ident < b.ident; });
  }
  int32_t removed = 0;
  {
    ScopeExit cleanup([&] {
      Leave();
      collection->EndUpdate(this, removed);
    });
    ReadPropertyList(obj, nullptr);
    TNetItemLists lists(struc_, Level);
    // One position cache per item list; items of other classes are few.
    TPositionCache cache;
    std::vector<std::pair<std::string, TPositionCache>> otherCaches;
    TItemClasses classes;
    while (data_.PeekTag() != TNetTag::End) {
      std::string className;
      if (data_.PeekTag() == TNetTag::Ident) {
        data_.ReadTag();
        className = data_.ReadShortString("item class");
      }
      const int64_t wide = data_.ReadInteger();
      if (wide < INT32_MIN || wide > INT32_MAX) data_.Fail("item ident out of range");
      const int32_t ident = static_cast<int32_t>(wide);
      TIdentItem* item = nullptr;
      bool isNew = false;
      try {
        if (!duplicates) {
          auto it = std::lower_bound(idents.begin(), idents.end(), ident,
                                     [](const TSeen& s, int32_t id) { return s.ident < id; });
          if (it != idents.end() && it->ident == ident) {
            it->seen = true;
            item = collection->FindItem(ident);
          }
        }
        if (!item) {
          TClass cls = className.empty() ? nullptr : classes.Find(collection, className);
          TStoredItemScope stored;
          item = cls ? collection->CreateItemOfClass(ident, cls) : collection->CreateItem(ident);
          isNew = item != nullptr;
        }
      } catch (const Exception& e) {
        LogNetError(TNetErrorCode::CannotCreateItem, "Can not create item with id " + std::to_string(ident) +
                                                         " for collection " + collection->GetCollectionName() +
                                                         ", error:" + e.Message());
        throw;
      }
      data_.ExpectTag(TNetTag::List, "collection item");
      if (PlainMode) {
        ReadItemNotified(collection, item, isNew, nullptr, 0);
        continue;
      }
      const size_t list = lists.Enter(className);
      TPositionCache* listCache = &cache;
      if (!className.empty()) {
        auto c = std::find_if(otherCaches.begin(), otherCaches.end(),
                              [&](const auto& entry) { return entry.first == className; });
        if (c == otherCaches.end()) c = otherCaches.insert(otherCaches.end(), {className, {}});
        listCache = &c->second;
      }
      ReadItemNotified(collection, item, isNew, listCache, list);
    }
    data_.ReadTag();
    if (!PlainMode) lists.Leave();
    if (!duplicates) {
      for (auto it = idents.rbegin(); it != idents.rend(); ++it) {
        if (it->seen) continue;
        const int32_t before = collection->GetCount();
        collection->DeleteByIdent(it->ident);
        if (collection->GetCount() < before) ++removed;
      }
    }
  }
}

[[gnu::hot]] void TNetReader::ReadKeptList(TObject* obj, const TPositionCache& cache) {
  Enter();
  ReadKeptValues(obj, cache);
  Leave();
}

[[gnu::hot]] void TNetReader::ReadItemNotified(TSortCollection* collection, TIdentItem* item, bool isNew,
                                               TPositionCache* cache, size_t itemList, bool known) {
  TObject* itemObj = item;
  if (!itemObj || (collection && !collection->BeforeItemChange(item, 0))) {
    if (Echo) Echo->exact = false;
    if (PlainMode)
      data_.SkipPlainProperties(depth_);
    else
      SkipPropertyList();
    return;
  }
  INetReadNotify* notify = ReadNotifyOf(collection);
  std::string before;
  const bool compare = notify && !isNew && notify->DetectsChanges(*this);
  if (compare) before = ObjectToNetString(itemObj);
  const size_t dataStart = data_.Position();
  try {
    if (known)
      ReadKeptList(itemObj, *cache);
    else
      ReadPropertyList(itemObj, cache);
  } catch (const ENetStreamError&) {
    throw;  // the rest of a malformed stream cannot be trusted
  } catch (const Exception&) {
    bool reraise = true;
    if (notify) notify->ItemReadError(item, isNew, reraise);
    if (reraise) throw;
    if (Echo) Echo->exact = false;
    // Skip the whole item from its start; values already applied stay.
    data_.SetPosition(dataStart);
    if (PlainMode) {
      data_.SkipPlainProperties(depth_);
    } else {
      struc_.SetPosition(itemList);
      SkipPropertyList();
    }
    return;
  }
  if (notify) {
    const bool changed = !compare || ObjectToNetString(itemObj) != before;
    notify->ItemRead(item, isNew, changed);
  }
}

// A commit reads image after image of one class: the last class's kept
// lists are kept at hand (the map's nodes never move).
thread_local TClass TNetReader::lastKeyedClass_ = nullptr;
thread_local TNetReader::TPositionCache* TNetReader::lastKeyedCache_ = nullptr;

inline TNetReader::TPositionCache* TNetReader::KeyedItemCache(TClass cls, bool make) {
  if (cls == lastKeyedClass_ && lastKeyedCache_ != nullptr) return lastKeyedCache_;
  thread_local std::unordered_map<TClass, TPositionCache> caches;
  TPositionCache* cache = nullptr;
  if (make) {
    cache = &caches[cls];
  } else {
    const auto found = caches.find(cls);
    if (found == caches.end()) return nullptr;
    cache = &found->second;
  }
  lastKeyedClass_ = cls;
  lastKeyedCache_ = cache;
  return cache;
}

void TNetReader::ReadKeyedItem(TObject& obj, TIdentItem* item, bool created) {
  data_.ExpectTag(TNetTag::Collection, "keyed item");
  // Its collection's properties: none in every image a writer makes.
  const size_t nameEnd = struc_.Position();
  bool noCollectionProperties = false;
  if (depth_ < kMaxReadDepth && struc_.Remaining() >= 2 && struc_.Current()[0] == 0 && struc_.Current()[1] == Level) {
    struc_.Skip(2, "list end");
    noCollectionProperties = true;
  } else {
    SkipPropertyList();
  }
  if (data_.PeekTag() == TNetTag::End) {
    // The writer's filter refused the item: nothing follows.
    data_.ReadTag();
    if (Echo) Echo->exact = false;
    return;
  }
  const int64_t wide = data_.ReadInteger();
  if (wide < INT32_MIN || wide > INT32_MAX) data_.Fail("item ident out of range");
  if (Echo) Echo->ident = static_cast<int32_t>(wide);
  if (created) {
    TStoredItemScope stored;
    item->Create(static_cast<int32_t>(wide));
  }
  data_.ExpectTag(TNetTag::List, "keyed item");
  const size_t itemList = struc_.Position();
  // Images of one class name their properties alike: each name is looked up
  // once per place in the list, not once per image.
  TPositionCache* cache = nullptr;
  const TClass cls = static_cast<TObject*>(item)->ClassType();
  if (!PlainMode) cache = KeyedItemCache(cls, true);
  ReadItemNotified(item->GetOwnerCollection(), item, created, cache, itemList);
  data_.ExpectTag(TNetTag::End, "keyed item end");
  // The structure part ends with the kept list, behind the class name alone
  // at the top of the reader: the next image of this very structure part
  // is read without looking at it again.
  const uint8_t* struc = struc_.Current() - struc_.Position();
  if (cache != nullptr && !created && noCollectionProperties && depth_ == 0 && Level == 1 &&
      nameEnd == size_t{1} + struc[0] && cache->listClass == cls && cache->listLevel == Level &&
      struc_.Size() - itemList == cache->list.size() &&
      std::memcmp(struc + itemList, cache->list.data(), cache->list.size()) == 0) {
    cache->image.assign(reinterpret_cast<const char*>(struc), struc_.Size());
    cache->imageNamesClass = EqualBytes(std::string_view(cache->image).substr(1, nameEnd - 1), obj.ClassName());
  }
}

[[gnu::hot]] bool TNetReader::ReadKnownImage(TObject& obj, const void* data, size_t size, TNetReadEcho* echo,
                                             size_t& consumed) {
  const TClass cls = obj.ClassType();
  TPositionCache* kept = KeyedItemCache(cls, false);
  if (kept == nullptr) return false;
  TPositionCache& cache = *kept;
  const std::string& image = cache.image;
  const size_t strucEnd = 4 + image.size();
  // The data part's head: the collection tag, the ident and the list tag.
  if (image.empty() || size < strucEnd + 4) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t strucSize =
      uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  if (strucSize != image.size() || std::memcmp(bytes + 4, image.data(), image.size()) != 0) return false;
  const uint8_t* head = bytes + strucEnd;
  if (head[0] != static_cast<uint8_t>(TNetTag::Collection)) return false;
  // Only the small-integer idents, which need no range check; anything
  // else takes the general read.
  const auto tag = static_cast<TNetTag>(head[1]);
  const size_t identSize = tag == TNetTag::Int8 ? 1 : tag == TNetTag::Int16 ? 2 : tag == TNetTag::Int32 ? 4 : 0;
  if (identSize == 0 || size < strucEnd + 3 + identSize || head[2 + identSize] != static_cast<uint8_t>(TNetTag::List))
    return false;
  // One reader per thread serves these reads, set afresh for each: making
  // and freeing one costs about as much as the steps saved. A read that
  // begins inside another (a notification reading an image) goes the
  // general way.
  struct TSpare {
    TNetReader reader{nullptr, 0, nullptr, 0};
    bool busy = false;
  };
  thread_local TSpare spare;
  if (spare.busy) return false;
  ScopeExit release([&] { spare.busy = false; });
  spare.busy = true;
  TNetReader& reader = spare.reader;
  reader.struc_ = TNetStructReader(bytes + 4, image.size());
  reader.data_ = TNetDataReader(head, size - strucEnd);
  reader.depth_ = 0;  // a read that raised left it where it was
  reader.data_.Skip(2, "keyed item");
  const int32_t ident = reader.data_.ReadSmallIntegerPayload(tag);
  reader.data_.Skip(1, "keyed item");
  const size_t itemList = image.size() - cache.list.size();
  reader.struc_.Skip(itemList, "keyed item");
  reader.Echo = echo;
  reader.MethodRoot = &obj;
  if (echo != nullptr) {
    echo->cls = cache.imageNamesClass ? cls : nullptr;
    echo->ident = ident;
  }
  // An object of the class that the image was read into before is a keyed item.
  auto* item = static_cast<TIdentItem*>(&obj);
  reader.ReadItemNotified(item->GetOwnerCollection(), item, false, &cache, itemList, true);
  if (reader.data_.Remaining() != 0 && *reader.data_.Current() == static_cast<uint8_t>(TNetTag::End))
    reader.data_.Skip(1, "keyed item end");
  else
    reader.data_.ExpectTag(TNetTag::End, "keyed item end");
  consumed = strucEnd + reader.DataPosition();
  return true;
}

// ---- component trees ----

void TNetReader::ReadComponentTree(TComponent& root) {
  data_.Need(4, "component signature");
  if (std::memcmp(data_.Current(), "TPF0", 4) != 0) data_.Fail("component signature TPF0 expected");
  data_.Skip(4, "component signature");
  TComponent* savedTreeRoot = treeRoot_;
  TObject* savedMethodRoot = MethodRoot;
  std::vector<TFixup> savedFixups = std::move(fixups_);
  std::vector<TComponent*> savedLoaded = std::move(loaded_);
  fixups_.clear();
  loaded_.clear();
  treeRoot_ = &root;
  Root = &root;
  LookupRoot = &root;
  MethodRoot = &root;
  auto restore = [&] {
    treeRoot_ = savedTreeRoot;
    Root = savedTreeRoot;
    LookupRoot = savedTreeRoot;
    MethodRoot = savedMethodRoot;
    fixups_ = std::move(savedFixups);
    loaded_ = std::move(savedLoaded);
  };
  {
    ScopeFail undo([&] {
      for (TComponent* c : loaded_) c->ExcludeState(csLoading);
      restore();
    });
    Enter();
    ReadComponentPrefix();
    data_.ReadShortString("class name");
    const std::string name = data_.ReadShortString("component name");
    if (!name.empty() && name != root.Name()) root.SetName(name);
    ReadComponentData(root);
    Leave();
    ResolveFixups(root);
  }
  std::vector<TComponent*> loaded = std::move(loaded_);
  restore();
  for (TComponent* c : loaded) c->Loaded();
}

void TNetReader::ReadComponentPrefix() {
  const uint8_t b = data_.PeekU8("component prefix");
  if ((b & 0xF0) != 0xF0) return;
  data_.Skip(1, "component prefix");
  const uint8_t flags = b & 0x0F;
  // Inherited and inline components need ancestors this reader has not got.
  if (flags & 0x05) data_.Fail("inherited or inline components are not supported");
  if (flags & 0x02) data_.ReadInteger();  // the child position
}

void TNetReader::ReadComponentData(TComponent& component) {
  component.IncludeState(csLoading);
  component.IncludeState(csReading);
  loaded_.push_back(&component);
  {
    ScopeExit cleanup([&] { component.ExcludeState(csReading); });
    ReadPropertyList(&component, nullptr);
    while (data_.PeekTag() != TNetTag::End) ReadChildComponent();
    data_.ReadTag();
  }
}

void TNetReader::ReadChildComponent() {
  Enter();
  ReadComponentPrefix();
  const std::string className = data_.ReadShortString("class name");
  const std::string name = data_.ReadShortString("component name");
  TClass cls = GetClass(className);
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass()) || !cls->CanCreateOwned() || !ComponentClassAllowed(cls))
    throw ENetStreamError("Class " + className + " not found");
  // Every component of a tree belongs to its root, which frees it.
  auto* child = static_cast<TComponent*>(cls->CreateOwned(treeRoot_));
  {
    ScopeFail undo([&] {
      loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), child), loaded_.end());
      child->Free();
    });
    child->SetName(name);
    ReadComponentData(*child);
  }
  Leave();
}

TComponent* TNetReader::FindReference(TComponent& root, std::string_view reference) const {
  if (SameText(reference, "Owner")) return &root;
  const size_t dot = reference.find('.');
  if (dot == std::string_view::npos) return root.FindComponent(reference);
  const std::string_view first = reference.substr(0, dot);
  const std::string_view second = reference.substr(dot + 1);
  TComponent* owner = SameText(first, root.Name()) ? &root : root.FindComponent(first);
  if (SameText(second, "Owner")) return owner ? owner->Owner() : nullptr;
  return owner ? owner->FindComponent(second) : nullptr;
}

void TNetReader::ResolveFixups(TComponent& root) {
  // An unknown name leaves the property as it was.
  for (const TFixup& f : fixups_) {
    TComponent* target = FindReference(root, f.reference);
    const TClass wanted = f.prop->PropType->ClassType;
    if (target && (!wanted || target->InheritsFrom(wanted))) SetObjectProp(f.instance, f.prop, target);
  }
  fixups_.clear();
}

void TNetReader::SkipComponentTree() {
  data_.Skip(4, "component signature");
  Enter();
  SkipComponent();
  Leave();
}

void TNetReader::SkipComponent() {
  ReadComponentPrefix();
  data_.ReadShortString("class name");
  data_.ReadShortString("component name");
  if (PlainMode)
    data_.SkipPlainProperties(depth_);
  else
    SkipPropertyList();
  while (data_.PeekTag() != TNetTag::End) {
    Enter();
    SkipComponent();
    Leave();
  }
  data_.ReadTag();
}

// ---- skipping ----

void TNetReader::SkipPropertyList() {
  Enter();
  for (;;) {
    const TNetStructReader::Entry e = struc_.ReadEntry();
    if (e.isEnd) {
      if (e.level != Level)
        struc_.Fail("list end of level " + std::to_string(e.level) + " where level " + std::to_string(Level) +
                    " was expected");
      break;
    }
    SkipValue();
  }
  Leave();
}

void TNetReader::SkipCollection() {
  if (PlainMode) {
    data_.SetPosition(data_.Position() - 1);
    data_.SkipPlainValue(depth_);
    return;
  }
  Enter();
  SkipPropertyList();
  TNetItemLists lists(struc_, Level);
  while (data_.PeekTag() != TNetTag::End) {
    std::string className;
    if (data_.PeekTag() == TNetTag::Ident) {
      data_.ReadTag();
      className = data_.ReadShortString("item class");
    }
    if (data_.NextIsInteger()) data_.ReadInteger();
    data_.ExpectTag(TNetTag::List, "collection item");
    lists.Enter(className);
    SkipPropertyList();
  }
  data_.ReadTag();
  lists.Leave();
  Leave();
}

void TNetReader::SkipValue() {
  const TNetTag t = data_.PeekTag();
  if (t == TNetTag::Collection && !PlainMode) {
    data_.ReadTag();
    TRestoreOnExit<uint8_t> restoreLevel(Level);
    ++Level;
    SkipCollection();
    return;
  }
  data_.SkipPlainValue(depth_);
}

// ---- defined properties ----

void TNetReader::DefineProperty(const std::string& name, TReaderProc readData, TWriterProc, bool) {
  if (pendingName_.empty() || !SameText(name, pendingName_) || !readData) return;
  pendingName_.clear();
  TRestoreOnExit<uint8_t> restoreLevel(Level);
  if (!PlainMode) ++Level;
  readData(*this);
}

void TNetReader::DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc, bool) {
  if (pendingName_.empty() || !SameText(name, pendingName_) || !readData) return;
  pendingName_.clear();
  if (data_.PeekTag() != TNetTag::Binary) {
    SkipValue();
    InvalidValue();
  }
  data_.ReadTag();
  TStringStream bytes(data_.ReadBinaryPayload());
  readData(bytes);
}

// ---- helpers ----

namespace {

// Reads one single-stream object (StrucSize, structure, data) from bytes;
// consumed tells how many bytes it took. Four zero bytes give R{}.
template <class F>
auto ReadFromBytes(const void* data, size_t size, size_t& consumed, F&& read)
    -> decltype(read(std::declval<TNetReader&>())) {
  using R = decltype(read(std::declval<TNetReader&>()));
  TNetByteReader head(data, size);
  const int32_t strucSize = head.ReadI32("StrucSize");
  if (strucSize < 1) {
    consumed = 4;
    return R{};
  }
  head.Need(static_cast<size_t>(strucSize), "structure part");
  const uint8_t* struc = static_cast<const uint8_t*>(data) + 4;
  TNetReader reader(struc, static_cast<size_t>(strucSize), struc + strucSize,
                    size - 4 - static_cast<size_t>(strucSize));
  R r = read(reader);
  consumed = 4 + static_cast<size_t>(strucSize) + reader.DataPosition();
  return r;
}

template <class F>
auto ReadFrom(TStream* strucStream, TStream& dataStream, F&& read) -> decltype(read(std::declval<TNetReader&>())) {
  using R = decltype(read(std::declval<TNetReader&>()));
  TStreamSpan span(dataStream);
  if (strucStream) {
    TStreamSpan strucSpan(*strucStream);
    TNetReader reader(strucSpan.Data(), strucSpan.Size(), span.Data(), span.Size());
    R r = read(reader);
    strucSpan.Consumed(strucSpan.Size());
    span.Consumed(reader.DataPosition());
    return r;
  }
  size_t consumed = 0;
  R r = ReadFromBytes(span.Data(), span.Size(), consumed, read);
  span.Consumed(consumed);
  return r;
}

}  // namespace

std::unique_ptr<TObject> CreateObjectFromNetBytes(TClass expected, const void* data, size_t size, size_t& consumed) {
  return ReadFromBytes(data, size, consumed, [&](TNetReader& r) { return r.ReadNew(expected); });
}

bool ReadObjectFromNetStream(TObject& obj, TStream* strucStream, TStream& dataStream) {
  return ReadFrom(strucStream, dataStream, [&](TNetReader& r) {
    r.ReadInto(obj);
    return true;
  });
}

std::unique_ptr<TObject> CreateObjectFromNetStream(TClass expected, TStream* strucStream, TStream& dataStream) {
  return ReadFrom(strucStream, dataStream, [&](TNetReader& r) { return r.ReadNew(expected); });
}

bool ReadObjectFromTransportStreams(TObject& obj, ITransportStream* strucTransport, ITransportStream* dataTransport) {
  if (!dataTransport) throw EReadError("Stream read error: no data stream");
  TTransportStream data{IPtr<ITransportStream>(dataTransport)};
  if (!strucTransport) return ReadObjectFromNetStream(obj, nullptr, data);
  TTransportStream struc{IPtr<ITransportStream>(strucTransport)};
  return ReadObjectFromNetStream(obj, &struc, data);
}

bool NetStringToObject(TObject& obj, const std::string& bytes) {
  // Read in place: no stream copy of the input.
  size_t consumed = 0;
  if (TNetReader::ReadKnownImage(obj, bytes.data(), bytes.size(), nullptr, consumed)) return true;
  return ReadFromBytes(bytes.data(), bytes.size(), consumed, [&](TNetReader& r) {
    r.ReadInto(obj);
    return true;
  });
}

[[gnu::hot]] bool NetStringToObject(TObject& obj, const std::string& bytes, TNetReadEcho& echo) {
  echo.Restart();
  // A read that did not get through, raising or not, leaves the echo
  // inexact. A flag, not a failure guard: a commit reads one image per
  // action, and asking for the exceptions in flight costs a thread-local
  // look-up into the run time twice per read.
  struct TInexactUnlessRead {
    TNetReadEcho& echo;
    bool read = false;
    ~TInexactUnlessRead() {
      if (!read) echo.exact = false;
    }
  } guard{echo};
  size_t consumed = 0;
  const bool read = TNetReader::ReadKnownImage(obj, bytes.data(), bytes.size(), &echo, consumed) ||
                    ReadFromBytes(bytes.data(), bytes.size(), consumed, [&](TNetReader& r) {
                      r.Echo = &echo;
                      r.ReadInto(obj);
                      return true;
                    });
  guard.read = read && consumed == bytes.size();
  return read;
}

std::string NetStreamClassName(const std::string& bytes) {
  TNetByteReader head(bytes.data(), bytes.size());
  const int32_t strucSize = head.ReadI32("StrucSize");
  if (strucSize < 1) return {};
  head.Need(static_cast<size_t>(strucSize), "structure part");
  TNetStructReader struc(bytes.data() + 4, static_cast<size_t>(strucSize));
  const TNetStructReader::Entry e = struc.ReadEntry();
  return e.isEnd ? std::string() : std::string(e.name);
}

TClass NetStreamItemClass(TSortCollection* collection, const std::string& bytes) {
  const std::string name = NetStreamClassName(bytes);
  return name.empty() ? nullptr : FittingItemClass(collection, name);
}

}  // namespace vq
