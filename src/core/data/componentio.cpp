#include "core/data/componentio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "core/data/componentstream.h"
#include "core/system/tasks.h"
#include "core/text/smalllists.h"
#include "core/text/utf8.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/unicode.h"
#include "rtl/variant.h"

namespace vq {

VQ_BEGIN_CLASS(tStdFormReader)
VQ_END_CLASS

Hook<void(TComponent*, TStream&)> NetStreamComponentReaderHook{
    [](TComponent*, TStream&) { throw Exception("Unknown DFM format"); }};

namespace {

constexpr int kMaxDepth = 200;
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

// A value of the wrong kind, an unknown property or class: skipped while reading.
VQ_DECLARE_EXCEPTION(EPropertySkipped, Exception);

// The class library's global name space: one loader at a time, task-aware.
TTasksRWSynchronizer& GlobalNameSpace() {
  static TTasksRWSynchronizer sync;
  return sync;
}

}  // namespace

// --- tEventList

void tEventList::SetName(TComponent* component, const TPropInfo* propInfo, const std::string& name) {
  for (auto& e : items_)
    if (e.Component == component && e.PropInfo == propInfo) {
      e.Name = name;
      return;
    }
  items_.push_back({component, propInfo, name});
}

std::string tEventList::FindName(const TComponent* component, const TPropInfo* propInfo) const {
  for (const auto& e : items_)
    if (e.Component == component && e.PropInfo == propInfo) return e.Name;
  return {};
}

void tEventList::Clear() {
  while (!items_.empty()) items_.pop_back();
}

// --- tStdFormReader

struct tStdFormReader::Fixup {
  TPersistent* Instance;
  const TPropInfo* Prop;
  std::string Name;
};

namespace {
struct TIntegerIdents {
  std::function<bool(int64_t, std::string&)> ToIdent;
  std::function<bool(std::string_view, int64_t&)> FromIdent;
};
std::mutex gIntegerIdentsLock;
// Colour and font-charset names are known from the start. Colour names are
// only read: a colour is written as its number.
std::map<std::string, TIntegerIdents, std::less<>> StandardIntegerIdents() {
  std::map<std::string, TIntegerIdents, std::less<>> map;
  map["TColor"] = TIntegerIdents{[](int64_t, std::string&) { return false; },
                                 [](std::string_view ident, int64_t& v) {
                                   int32_t color = 0;
                                   if (!IdentToColor(ident, color)) return false;
                                   v = color;
                                   return true;
                                 }};
  map["TFontCharset"] =
      TIntegerIdents{[](int64_t v, std::string& ident) { return CharsetValueToIdent(int32_t(v), ident); },
                     [](std::string_view ident, int64_t& v) {
                       int32_t charset = 0;
                       if (!IdentToCharsetValue(ident, charset)) return false;
                       v = charset;
                       return true;
                     }};
  return map;
}
std::map<std::string, TIntegerIdents, std::less<>>& IntegerIdents() {
  static std::map<std::string, TIntegerIdents, std::less<>> map = StandardIntegerIdents();
  return map;
}
// The converters of the property's type, or null.
const TIntegerIdents* IdentsOf(const TPropInfo* prop) {
  if (!prop->PropType) return nullptr;
  std::lock_guard lock(gIntegerIdentsLock);
  auto it = IntegerIdents().find(prop->PropType->Name);
  return it == IntegerIdents().end() ? nullptr : &it->second;
}
}  // namespace

void RegisterIntegerIdents(const std::string& typeName, std::function<bool(int64_t, std::string&)> toIdent,
                           std::function<bool(std::string_view, int64_t&)> fromIdent) {
  std::lock_guard lock(gIntegerIdentsLock);
  IntegerIdents()[typeName] = TIntegerIdents{std::move(toIdent), std::move(fromIdent)};
}

tStdFormReader::tStdFormReader(std::string_view data, int64_t base, TStringList* methodNames,
                               const std::vector<std::string>* handlers)
    : data_(data), base_(base), methodNames_(methodNames), handlers_(handlers) {}

void tStdFormReader::Need(size_t n) const {
  if (data_.size() - pos_ < n)
    throw EComponentStreamError("Stream read error at offset " + std::to_string(Position()), Position());
}
void tStdFormReader::Invalid(const char* what) const {
  throw EComponentStreamError(std::string(what) + " at offset " + std::to_string(Position()), Position());
}
uint8_t tStdFormReader::Byte() {
  Need(1);
  return static_cast<uint8_t>(data_[pos_++]);
}
uint8_t tStdFormReader::Peek() const {
  Need(1);
  return static_cast<uint8_t>(data_[pos_]);
}
std::string_view tStdFormReader::Bytes(size_t n) {
  Need(n);
  auto s = data_.substr(pos_, n);
  pos_ += n;
  return s;
}
std::string tStdFormReader::ShortString() { return std::string(Bytes(Byte())); }
template <class T>
T tStdFormReader::Fixed() {
  Need(sizeof(T));
  T v;
  std::memcpy(&v, data_.data() + pos_, sizeof(T));
  pos_ += sizeof(T);
  return v;
}

TValueType tStdFormReader::NextValue() const { return static_cast<TValueType>(Peek()); }

int64_t tStdFormReader::ReadInteger() {
  switch (Peek()) {
    case 2:
      ++pos_;
      return Fixed<int8_t>();
    case 3:
      ++pos_;
      return Fixed<int16_t>();
    case 4:
      ++pos_;
      return Fixed<int32_t>();
    case 19:
      ++pos_;
      return Fixed<int64_t>();
    default:
      throw EPropertySkipped("Invalid property value");
  }
}

bool tStdFormReader::ReadBoolean() {
  const uint8_t t = Peek();
  if (t != 8 && t != 9) throw EPropertySkipped("Invalid property value");
  ++pos_;
  return t == 9;
}

std::string tStdFormReader::ReadAnsiString() {
  switch (Peek()) {
    case 6:
      ++pos_;
      return ShortString();
    case 12:
      ++pos_;
      return std::string(Bytes(Fixed<uint32_t>()));
    default:
      throw EPropertySkipped("Invalid property value");
  }
}

std::string tStdFormReader::ReadString() {
  switch (Peek()) {
    case 6:
    case 12:
      return AnsiCharsetToUtf8(ReadAnsiString(), 1);
    case 18: {
      ++pos_;
      const uint32_t count = Fixed<uint32_t>();
      if (count > (data_.size() - pos_) / 2) Need(size_t(count) * 2);
      std::u16string w(count, u'\0');
      std::memcpy(w.data(), data_.data() + pos_, size_t(count) * 2);
      pos_ += size_t(count) * 2;
      return WideToUtf8(w);
    }
    case 20:
      ++pos_;
      return std::string(Bytes(Fixed<uint32_t>()));
    default:
      throw EPropertySkipped("Invalid property value");
  }
}

std::string tStdFormReader::ReadBinaryString() {
  if (Peek() == 10) {
    ++pos_;
    return std::string(Bytes(Fixed<uint32_t>()));
  }
  return ReadAnsiString();
}

std::string tStdFormReader::ReadIdent() {
  switch (Byte()) {
    case 7:
      return ShortString();
    case 8:
      return "False";
    case 9:
      return "True";
    case 13:
      return "nil";
    case 0:
      return "Null";
    default:
      --pos_;
      throw EPropertySkipped("Invalid property value");
  }
}

double tStdFormReader::ReadFloat() {
  switch (Peek()) {
    case 5: {
      ++pos_;
      Need(10);
      long double v = 0;
      std::memcpy(&v, data_.data() + pos_, 10);
      pos_ += 10;
      return static_cast<double>(v);
    }
    case 15:
      ++pos_;
      return Fixed<float>();
    case 16:
      ++pos_;
      return static_cast<double>(Fixed<int64_t>()) / 10000.0;
    case 17:
      ++pos_;
      return Fixed<double>();
    default:
      return static_cast<double>(ReadInteger());
  }
}

void tStdFormReader::ReadListBegin() {
  if (Peek() != 1) throw EPropertySkipped("Invalid property value");
  ++pos_;
}
bool tStdFormReader::EndOfList() const { return Peek() == 0; }
void tStdFormReader::ReadListEnd() {
  if (Byte() != 0) Invalid("Invalid property value");
}

Variant tStdFormReader::ReadVariant() {
  switch (Peek()) {
    case 0:
      ++pos_;
      return Variant();
    case 8:
    case 9:
      return Variant(ReadBoolean());
    case 2:
    case 3:
    case 4:
      return Variant(static_cast<int>(ReadInteger()));
    case 19:
      return Variant(static_cast<long>(ReadInteger()));
    case 5:
    case 15:
    case 16:
    case 17:
      return Variant(ReadFloat());
    case 6:
    case 12:
    case 18:
    case 20:
      return Variant(ReadString());
    default:
      throw EPropertySkipped("Invalid property value");
  }
}

void tStdFormReader::SkipValue() {
  if (++depth_ > kMaxDepth) Invalid("Values nested too deeply");
  ScopeExit leave([&] { --depth_; });
  const uint8_t tag = Byte();
  switch (tag) {
    case 0:
    case 8:
    case 9:
    case 13:
      break;
    case 1:
      while (Peek() != 0) SkipValue();
      Byte();
      break;
    case 2:
      Bytes(1);
      break;
    case 3:
      Bytes(2);
      break;
    case 4:
    case 15:
      Bytes(4);
      break;
    case 5:
      Bytes(10);
      break;
    case 16:
    case 17:
    case 19:
      Bytes(8);
      break;
    case 6:
    case 7:
      Bytes(Byte());
      break;
    case 10:
    case 12:
    case 20:
      Bytes(Fixed<uint32_t>());
      break;
    case 18: {
      const uint32_t n = Fixed<uint32_t>();
      Need(size_t(n) * 2);
      pos_ += size_t(n) * 2;
      break;
    }
    case 11:
      while (Byte() != 0) --pos_, Bytes(Byte());
      break;
    case 14:
      while (Peek() != 0) {
        if (Peek() >= 2 && Peek() <= 4) SkipValue();
        if (Byte() != 1) Invalid("Invalid property value");
        while (Peek() != 0) SkipProperty();
        Byte();
      }
      Byte();
      break;
    default:
      --pos_;
      Invalid(("Invalid value tag " + std::to_string(tag)).c_str());
  }
}

void tStdFormReader::SkipProperty() {
  ShortString();
  SkipValue();
}

void tStdFormReader::DefineProperty(const std::string& name, TReaderProc readData, TWriterProc, bool) {
  if (propertyDefined_ || !readData || !SameText(name, propName_)) return;
  propertyDefined_ = true;
  readData(*this);
}

void tStdFormReader::DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc, bool) {
  if (propertyDefined_ || !readData || !SameText(name, propName_)) return;
  propertyDefined_ = true;
  TStringStream bytes(ReadBinaryString());
  readData(bytes);
}

void* tStdFormReader::FindMethod(TComponent* root, const std::string& methodName) {
  if (methodNames_) {
    int index = methodNames_->IndexOf(methodName);
    if (index < 0) index = methodNames_->Add(methodName);
    return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1);
  }
  if (!handlers_ || !root) return nullptr;
  const bool named =
      std::any_of(handlers_->begin(), handlers_->end(), [&](const std::string& h) { return SameText(h, methodName); });
  return named ? root->MethodAddress(methodName) : nullptr;
}

void tStdFormReader::ReadPropValue(TPersistent* obj, const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      // A character comes as text ('*', #0); older streams hold its number.
      // An 8-bit character keeps its byte; a UTF-16 one is read as text, so
      // 8-bit text goes through the system code page as for strings.
      if (prop->Kind == tkChar && (NextValue() == TValueType::vaString || NextValue() == TValueType::vaLString)) {
        const std::string s = ReadAnsiString();
        SetOrdProp(obj, prop, s.empty() ? 0 : static_cast<uint8_t>(s[0]));
      } else if (prop->Kind == tkWChar &&
                 (NextValue() == TValueType::vaString || NextValue() == TValueType::vaLString ||
                  NextValue() == TValueType::vaWString || NextValue() == TValueType::vaUTF8String)) {
        const std::u16string w = Utf8ToWide(ReadString());
        SetOrdProp(obj, prop, w.empty() ? 0 : w[0]);
      } else if (NextValue() == TValueType::vaIdent) {
        const std::string ident = ReadIdent();
        const TIntegerIdents* idents = IdentsOf(prop);
        int64_t v = 0;
        if (!idents || !idents->FromIdent(ident, v)) throw EPropertySkipped("Invalid property value " + ident);
        SetOrdProp(obj, prop, v);
      } else {
        SetOrdProp(obj, prop, ReadInteger());
      }
      return;
    case tkInt64:
      SetInt64Prop(obj, prop, ReadInteger());
      return;
    case tkEnumeration: {
      const std::string ident = ReadIdent();
      const int v = GetEnumValue(prop->PropType, ident);
      if (v < 0) throw EPropertySkipped("Invalid property value " + ident);
      SetOrdProp(obj, prop, v);
      return;
    }
    case tkSet: {
      if (Byte() != 11) {
        --pos_;
        throw EPropertySkipped("Invalid property value");
      }
      uint32_t bits = 0;
      for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
        const int v = GetEnumValue(GetSetElementType(prop->PropType), name);
        if (v < 0 || v > 31) throw EPropertySkipped("Invalid property value " + name);
        bits |= 1u << v;
      }
      SetOrdProp(obj, prop, bits);
      return;
    }
    case tkFloat:
      SetFloatProp(obj, prop, ReadFloat());
      return;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(obj, prop, ReadString());
      return;
    case tkVariant:
      SetVariantProp(obj, prop, ReadVariant());
      return;
    case tkMethod: {
      if (Peek() == 13) {
        ++pos_;
        SetMethodProp(obj, prop, TMethod{});
        return;
      }
      const std::string name = ReadIdent();
      TMethod m;
      m.Code = FindMethod(root_, name);
      if (m.Code && !methodNames_) {
        // Only a handler of the event's own signature may be bound.
        const TMethodInfo* info = root_->ClassType()->FindMethodByCode(m.Code);
        if (!info || info->Signature != prop->PropType->Signature)
          m.Code = nullptr;
        else
          m.Data = static_cast<TObject*>(root_);
      }
      SetMethodProp(obj, prop, m);
      return;
    }
    case tkClass: {
      const uint8_t tag = Peek();
      if (tag == 14) {
        ++pos_;
        auto* collection = ObjectAs<TCollection>(GetObjectProp(obj, prop));
        if (!collection) {
          --pos_;
          throw EPropertySkipped("Invalid property value");
        }
        ReadCollection(collection);
        return;
      }
      if (tag == 13) {
        ++pos_;
        SetObjectProp(obj, prop, nullptr);
        return;
      }
      if (tag == 7) {
        fixups_.push_back(std::make_unique<Fixup>(Fixup{obj, prop, ReadIdent()}));
        return;
      }
      throw EPropertySkipped("Invalid property value");
    }
    default:
      throw EPropertySkipped("Invalid property value");
  }
}

void tStdFormReader::ReadCollection(TCollection* collection) {
  collection->BeginUpdate();
  ScopeExit end([&] { collection->EndUpdate(); });
  collection->Clear();
  while (Peek() != 0) {
    if (Peek() >= 2 && Peek() <= 4) ReadInteger();
    if (Byte() != 1) Invalid("Invalid property value");
    TCollectionItem* item = collection->Add();
    ReadProperties(item);
  }
  Byte();
}

void tStdFormReader::ReadProperties(TPersistent* instance) {
  while (Peek() != 0) ReadProperty(instance);
  Byte();
}

void tStdFormReader::ReadProperty(TPersistent* instance) {
  const std::string path = ShortString();
  const size_t valueStart = pos_;
  try {
    TPersistent* obj = instance;
    std::string_view rest = path;
    for (size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
      const TPropInfo* p = obj->ClassType()->FindProperty(rest.substr(0, dot));
      auto* sub = p && p->Kind == tkClass ? ObjectAs<TPersistent>(GetObjectProp(obj, p)) : nullptr;
      if (!sub) throw EPropertySkipped("Property " + path + " does not exist");
      obj = sub;
      rest = rest.substr(dot + 1);
    }
    propName_ = std::string(rest);
    if (const TPropInfo* prop = obj->ClassType()->FindProperty(rest)) {
      ReadPropValue(obj, prop);
      return;
    }
    propertyDefined_ = false;
    obj->DefineProperties(*this);
    if (!propertyDefined_) throw EPropertySkipped("Property " + path + " does not exist");
  } catch (const EComponentStreamError&) {
    throw;
  } catch (const Exception&) {
    // Reading errors inside the tree are handled: the value is passed over.
    ++handledErrors_;
    pos_ = valueStart;
    SkipValue();
  }
}

void tStdFormReader::SkipObject() {
  if (++depth_ > kMaxDepth) Invalid("Values nested too deeply");
  ScopeExit leave([&] { --depth_; });
  while (Peek() != 0) SkipProperty();
  Byte();
  while (Peek() != 0) {
    if ((Peek() & 0xF0) == 0xF0 && (Byte() & 2)) SkipValue();
    ShortString();
    ShortString();
    SkipObject();
  }
  Byte();
}

tStdFormReader::~tStdFormReader() = default;

TComponent* tStdFormReader::CreateChild(const std::string& className, TComponent*) {
  // Only registered component classes are created, owned by the root.
  TClass cls = GetClass(className);
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass()) || !cls->CanCreateOwned() || !ComponentClassAllowed(cls))
    return nullptr;
  return static_cast<TComponent*>(cls->CreateOwned(root_));
}

void tStdFormReader::ReadObject(TComponent* existing, bool isRoot, TComponent* parent) {
  if (++depth_ > kMaxDepth) Invalid("Values nested too deeply");
  ScopeExit leave([&] { --depth_; });
  if ((Peek() & 0xF0) == 0xF0) {
    const uint8_t flags = Byte() & 0x0F;
    if (flags & 2) ReadInteger();
  }
  const std::string className = ShortString();
  const std::string name = ShortString();
  TComponent* comp = existing;
  if (!isRoot) {
    comp = name.empty() ? nullptr : root_->FindComponent(name);
    if (!comp) {
      try {
        comp = CreateChild(className, parent);
        if (!comp)
          ++handledErrors_;
        else if (!name.empty())
          comp->SetName(name);
      } catch (const Exception&) {
        ++handledErrors_;
      }
    }
    if (!comp) {
      SkipObject();
      return;
    }
  } else if (!name.empty() && name != comp->Name()) {
    try {
      comp->SetName(name);
    } catch (const Exception&) {
      ++handledErrors_;
    }
  }
  if (loadedSet_.insert(comp).second) loaded_.push_back(comp);
  comp->IncludeState(csLoading);
  comp->IncludeState(csReading);
  ReadProperties(comp);
  while (Peek() != 0) ReadObject(nullptr, false, comp);
  Byte();
}

void tStdFormReader::ReadRootComponent(TComponent* root) {
  if (data_.size() < 4 || std::memcmp(data_.data(), kSignature, 4) != 0) Invalid("Invalid stream format");
  pos_ = 4;
  root_ = root;
  Root = root;
  LookupRoot = root;
  // Whatever happens, the components leave the reading state.
  struct Finish {
    tStdFormReader& r;
    bool ok = false;
    ~Finish() {
      for (TComponent* c : r.loaded_) {
        c->ExcludeState(csReading);
        if (!ok) c->ExcludeState(csLoading);
      }
    }
  } finish{*this};
  ReadObject(root, true, nullptr);
  for (const auto& f : fixups_) {
    TComponent* target = SameText(f->Name, root->Name()) ? root : root->FindComponent(f->Name);
    try {
      if (!target) throw EPropertySkipped("Component " + f->Name + " not found");
      SetObjectProp(f->Instance, f->Prop, target);
    } catch (const Exception&) {
      ++handledErrors_;
    }
  }
  finish.ok = true;
  for (TComponent* c : loaded_) {
    c->ExcludeState(csReading);
    c->Loaded();
  }
}

// --- loading

void ReadComponentFromStream(TStream& stream, TComponent* root, bool, tEventList* eventList,
                             const std::vector<std::string>* handlers) {
  std::unique_ptr<TStringList> names;
  if (eventList) names = std::make_unique<TStringList>();
  const int64_t base = stream.Position();
  const std::string data = ReadRestOfStream(stream);
  tStdFormReader reader(data, base, names.get(), handlers);
  try {
    reader.ReadRootComponent(root);
  } catch (...) {
    stream.Seek(reader.Position(), soBeginning);
    throw;
  }
  stream.Seek(reader.Position(), soBeginning);
  if (!eventList) return;
  // Handler numbers become names in the list, and the events stay empty.
  std::vector<TComponent*> pending{root};
  while (!pending.empty()) {
    TComponent* c = pending.front();
    pending.erase(pending.begin());
    for (const TPropInfo* p : c->ClassType()->Properties()) {
      if (p->Kind != tkMethod || !p->HasGetter() || !p->HasSetter()) continue;
      const TMethod m = GetMethodProp(c, p);
      const auto n = reinterpret_cast<intptr_t>(m.Code);
      if (n >= 1 && n <= names->Count()) {
        eventList->SetName(c, p, names->Strings(static_cast<int>(n - 1)));
        SetMethodProp(c, p, TMethod{});
      }
    }
    for (int i = 0; i < c->ComponentCount(); ++i) pending.push_back(c->Components(i));
  }
}

namespace {
thread_local const TComponentClassFilterScope* tlsClassFilter = nullptr;
}  // namespace

TComponentClassFilterScope::TComponentClassFilterScope(std::function<bool(TClass)> accepts)
    : accepts_(std::move(accepts)), outer_(tlsClassFilter) {
  tlsClassFilter = this;
}

TComponentClassFilterScope::~TComponentClassFilterScope() { tlsClassFilter = outer_; }

bool ComponentClassAllowed(TClass cls) {
  return !tlsClassFilter || (tlsClassFilter->accepts_ && tlsClassFilter->accepts_(cls));
}

void LoadComponentFromStream(TComponent* component, TStream& stream, int flags, tEventList* eventList,
                             const std::vector<std::string>* handlers) {
  // Inside a task the task-aware lock lets other tasks run while one loads;
  // plain threads (tools, tests) use an ordinary lock.
  static std::recursive_mutex plainLoading;
  const bool global = !(flags & kLoadCallerHoldsLoading);
  const bool trusted = global && IsTrustedThread();
  if (trusted) GlobalNameSpace().BeginWrite();
  std::unique_lock<std::recursive_mutex> plain(plainLoading, std::defer_lock);
  if (global && !trusted) plain.lock();
  struct EndLoading {
    bool on;
    ~EndLoading() {
      if (on) GlobalNameSpace().EndWrite();
    }
  } end{trusted};
  switch (DetectComponentStreamFormat(stream)) {
    case kComponentStreamBinary:
      ReadComponentFromStream(stream, component, (flags & kLoadWithNetReader) != 0, eventList, handlers);
      break;
    case kComponentStreamText: {
      TStringStream binary;
      ComponentTextToBinary(stream, binary);
      binary.Seek(0, soBeginning);
      ReadComponentFromStream(binary, component, (flags & kLoadWithNetReader) != 0, eventList, handlers);
      break;
    }
    default:
      if (flags & kLoadComponentFormsOnly) throw Exception("Unknown DFM format");
      NetStreamComponentReaderHook(component, stream);
  }
}

void LoadComponentFromString(TComponent* component, const std::string& text, int flags, tEventList* eventList,
                             const std::vector<std::string>* handlers) {
  if (text.empty()) return;
  TStringStream stream(text);
  LoadComponentFromStream(component, stream, flags, eventList, handlers);
}

void LoadStoredFormFromString(TComponent* form, const std::string& text, tEventList* eventList, int64_t& errorPosition,
                              const std::vector<std::string>* handlers) {
  errorPosition = -1;
  if (text.empty()) return;
  TStringStream stream(text);
  try {
    LoadComponentFromStream(form, stream, 0, eventList, handlers);
  } catch (const EComponentStreamError& e) {
    errorPosition = e.Offset >= 0 ? e.Offset : stream.Position();
    throw;
  } catch (...) {
    errorPosition = stream.Position();
    throw;
  }
}

}  // namespace vq

// --- writing

namespace vq {

// Writes component trees in the binary form through the reflection runtime.
class tStdFormWriter : public TWriter {
  VQ_OBJECT(tStdFormWriter, TWriter)

 public:
  tStdFormWriter(TComponent* root, tEventList* eventList) : root_(root), events_(eventList) {
    Root = root;
    LookupRoot = root;
  }

  std::string Take() { return std::move(out_); }

  void WriteRoot() {
    out_.append(kSignature, 4);
    WriteComponent(root_);
  }

  void WriteInteger(int64_t v) override {
    if (v >= INT8_MIN && v <= INT8_MAX) {
      Tag(2);
      Put<int8_t>(static_cast<int8_t>(v));
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
      Tag(3);
      Put<int16_t>(static_cast<int16_t>(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
      Tag(4);
      Put<int32_t>(static_cast<int32_t>(v));
    } else {
      Tag(19);
      Put<int64_t>(v);
    }
  }
  void WriteBoolean(bool v) override { Tag(v ? 9 : 8); }
  // Text the system code page holds is written as 8-bit, anything else as UTF-16.
  void WriteString(std::string_view utf8) override {
    const std::string ansi = Utf8ToAnsiCharset(utf8, 1);
    if (AnsiCharsetToUtf8(ansi, 1) == utf8) {
      WriteAnsiString(ansi);
      return;
    }
    const std::u16string w = Utf8ToWide(utf8);
    Tag(18);
    Put<uint32_t>(static_cast<uint32_t>(w.size()));
    out_.append(reinterpret_cast<const char*>(w.data()), w.size() * 2);
  }
  void WriteWideString(std::string_view utf8) override { WriteString(utf8); }
  void WriteAnsiString(std::string_view bytes) override {
    if (bytes.size() <= 255) {
      Tag(6);
      out_ += static_cast<char>(bytes.size());
    } else {
      Tag(12);
      Put<uint32_t>(static_cast<uint32_t>(bytes.size()));
    }
    out_ += bytes;
  }
  void WriteBinaryString(std::string_view bytes) override {
    Tag(10);
    Put<uint32_t>(static_cast<uint32_t>(bytes.size()));
    out_ += bytes;
  }
  void WriteFloat(double v) override {
    long double e = v;
    char ext[16] = {};
    std::memcpy(ext, &e, 10);
    Tag(5);
    out_.append(ext, 10);
  }
  void WriteSingle(float v) override {
    Tag(15);
    Put<float>(v);
  }
  void WriteCurrency(int64_t scaled) override {
    Tag(16);
    Put<int64_t>(scaled);
  }
  void WriteDate(double v) override {
    Tag(17);
    Put<double>(v);
  }
  void WriteIdent(std::string_view ident) override {
    if (ident == "False")
      Tag(8);
    else if (ident == "True")
      Tag(9);
    else if (ident == "nil")
      Tag(13);
    else if (ident == "Null")
      Tag(0);
    else {
      Tag(7);
      Short(ident);
    }
  }
  void WriteListBegin() override { Tag(1); }
  void WriteListEnd() override { Tag(0); }
  void WriteVariant(const Variant& value) override {
    if (value.IsEmpty() || value.IsNull())
      WriteIdent("Null");
    else
      WriteString(value.AsString());
  }
  void DefineProperty(const std::string& name, TReaderProc, TWriterProc writeData, bool hasData) override {
    if (!hasData || !writeData) return;
    Short(definePrefix_ + name);
    writeData(*this);
  }
  void DefineBinaryProperty(const std::string& name, TStreamProc, TStreamProc writeData, bool hasData) override {
    if (!hasData || !writeData) return;
    Short(definePrefix_ + name);
    TStringStream bytes;
    writeData(bytes);
    WriteBinaryString(bytes.DataString());
  }

 private:
  void Tag(uint8_t t) { out_ += static_cast<char>(t); }
  template <class T>
  void Put(T v) {
    out_.append(reinterpret_cast<const char*>(&v), sizeof(T));
  }
  void Short(std::string_view s) {
    if (s.size() > 255)
      throw EComponentStreamError("Name longer than 255 characters: " + std::string(s.substr(0, 32)), -1);
    out_ += static_cast<char>(s.size());
    out_ += s;
  }

  void WriteComponent(TComponent* c) {
    Short(c->ClassName());
    Short(c->Name());
    component_ = c;
    WriteProperties(c, "");
    c->DefineProperties(*this);
    Tag(0);
    std::vector<TComponent*> children;
    c->GetChildren([&](TComponent* child) { children.push_back(child); }, root_);
    for (TComponent* child : children) WriteComponent(child);
    Tag(0);
  }

  void WriteProperties(TPersistent* obj, const std::string& prefix) {
    for (const TPropInfo* p : obj->ClassType()->Properties()) {
      if (!p->HasGetter() || !IsStoredProp(obj, p)) continue;
      const std::string name = prefix + p->Name;
      switch (p->Kind) {
        case tkClass: {
          TObject* sub = GetObjectProp(obj, p);
          if (!sub) break;
          if (auto* coll = ObjectAs<TCollection>(sub)) {
            Short(name);
            Tag(14);
            for (int i = 0; i < coll->Count(); ++i) {
              Tag(1);
              WriteProperties(coll->Items(i), "");
              DefineNested(coll->Items(i), "");
              Tag(0);
            }
            Tag(0);
          } else if (auto* comp = ObjectAs<TComponent>(sub)) {
            if (comp == root_ || comp->Owner() == root_) {
              Short(name);
              WriteIdent(comp->Name());
            }
          } else if (auto* persistent = ObjectAs<TPersistent>(sub)) {
            WriteProperties(persistent, name + ".");
            DefineNested(persistent, name + ".");
          }
          break;
        }
        case tkMethod: {
          if (!p->HasSetter()) break;
          std::string handler;
          if (events_) {
            handler = events_->FindName(component_, p);
          } else {
            const TMethod m = GetMethodProp(obj, p);
            if (m.Code && m.Data == static_cast<TObject*>(root_)) handler = root_->MethodName(m.Code);
          }
          if (!handler.empty()) {
            Short(name);
            WriteIdent(handler);
          }
          break;
        }
        default:
          if (!p->HasSetter() || IsDefaultPropValue(obj, p)) break;
          Short(name);
          WriteValue(obj, p);
      }
    }
  }

  // The defined properties of an object inside the component (a collection
  // item or a persistent property), named with its path as the reader
  // resolves them.
  void DefineNested(TPersistent* obj, const std::string& prefix) {
    const std::string outer = std::exchange(definePrefix_, prefix);
    struct Restore {
      std::string& slot;
      std::string value;
      ~Restore() { slot = std::move(value); }
    } restore{definePrefix_, outer};
    obj->DefineProperties(*this);
  }

  void WriteValue(TPersistent* obj, const TPropInfo* p) {
    switch (p->Kind) {
      case tkEnumeration:
        WriteIdent(GetEnumName(p->PropType, GetOrdProp(obj, p)));
        return;
      case tkSet: {
        const auto bits = static_cast<uint32_t>(GetOrdProp(obj, p));
        const TTypeInfo* element = GetSetElementType(p->PropType);
        Tag(11);
        for (int i = 0; i < 32; ++i)
          if (bits & (1u << i)) Short(GetEnumName(element, i));
        Tag(0);
        return;
      }
      case tkChar:
        // Characters go as one-character text, as the stored forms hold them.
        WriteAnsiString(std::string(1, static_cast<char>(GetOrdProp(obj, p))));
        return;
      case tkWChar: {
        const auto unit = static_cast<char16_t>(GetOrdProp(obj, p));
        if (unit < 0x80) {
          WriteAnsiString(std::string(1, static_cast<char>(unit)));
        } else {
          Tag(18);
          Put<uint32_t>(1);
          Put<char16_t>(unit);
        }
        return;
      }
      case tkInteger:
      case tkInt64: {
        const int64_t v = GetInt64Prop(obj, p);
        std::string ident;
        if (const TIntegerIdents* idents = IdentsOf(p); idents && idents->ToIdent(v, ident))
          WriteIdent(ident);
        else
          WriteInteger(v);
        return;
      }
      case tkFloat: {
        const double v = GetFloatProp(obj, p);
        const std::string& type = p->PropType->Name;
        if (p->PropType->FloatType == ftSingle)
          WriteSingle(static_cast<float>(v));
        else if (p->PropType->FloatType == ftCurr)
          WriteCurrency(std::llround(v * 10000.0));
        else if (type == "TDateTime" || type == "TDate" || type == "TTime")
          WriteDate(v);
        else
          WriteFloat(v);
        return;
      }
      case tkString:
      case tkLString:
      case tkWString:
        WriteString(GetStrProp(obj, p));
        return;
      case tkVariant:
        WriteVariant(GetVariantProp(obj, p));
        return;
      default:
        WriteIdent("Null");
    }
  }

  TComponent* root_;
  tEventList* events_;
  TComponent* component_ = nullptr;
  std::string out_;
  std::string definePrefix_;
};

VQ_BEGIN_CLASS(tStdFormWriter)
VQ_END_CLASS

void WriteComponentToStream(TComponent* component, TStream& stream, tEventList* eventList) {
  tStdFormWriter writer(component, eventList);
  writer.WriteRoot();
  const std::string bytes = writer.Take();
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::string SaveComponentToString(TComponent* component, tEventList* eventList, bool binaryOnly) {
  TStringStream binary;
  WriteComponentToStream(component, binary, eventList);
  if (binaryOnly) return binary.DataString();
  return ComponentBinaryToText(binary.DataString());
}

}  // namespace vq
