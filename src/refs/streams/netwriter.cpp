#include "refs/streams/netwriter.h"

#include "refs/streams/netwriterimpl.h"

#include "refs/sync/netsecrets.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/data/sortcollection.h"
#include "core/values/stdtypes.h"
#include "refs/streams/imagecopy.h"
#include "refs/streams/neterrors.h"
#include "refs/streams/netreader.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/variant.h"

namespace vq {

VQ_BEGIN_CLASS(TNetWriter)
VQ_END_CLASS

namespace {

const char kBom[] = "\xEF\xBB\xBF";

std::mutex gCodecMutex;
TNetTextCodec& Codec() {
  static TNetTextCodec codec;
  return codec;
}
// Whether a conversion to the stream is installed: read for every string value.
std::atomic<bool> gHasToStream{false};
// Whether the installed codec leaves ASCII alone.
std::atomic<bool> gAsciiUnchanged{false};

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::mutex gInlineMutex;
std::vector<TClass>& InlineClasses() {
  static std::vector<TClass> classes;
  return classes;
}

// Kinds that carry no value in the stream: neither name nor value is written.
bool IsWritableKind(TTypeKind kind) {
  switch (kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkSet:
    case tkClass:
    case tkMethod:
    case tkLString:
    case tkWString:
    case tkVariant:
    case tkInt64:
      return true;
    default:
      return false;
  }
}

std::string IntervalText(double value) {
  const bool neg = value < 0;
  double a = std::fabs(value);
  int64_t secs = static_cast<int64_t>(std::floor(a * 86400.0 + 1e-7));
  const int64_t days = secs / 86400;
  secs %= 86400;
  char buf[96];
  if (days != 0) {
    std::snprintf(buf, sizeof buf, "P%lldDT%lldH%lldM%lldS", static_cast<long long>(days),
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
  } else {
    std::snprintf(buf, sizeof buf, "PT%lldH%lldM%lldS", static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  }
  return neg ? std::string("-") + buf : std::string(buf);
}

}  // namespace

bool NetTextGoesToStream() {
  if (!gHasToStream.load(std::memory_order_relaxed)) return false;
  return !Codec().MayChangeText || Codec().MayChangeText();
}

bool SelectsNothing(const TMask* mask) { return mask && mask->IsEmpty() && !mask->Inverted; }

void LogBadEnum(const TObject* obj, const TPropInfo* prop, int64_t v) {
  LogNetError(TNetErrorCode::BadEnumWriting, "Bad enum " + prop->PropType->Name + " value " + std::to_string(v) +
                                                 ", property " + obj->ClassName() + "." + prop->Name + " writing");
}

namespace netdetail {
std::atomic<bool> gHasFromStream{false};
}  // namespace netdetail

void SetNetTextCodec(TNetTextCodec codec) {
  std::lock_guard<std::mutex> lock(gCodecMutex);
  gHasToStream.store(static_cast<bool>(codec.ToStream), std::memory_order_relaxed);
  netdetail::gHasFromStream.store(static_cast<bool>(codec.FromStream), std::memory_order_relaxed);
  gAsciiUnchanged.store(codec.AsciiUnchanged, std::memory_order_relaxed);
  Codec() = std::move(codec);
}

std::string NetTextToStream(const TObject* instance, const TPropInfo* prop, const std::string& utf8) {
  if (Codec().ToStream && !(gAsciiUnchanged.load(std::memory_order_relaxed) && IsAsciiText(utf8)))
    return Codec().ToStream(instance, prop, utf8);
  if (IsAsciiText(utf8)) return utf8;
  return kBom + utf8;
}

std::string NetTextFromStream(const TObject* instance, const TPropInfo* prop, const std::string& bytes) {
  if (Codec().FromStream) return Codec().FromStream(instance, prop, bytes);
  if (bytes.compare(0, 3, kBom) == 0) return bytes.substr(3);
  return bytes;
}

void netdetail::NetTextFromStreamConverted(const TObject* instance, const TPropInfo* prop, std::string& text) {
  if (gHasFromStream.load(std::memory_order_relaxed) && Codec().FromStream) {
    if (gAsciiUnchanged.load(std::memory_order_relaxed) && IsAsciiText(text)) return;
    text = Codec().FromStream(instance, prop, text);
    return;
  }
  if (std::string_view(text).starts_with(std::string_view(kBom, 3))) text.erase(0, 3);
}

// ---- values of defined properties ----

void TNetWriter::WriteVariant(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      data_.WriteTag(TNetTag::Nil);
      return;
    case varNull:
      data_.WriteTag(TNetTag::End);
      return;
    case varSmallint:
    case varInteger:
    case varByte:
    case varShortInt:
    case varWord:
      data_.WriteInteger(v.AsInt64());
      return;
    case varSingle:
      data_.WriteSingle(static_cast<float>(v.AsDouble()));
      return;
    case varDouble:
      data_.WriteExtended(v.AsDouble());
      return;
    case varCurrency:
      data_.WriteCurrency(v.AsCurrency().Value);
      return;
    case varDate:
      data_.WriteDate(v.AsDate());
      return;
    case varOleStr:
      data_.WriteWideString(v.AsString());
      return;
    case varBoolean:
      data_.WriteBoolean(v.AsBoolean());
      return;
    case varString:
    case varUString:
      if (VariantStringsWide)
        data_.WriteWideString(v.AsString());
      else
        data_.WriteAnsiString(NetTextToStream(nullptr, nullptr, v.AsString()));
      return;
    default:
      if (VariantStringsWide)
        data_.WriteWideString(v.AsString());
      else
        data_.WriteAnsiString(NetTextToStream(nullptr, nullptr, v.AsString()));
  }
}

// ---- filters ----

void TTransferNetWriterFilterClass::Filter(TNetWriter& writer, TSortCollection* collection, bool& accept,
                                           TIdentItem* item) {
  accept = accept && item->CheckCanTransfer(collection, &writer);
}

// ---- TNetWriter ----

TNetWriter::TNetWriter(TStream& stream, std::string_view mask) : stream_(&stream) { Init(mask); }

TNetWriter::TNetWriter(TStream& strucStream, std::string_view mask, TStream& dataStream)
    : stream_(&strucStream), dataStream_(&dataStream), twoStreams_(true) {
  Init(mask);
}

TNetWriter::TNetWriter(TStream& stream, TPlain mode) : TNetWriter(mode) { stream_ = &stream; }

TNetWriter::TNetWriter(TPlain mode) {
  const bool xmlReady = mode == TPlain::PlainXml;
  PlainMode = true;
  AppendStructure = true;
  Level = 1;
  XmlReady = xmlReady;
  WriteAll = xmlReady;
  VariantStringsWide = xmlReady;
}

TNetWriter::TNetWriter(std::string& out, std::string_view mask) : outString_(&out) {
  Init(mask);
  // The data part grows in the caller's buffer, which keeps its capacity
  // from one object to the next. A buffer that held a stream before most
  // likely gets one of the same kind: its header's length stays free in
  // front of the data, so that Finish puts the header there without moving
  // the data.
  size_t gap = 0;
  if (out.size() >= 4) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(out[i])) << (8 * i);
    if (n <= kMaxKeptHeader && n <= out.size() - 4) gap = 4 + n;
  }
  dataBytes_ = std::move(out);
  dataBytes_.assign(gap, '\0');
  dataGap_ = gap;
  data_.Restart();
}

namespace {
// Set just before WriteObjectToNetStream makes its plain one-stream writer
// with the whole mask, which then shares its root entries like those of
// ObjectToNetString.
thread_local bool tShareNextWriter = false;
}  // namespace

void TNetWriter::Init(std::string_view mask) {
  sharedEntries_ = std::exchange(tShareNextWriter, false);
  // The end of every chain keeps no state: one serves all writers.
  static const std::shared_ptr<INetWriterFilter> transfer = std::make_shared<TTransferNetWriterFilterClass>();
  filter_ = transfer;
  WriteAll = true;
  AppendStructure = true;
  rootMask_ = CreateMask(mask);
  mask_ = rootMask_.get();
}

TNetWriter::~TNetWriter() {
  try {
    Finish();
  } catch (...) {
  }
}

void TNetWriter::AddFilter(std::shared_ptr<INetWriterFilter> filter) {
  filter->SetNext(filter_);
  filter_ = std::move(filter);
}

void TNetWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  data_.Flush();
  if (outString_) {
    // The data part becomes the output: the size and structure go in front,
    // into the room kept for them (the data moves only when it differs).
    uint8_t size[4];
    const uint32_t n = static_cast<uint32_t>(struc_.size());
    for (int i = 0; i < 4; ++i) size[i] = static_cast<uint8_t>(n >> (8 * i));
    std::string& out = *outString_;
    out = std::move(dataBytes_);
    data_.Restart();
    struc_.insert(0, reinterpret_cast<const char*>(size), 4);
    out.replace(0, dataGap_, struc_);
    return;
  }
  if (!stream_) return;
  if (PlainMode && !twoStreams_ && struc_.empty()) {
    stream_->WriteBuffer(dataBytes_.data(), static_cast<int64_t>(dataBytes_.size()));
    return;
  }
  if (twoStreams_) {
    stream_->WriteBuffer(struc_.data(), static_cast<int64_t>(struc_.size()));
    dataStream_->WriteBuffer(dataBytes_.data(), static_cast<int64_t>(dataBytes_.size()));
    return;
  }
  // The size covers every structure byte written, also when no value followed,
  // so a reader never takes the structure for the next object.
  uint8_t size[4];
  const uint32_t n = static_cast<uint32_t>(struc_.size());
  for (int i = 0; i < 4; ++i) size[i] = static_cast<uint8_t>(n >> (8 * i));
  stream_->WriteBuffer(size, 4);
  stream_->WriteBuffer(struc_.data(), static_cast<int64_t>(struc_.size()));
  stream_->WriteBuffer(dataBytes_.data(), static_cast<int64_t>(dataBytes_.size()));
}

void TNetWriter::WriteObject(TObject* obj) {
  if (!obj) return;
  if (finished_) throw EWriteError("Stream write error: the writer is finished");
  wroteObject_ = true;
  if (!PlainMode) {
    Level = 0;
    WriteName(obj->ClassName());
    Level = 1;
  }
  WriteRoot(obj);
}

void TNetWriter::WriteRoot(TObject* obj) {
  // Lists are kept while an object is being written: WriteProperties walks
  // them by reference (map entries do not move when others are added).
  if (rootDepth_ == 0) ClearPropLists();
  ++rootDepth_;
  struct DepthGuard {
    TNetWriter& w;
    ~DepthGuard() {
      if (--w.rootDepth_ == 0) w.ClearPropLists();
    }
  } depthGuard{*this};
  if (!MethodRoot) MethodRoot = obj;
  if (auto* component = ObjectAs<TComponent>(obj)) {
    WriteComponentTree(component);
  } else if (auto* sc = ObjectAs<TSortCollection>(obj)) {
    WriteSortCollection(obj, sc);
  } else if (auto* item = ObjectAs<TIdentItem>(obj)) {
    WriteKeyedItem(obj, item);
  } else {
    WriteProperties(obj);
    EndList();
  }
}

void TNetWriter::ClearPropLists() {
  entries_.clear();
  lastClass_ = nullptr;
  lastMask_ = nullptr;
  lastEntry_ = nullptr;
}

// ---- structure ----

void TNetWriter::WriteName(std::string_view name, bool stable) {
  if (name.empty() || name.size() > 255)
    AssertFailed("Net stream name must have 1 to 255 bytes: " + std::string(name.substr(0, 64)), __FILE__, __LINE__);
  if (PlainMode) {
    data_.WriteShortName(name);
    return;
  }
  if (AppendStructure) {
    if (strucPos_ == struc_.size()) {
      struc_.push_back(static_cast<char>(name.size()));
      struc_.append(name);
    } else {
      const char length = static_cast<char>(name.size());
      struc_.insert(strucPos_, 1, length);
      struc_.insert(strucPos_ + 1, name);
      StructureEdited();
    }
    strucPos_ += 1 + name.size();
    return;
  }
  // Later items are checked against the names of the first. The whole name is
  // compared: equal lengths alone would let a different layout pass unnoticed.
  const size_t pos = strucPos_;
  if (stable && pos < verifiedNames_.size() && verifiedNames_[pos] == name.data() &&
      static_cast<uint8_t>(struc_[pos]) == name.size()) {
    strucPos_ += 1 + name.size();
    return;
  }
  // A plain loop: names are a few bytes, and this runs for every property of
  // every item after the first.
  bool same = strucPos_ + 1 + name.size() <= struc_.size() && static_cast<uint8_t>(struc_[strucPos_]) == name.size();
  for (size_t i = 0; same && i < name.size(); ++i) same = struc_[strucPos_ + 1 + i] == name[i];
  if (!same) AssertFailed("Net stream structure differs at property " + std::string(name), __FILE__, __LINE__);
  if (stable) {
    if (verifiedNames_.size() <= pos) verifiedNames_.resize(struc_.size());
    verifiedNames_[pos] = name.data();
  }
  strucPos_ += 1 + name.size();
}

bool TNetWriter::AtListEnd(size_t pos) const {
  return pos + 2 <= struc_.size() && struc_[pos] == 0 && static_cast<uint8_t>(struc_[pos + 1]) == Level;
}

void TNetWriter::EndList() {
  if (PlainMode) {
    data_.WriteTag(TNetTag::End);
    return;
  }
  if (AtListEnd(strucPos_)) {
    strucPos_ += 2;
    return;
  }
  if (!AppendStructure) AssertFailed("Net stream structure: list end expected", __FILE__, __LINE__);
  const char end[2] = {0, static_cast<char>(Level)};
  struc_.insert(strucPos_, end, 2);
  if (strucPos_ + 2 < struc_.size()) StructureEdited();
  strucPos_ += 2;
}

void TNetWriter::SkipList() {
  if (PlainMode) return;
  if (AppendStructure) {
    EndList();
    return;
  }
  TNetStructReader s(struc_.data(), struc_.size());
  s.SetPosition(strucPos_);
  s.SkipToListEnd(Level);
  strucPos_ = s.Position();
}

// ---- masks and property lists ----

bool TNetWriter::MatchesMask(std::string_view upperName, std::string_view className) const {
  return !mask_ || mask_->Matches(upperName, className);
}

const TMask* TNetWriter::SubMaskOf(const TMask* mask, const std::string& upperName) {
  if (!mask) return nullptr;
  auto key = std::make_pair(mask, upperName);
  auto it = subMasks_.find(key);
  if (it == subMasks_.end()) it = subMasks_.emplace(key, mask->SubMask(upperName)).first;
  return it->second.get();
}

const TMask* TNetWriter::ItemsMaskOf(const TMask* mask) {
  if (!mask) return nullptr;
  auto it = itemsMasks_.find(mask);
  if (it == itemsMasks_.end()) it = itemsMasks_.emplace(mask, mask->ItemsMask()).first;
  return it->second.get();
}

const std::vector<const TPropInfo*>& TNetWriter::PropList(TClass cls) { return EntryOf(cls).props; }

TNetWriter::TClassEntry& TNetWriter::EntryOf(TClass cls) {
  if (cls == lastClass_ && mask_ == lastMask_ && lastEntry_) return *lastEntry_;
  auto key = std::make_pair(cls, mask_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    TClassEntry entry;
    entry.props = BuildPropList(cls);
    entry.persistent = cls->InheritsFrom(TPersistent::StaticClass());
    it = entries_.emplace(key, std::move(entry)).first;
  }
  lastClass_ = cls;
  lastMask_ = mask_;
  lastEntry_ = &it->second;
  return it->second;
}

std::vector<const TPropInfo*> TNetWriter::BuildPropList(TClass cls) {
  std::vector<const TPropInfo*> raw;
  if (PropListBuilder) {
    raw = PropListBuilder(cls);
  } else {
    auto props = cls->Properties();
    raw.assign(props.begin(), props.end());
  }
  std::vector<const TPropInfo*> list;
  for (const TPropInfo* p : raw) {
    if (!p) break;
    if (!IsWritableKind(p->Kind) || !p->HasGetter()) continue;
    if (!(p->Kind == tkClass || p->HasSetter() || AcceptsReadOnly())) continue;
    if (!MatchesMask(UpperAscii(p->Name), cls->ClassName())) continue;
    list.push_back(p);
  }
  return list;
}

const TNetWriter::TTypeFacts& TNetWriter::FactsOf(const TTypeInfo* type) {
  if (type == lastType_) return *lastFacts_;
  auto it = typeFacts_.find(type);
  if (it == typeFacts_.end()) {
    TTypeFacts facts;
    if (type->Kind == tkEnumeration && type->MaxValue - type->MinValue < 4096) {
      for (int64_t v = type->MinValue; v <= type->MaxValue; ++v) {
        const std::string name = GetEnumName(type, v);
        if (facts.falseValue == INT64_MIN && SameText(name, "False")) facts.falseValue = v;
        if (facts.trueValue == INT64_MIN && SameText(name, "True")) facts.trueValue = v;
      }
    }
    it = typeFacts_.emplace(type, facts).first;
  }
  lastType_ = type;
  lastFacts_ = &it->second;
  return it->second;
}

// ---- properties ----

TNetWriter::TClassEntry& TNetWriter::SharedEntryOf(TClass cls) {
  thread_local std::unordered_map<TClass, TClassEntry> entries;
  // Item after item of one class (a commit's undo images and events) asks
  // for the same entry: the last one answers without hashing (nodes never
  // move).
  thread_local TClass lastClass = nullptr;
  thread_local TClassEntry* lastEntry = nullptr;
  if (cls == lastClass && lastEntry != nullptr) return *lastEntry;
  auto it = entries.find(cls);
  if (it == entries.end()) {
    TClassEntry entry;
    entry.props = BuildPropList(cls);
    entry.persistent = cls->InheritsFrom(TPersistent::StaticClass());
    it = entries.emplace(cls, std::move(entry)).first;
  }
  lastClass = cls;
  lastEntry = &it->second;
  return it->second;
}

void TNetWriter::WriteProperties(TObject* obj) {
  // By reference: entries stay in place until the root object is written.
  // A shared plan is only used while the structure is appended to, where
  // it keeps no state of the writer's.
  TClassEntry& entry = sharedEntries_ && mask_ == rootMask_.get() && AppendStructure ? SharedEntryOf(obj->ClassType())
                                                                                     : EntryOf(obj->ClassType());
  if (PlanApplies()) {
    if (!entry.plan) entry.plan = BuildPlan(entry);
    WritePlanned(obj, *entry.plan);
  } else {
    for (const TPropInfo* p : entry.props) WriteProperty(obj, p);
  }
  if (entry.persistent) {
    RestoreOnExit keep(defining_, obj);
    static_cast<TPersistent*>(obj)->DefineProperties(*this);
  }
}

// ---- the per-class plan ----

std::shared_ptr<const TNetWriter::TWritePlan> TNetWriter::BuildPlan(const TClassEntry& entry) {
  using TOp = TWritePlan::TOp;
  auto plan = std::make_shared<TWritePlan>();
  for (const TPropInfo* p : entry.props) {
    // Not stored by the class: the general way leaves it out too.
    if (!PropIsStored(nullptr, p)) continue;
    TWritePlan::TStep step;
    step.prop = p;
    step.getter = p->Getter;
    const bool nameFits = !p->Name.empty() && p->Name.size() <= 255;
    switch (p->Kind) {
      case tkInteger:
        step.op = TOp::Integer;
        break;
      case tkInt64:
        if (p->Family == TValueFamily::Ordinal) step.op = TOp::Int64;
        break;
      case tkFloat:
        if (p->Family != TValueFamily::Float) break;
        if (p->PropType == TypeInfo_TDateTime())
          step.op = TOp::DateTime;
        else if (p->PropType != TypeInfo_TDTInterval())
          step.op = TOp::Float;
        break;
      case tkEnumeration: {
        step.op = TOp::Enum;
        const TTypeFacts& facts = FactsOf(p->PropType);
        step.minValue = p->PropType->MinValue;
        step.maxValue = p->PropType->MaxValue;
        step.falseValue = facts.falseValue;
        step.trueValue = facts.trueValue;
        step.trueAfterFalse = facts.falseValue != INT64_MIN && facts.trueValue == facts.falseValue + 1;
        break;
      }
      case tkString:
      case tkLString:
        if (p->Family == TValueFamily::String) step.op = TOp::String;
        break;
      default:
        break;
    }
    // A bad name or accessor raises on the general way, where it is reported.
    if (!step.getter || !nameFits) step.op = TOp::General;
    const size_t index = plan->steps.size();
    plan->steps.push_back(step);
    if (step.op == TOp::General || plan->runs.empty() || plan->runs.back().names.empty())
      plan->runs.push_back({{}, index, index, {}, SIZE_MAX, 0});
    TWritePlan::TRun& run = plan->runs.back();
    ++run.end;
    if (step.op != TOp::General) {
      run.names.push_back(static_cast<char>(p->Name.size()));
      run.names.append(p->Name);
      const TWritePlan::TWrite write = TWritePlan::WriteOf(step.op);
      if (run.groups.empty() || run.groups.back().write != write) run.groups.push_back({write, index});
      run.groups.back().end = index + 1;
    }
  }
  return plan;
}

bool TNetWriter::PlaceNames(std::string_view names, size_t& foundAt, uint64_t& foundEdits) {
  if (AppendStructure) {
    if (strucPos_ == struc_.size()) {
      struc_.append(names);
    } else {
      struc_.insert(strucPos_, names);
      StructureEdited();
    }
    strucPos_ += names.size();
    return true;
  }
  if (foundAt != strucPos_ || foundEdits != strucEdits_) {
    if (struc_.size() - strucPos_ < names.size() ||
        std::memcmp(struc_.data() + strucPos_, names.data(), names.size()) != 0)
      return false;
    foundAt = strucPos_;
    foundEdits = strucEdits_;
  }
  strucPos_ += names.size();
  return true;
}

void TNetWriter::WritePlanned(TObject* obj, const TWritePlan& plan) {
  for (const TWritePlan::TRun& run : plan.runs) {
    // The general way writes and checks name by name, and raises where the
    // structure differs.
    if (run.names.empty() || !PlaceNames(run.names, run.foundAt, run.foundEdits)) {
      for (size_t i = run.begin; i < run.end; ++i) WriteProperty(obj, plan.steps[i].prop);
      continue;
    }
    size_t i = run.begin;
    try {
      for (const TWritePlan::TGroup& group : run.groups) group.write(*this, obj, plan.steps.data(), i, group.end);
    } catch (const ProcessErrorException&) {
      throw;
    } catch (const EAssertionFailed&) {
      throw;
    } catch (const Exception&) {
      RaiseNetError(TNetErrorCode::PropertyWriting,
                    "Property " + obj->ClassName() + "." + plan.steps[i].prop->Name + " writing");
    }
  }
}

void TNetWriter::WriteCopied(const TWritePlan& plan, const TNetImageCopy& copy) {
  using TOp = TWritePlan::TOp;
  size_t textAt = 0;
  for (const TWritePlan::TRun& run : plan.runs) {
    PlaceNames(run.names, run.foundAt, run.foundEdits);
    for (size_t i = run.begin; i < run.end; ++i) {
      const TWritePlan::TStep& step = plan.steps[i];
      const int64_t v = copy.Values[i];
      switch (step.op) {
        case TOp::Integer:
        case TOp::Int64:
          data_.WriteInteger(v);
          break;
        case TOp::Float:
        case TOp::DateTime: {
          double number = 0;
          std::memcpy(&number, &v, sizeof number);
          if (step.op == TOp::Float)
            data_.WriteExtended(number);
          else
            data_.WriteDateTimeMs(number);
          break;
        }
        case TOp::Enum:
          TWritePlan::WriteEnumOrdinal(*this, nullptr, step, v);
          break;
        case TOp::String:
          strBuffer_.assign(copy.Text, textAt, size_t(v) - textAt);
          textAt = size_t(v);
          WriteStrValue(nullptr, step.prop, strBuffer_);
          break;
        case TOp::General:
          AssertFailed("WriteCopied: a copy of a general property", __FILE__, __LINE__);
      }
    }
  }
}

void TNetWriter::WriteProperty(TObject* obj, const TPropInfo* prop) {
  if (!PropIsStored(obj, prop)) return;
  auto guarded = [&](auto&& write) {
    try {
      write();
    } catch (const ProcessErrorException&) {
      throw;
    } catch (const EAssertionFailed&) {
      throw;
    } catch (const Exception&) {
      RaiseNetError(TNetErrorCode::PropertyWriting, "Property " + obj->ClassName() + "." + prop->Name + " writing");
    }
  };
  // The common kinds are written here without a second dispatch, and read
  // their value once. Without WriteAll the default check reads it outside
  // the guard (a failing getter is not a writing error); with WriteAll the
  // read is part of the write.
  const bool skipDefaults = !WriteAll;
  switch (prop->Kind) {
    case tkInteger: {
      int64_t v = 0;
      if (skipDefaults) {
        v = GetOrdProp(obj, prop);
        if (prop->HasDefault() && v == prop->Default) return;
      }
      return guarded([&] {
        if (!skipDefaults) v = GetOrdProp(obj, prop);
        WritePropName(prop->Name, true);
        data_.WriteInteger(v);
      });
    }
    case tkInt64: {
      int64_t v = 0;
      if (skipDefaults) {
        v = GetInt64Prop(obj, prop);
        if (v == 0) return;
      }
      return guarded([&] {
        if (!skipDefaults) v = GetInt64Prop(obj, prop);
        WritePropName(prop->Name, true);
        data_.WriteInteger(v);
      });
    }
    case tkFloat: {
      const bool dateTime = prop->PropType == TypeInfo_TDateTime();
      if (!dateTime && prop->PropType == TypeInfo_TDTInterval()) break;
      double v = 0;
      if (skipDefaults) {
        v = GetFloatProp(obj, prop);
        if (v == 0.0) return;
      }
      return guarded([&] {
        if (!skipDefaults) v = GetFloatProp(obj, prop);
        WritePropName(prop->Name, true);
        if (dateTime)
          data_.WriteDateTimeMs(v);
        else
          data_.WriteExtended(v);
      });
    }
    case tkEnumeration: {
      int64_t v = 0;
      if (skipDefaults) {
        v = GetOrdProp(obj, prop);
        if (prop->HasDefault() && v == prop->Default) return;
      }
      return guarded([&] { WriteEnumValue(obj, prop, skipDefaults ? v : GetOrdProp(obj, prop)); });
    }
    case tkString:
    case tkLString:
      // One buffer for every string: the value is copied once, into the data.
      if (skipDefaults) {
        GetStrProp(obj, prop, strBuffer_);
        if (strBuffer_.empty()) return;
      }
      return guarded([&] {
        if (!skipDefaults) GetStrProp(obj, prop, strBuffer_);
        WritePropName(prop->Name, true);
        WriteStrValue(obj, prop, strBuffer_);
      });
    default:
      break;
  }
  if (skipDefaults && prop->Kind != tkClass && IsDefaultPropValue(obj, prop)) return;
  guarded([&] { WritePropertyValue(obj, prop); });
}

void TNetWriter::WriteStrValue(const TObject* instance, const TPropInfo* prop, const std::string& utf8) {
  if (NetSecretsMasked() && IsMaskedNetSecret(stream_, dataStream_, utf8)) {
    data_.WriteAnsiString(kNetSecretMask);
    return;
  }
  // ASCII under the default conversion goes straight into the data part.
  if (!gHasToStream.load(std::memory_order_relaxed) && data_.WriteAsciiText(utf8)) return;
  data_.WriteAnsiString(NetTextToStream(instance, prop, utf8));
}

void TNetWriter::WritePropertyValue(TObject* obj, const TPropInfo* prop) {
  const TTypeInfo* type = prop->PropType;
  switch (prop->Kind) {
    case tkInteger:
      WritePropName(prop->Name, true);
      data_.WriteInteger(GetOrdProp(obj, prop));
      return;
    case tkInt64:
      WritePropName(prop->Name, true);
      data_.WriteInteger(GetInt64Prop(obj, prop));
      return;
    case tkChar: {
      const int64_t v = GetOrdProp(obj, prop);
      WritePropName(prop->Name, true);
      if (PlainMode && XmlReady)
        data_.WriteInteger(v);
      else
        data_.WriteAnsiString(std::string(1, static_cast<char>(v)));
      return;
    }
    case tkEnumeration:
      WriteEnumValue(obj, prop, GetOrdProp(obj, prop));
      return;
    case tkSet: {
      const uint32_t bits = static_cast<uint32_t>(GetOrdProp(obj, prop));
      WritePropName(prop->Name, true);
      if (!WritesIdents()) {
        data_.WriteInteger(static_cast<int32_t>(bits));
        return;
      }
      const TTypeInfo* element = GetSetElementType(type);
      data_.WriteTag(TNetTag::Set);
      for (int i = 0; i < 32; ++i) {
        if (!(bits & (uint32_t{1} << i))) continue;
        if (element && i > element->MaxValue) continue;
        const std::string n = element ? GetEnumName(element, i) : std::to_string(i);
        if (!n.empty()) data_.WriteShortName(n);
      }
      data_.WriteByte(0);
      return;
    }
    case tkFloat: {
      const double v = GetFloatProp(obj, prop);
      WritePropName(prop->Name, true);
      if (type == TypeInfo_TDateTime()) {
        data_.WriteDateTimeMs(v);
      } else if (type == TypeInfo_TDTInterval() && PlainMode && XmlReady) {
        data_.WriteAnsiString(IntervalText(v));
      } else {
        data_.WriteExtended(v);
      }
      return;
    }
    case tkString:
    case tkLString: {
      // One buffer for every string: the value is copied once, into the data.
      GetStrProp(obj, prop, strBuffer_);
      WritePropName(prop->Name, true);
      WriteStrValue(obj, prop, strBuffer_);
      return;
    }
    case tkWString: {
      std::string s;
      GetStrProp(obj, prop, s);
      WritePropName(prop->Name, true);
      if (PlainMode && XmlReady)
        data_.WriteWideString(s);
      else
        data_.WriteAnsiString(NetTextToStream(obj, prop, s));
      return;
    }
    case tkMethod: {
      if (OnWriteMethodProp) {
        OnWriteMethodProp(*this, obj, prop);
        return;
      }
      const TMethod m = GetMethodProp(obj, prop);
      if (!m.Assigned()) {
        WritePropName(prop->Name, true);
        data_.WriteTag(TNetTag::Nil);
        return;
      }
      const TObject* root = MethodRoot ? MethodRoot : obj;
      const std::string name = root->MethodName(m.Code);
      if (name.empty()) return;  // not a published method of the root: not written
      WritePropName(prop->Name, true);
      data_.WriteIdent(name);
      return;
    }
    case tkVariant: {
      Variant v;
      GetVariantProp(obj, prop, v);
      WritePropName(prop->Name, true);
      WriteVariant(v);
      return;
    }
    case tkClass:
      WriteObjectProp(obj, prop);
      return;
    default:
      return;
  }
}

void TNetWriter::WriteEnumValue(TObject* obj, const TPropInfo* prop, int64_t v) {
  const TTypeInfo* type = prop->PropType;
  const bool inRange = v >= type->MinValue && v <= type->MaxValue;
  if (WritesIdents()) {
    if (!inRange) {
      throw EWriteError("Bad value " + std::to_string(v) + " for enumeration type " + type->Name);
    }
    WritePropName(prop->Name, true);
    data_.WriteIdent(GetEnumName(type, v));
    return;
  }
  const TTypeFacts& facts = FactsOf(type);
  WritePropName(prop->Name, true);
  if (!inRange) {
    LogBadEnum(obj, prop, v);
    data_.WriteInteger(v);
  } else if (v == facts.trueValue) {
    data_.WriteTag(TNetTag::True);
  } else if (v == facts.falseValue) {
    data_.WriteTag(TNetTag::False);
  } else {
    data_.WriteInteger(v);
  }
}

void TNetWriter::WriteObjectProp(TObject* obj, const TPropInfo* prop) {
  TObject* value = GetObjectProp(obj, prop);
  if (!value) {
    WritePropName(prop->Name, true);
    data_.WriteTag(TNetTag::Nil);
    return;
  }
  auto* persistent = ObjectAs<TPersistent>(value);
  if (!persistent) return;
  const TMask* savedMask = mask_;
  const bool savedPlain = PlainMode;
  const std::string savedPrefix = PropPrefix;
  const bool savedAppend = AppendStructure;
  const bool savedWriteAll = WriteAll;
  const uint8_t savedLevel = Level;
  auto restore = [&] {
    mask_ = savedMask;
    PlainMode = savedPlain;
    PropPrefix = savedPrefix;
    AppendStructure = savedAppend;
    WriteAll = savedWriteAll;
    Level = savedLevel;
  };
  {
    ScopeExit cleanup([&] { restore(); });
    mask_ = SubMaskOf(mask_, UpperAscii(prop->Name));
    if (auto* component = ObjectAs<TComponent>(value)) {
      WriteComponentProp(prop, component);
    } else if (auto* sc = ObjectAs<TSortCollection>(value)) {
      WritePropName(prop->Name, true);
      if (!PlainMode) ++Level;
      WriteSortCollection(value, sc);
    } else if (auto* collection = ObjectAs<TCollection>(value)) {
      WritePropName(prop->Name, true);
      if (!PlainMode) ++Level;
      WriteAll = (collection->Count() > 1 || WriteAll) && (!PlainMode || XmlReady);
      PropPrefix.clear();
      WriteCollection(collection);
    } else if (!PlainMode && IsInlineClass(value)) {
      WritePropName(prop->Name, true);
      PlainMode = true;
      PropPrefix.clear();
      data_.WriteTag(TNetTag::List);
      WriteProperties(value);
      data_.WriteTag(TNetTag::End);
    } else {
      PropPrefix += prop->Name + ".";
      WriteProperties(value);
    }
  }
}

void TNetWriter::WriteCollection(TCollection* collection) {
  const TMask* savedMask = mask_;
  mask_ = ItemsMaskOf(mask_);
  data_.WriteTag(TNetTag::Collection);
  size_t itemList = strucPos_;
  if (!PlainMode) {
    EndList();
    itemList = strucPos_;
  } else if (XmlReady) {
    WriteName("ClassName");
    data_.WriteWideString("TCollection");
    data_.WriteTag(TNetTag::End);
  }
  if (!collection || collection->Count() == 0 || SelectsNothing(mask_)) {
    SkipList();
  } else {
    if (!PlainMode && !AppendStructure && AtListEnd(itemList)) AppendStructure = true;
    for (int i = 0; i < collection->Count(); ++i) {
      if (!PlainMode) strucPos_ = itemList;
      data_.WriteTag(TNetTag::List);
      WriteProperties(collection->Items(i));
      EndList();
      AppendStructure = PlainMode;
    }
  }
  data_.WriteTag(TNetTag::End);
  mask_ = savedMask;
}

void TNetWriter::WriteSortCollectionValue(TSortCollection* collection) { WriteSortCollection(collection, collection); }

// The lists of one sorted collection write in the structured form: where
// its item list is, and the lists of items of other classes.
struct TNetWriter::TItemLists {
  struct TOther {
    std::string name;
    std::string bytes;  // the list, without the class name
    bool append = true;
  };
  size_t itemList = 0;
  bool itemListBuilt = false;  // complete in the structure (from an earlier write or this one)
  size_t itemListEnd = 0;      // behind it, once an item of the item class was written
  bool wroteOwn = false;
  bool blockTaken = false;  // an earlier write's block was taken out of the structure
  std::vector<TOther> others;
};

void TNetWriter::WriteSortCollection(TObject* obj, TSortCollection* collection) {
  const std::string savedPrefix = PropPrefix;
  const bool savedWriteAll = WriteAll;
  const bool savedAppend = AppendStructure;
  const TMask* savedMask = mask_;
  const uint8_t entryLevel = Level;
  auto restore = [&] {
    PropPrefix = savedPrefix;
    WriteAll = savedWriteAll;
    AppendStructure = savedAppend;
    mask_ = savedMask;
  };
  {
    ScopeExit cleanup([&] { restore(); });
    PropPrefix.clear();
    data_.WriteTag(TNetTag::Collection);
    if (XmlReady) {
      WriteName("ClassName");
      data_.WriteWideString(obj->ClassName());
    }
    WriteProperties(obj);
    EndList();
    mask_ = ItemsMaskOf(mask_);
    TItemLists lists;
    lists.itemList = strucPos_;
    lists.itemListBuilt = !PlainMode && !AppendStructure;
    bool listAppend = AppendStructure;
    const int32_t count = ItemProvider ? ItemProvider->GetItemCount(collection) : collection->GetCount();
    if (count > 0 && !SelectsNothing(mask_)) {
      WriteAll = !((count <= 1 && !WriteAll) || (PlainMode && !XmlReady));
      if (!PlainMode && !AppendStructure && AtListEnd(lists.itemList)) listAppend = true;
      // The item list holds the names of the item class (of the first item
      // when the collection has none); items of other classes name their
      // class and have lists of their own.
      TClass itemClass = collection->GetItemClass();
      // Items may ask whether their collection is being streamed.
      collection->BeginStreaming();
      ScopeExit endStreaming([&] { collection->EndStreaming(); });
      for (int32_t i = 0; i < count; ++i) {
        TIdentItem* item = ItemProvider ? ItemProvider->GetItem(collection, i) : collection->GetItem(i);
        if (!item) continue;
        bool accept = true;
        if (filter_) filter_->Filter(*this, collection, accept, item);
        if (!accept) continue;
        TObject* itemObj = item;
        if (!itemClass) itemClass = itemObj->ClassType();
        try {
          // The plain form names every value inline: items of any class share it.
          if (PlainMode || itemObj->ClassType() == itemClass) {
            if (!PlainMode) strucPos_ = lists.itemList;
            AppendStructure = listAppend;
            data_.WriteInteger(item->GetIdent());
            data_.WriteTag(TNetTag::List);
            WriteProperties(itemObj);
            EndList();
            listAppend = PlainMode;
            lists.itemListEnd = strucPos_;
            lists.itemListBuilt = true;
            lists.wroteOwn = true;
          } else {
            WriteItemOfOtherClass(lists, item);
          }
        } catch (const EAssertionFailed&) {
          throw;
        } catch (const Exception& e) {
          RaiseNetError(TNetErrorCode::SortColWriting,
                        "Sort collection " + obj->ClassName() + " writing error: " + e.Message());
        }
      }
    }
    if (PlainMode) {
      // Nothing to close: the plain form has no structure.
    } else if (lists.wroteOwn) {
      strucPos_ = lists.itemListEnd;
    } else {
      // No item of the item class: its list is empty (or kept as an earlier write left it).
      strucPos_ = lists.itemList;
      AppendStructure = listAppend;
      SkipList();
    }
    if (!PlainMode) CloseItemLists(lists);
    data_.WriteTag(TNetTag::End);
    if (Level != entryLevel) throw EWriteError("Sort collection writing error. Level changed.");
  }
}

void TNetWriter::WriteItemOfOtherClass(TItemLists& lists, TIdentItem* item) {
  if (!lists.blockTaken) {
    lists.blockTaken = true;
    // A collection written before at this place (the same property of an
    // earlier item) may have left lists of other classes: they are checked
    // and extended like the item list, and put back when the write closes.
    if (lists.itemListBuilt) {
      TNetStructReader s(struc_.data(), struc_.size());
      s.SetPosition(lists.itemList);
      s.SkipToListEnd(Level);
      const size_t blockStart = s.Position();
      if (s.AtClassLists()) {
        for (const TNetStructReader::ClassList& list : s.ReadClassLists(Level))
          lists.others.push_back({std::string(list.name), struc_.substr(list.start, list.end - list.start), false});
        struc_.erase(blockStart, s.Position() - blockStart);
        StructureEdited();
      }
    }
  }
  const std::string& name = item->ClassName();
  auto other = std::find_if(lists.others.begin(), lists.others.end(),
                            [&](const TItemLists::TOther& o) { return o.name == name; });
  if (other == lists.others.end()) {
    lists.others.push_back({name, {}, true});
    other = lists.others.end() - 1;
  }
  data_.WriteTag(TNetTag::Ident);
  data_.WriteShortName(name);
  data_.WriteInteger(item->GetIdent());
  data_.WriteTag(TNetTag::List);
  // The class's list stands in for the structure while its item is written.
  const size_t savedPos = strucPos_;
  struc_.swap(other->bytes);
  StructureEdited();
  strucPos_ = 0;
  AppendStructure = other->append;
  {
    ScopeExit back([&] {
      struc_.swap(other->bytes);
      StructureEdited();
      strucPos_ = savedPos;
    });
    WriteProperties(item);
    EndList();
  }
  other->append = false;
}

void TNetWriter::CloseItemLists(TItemLists& lists) {
  if (lists.others.empty()) {
    // An earlier write's block stays as it is.
    if (strucPos_ + 2 <= struc_.size() && struc_[strucPos_] == 0 && struc_[strucPos_ + 1] == 0) {
      TNetStructReader s(struc_.data(), struc_.size());
      s.SetPosition(strucPos_);
      s.SkipClassLists();
      strucPos_ = s.Position();
    }
    return;
  }
  std::string body;
  for (const TItemLists::TOther& other : lists.others) {
    body.push_back(static_cast<char>(other.name.size()));
    body += other.name;
    body += other.bytes;
  }
  const std::string block = TNetStructReader::ClassListsHead(body.size()) + body;
  if (strucPos_ != struc_.size()) StructureEdited();
  struc_.insert(strucPos_, block);
  strucPos_ += block.size();
}

void TNetWriter::WriteKeyedItem(TObject* obj, TIdentItem* item) {
  data_.WriteTag(TNetTag::Collection);
  EndList();
  PropPrefix.clear();
  if (!SelectsNothing(mask_)) {
    bool accept = true;
    if (filter_) filter_->Filter(*this, nullptr, accept, item);
    if (accept) {
      data_.WriteInteger(item->GetIdent());
      data_.WriteTag(TNetTag::List);
      WriteProperties(obj);
      EndList();
    }
  }
  data_.WriteTag(TNetTag::End);
}

// ---- component trees ----

void TNetWriter::WriteComponentTree(TComponent* root) {
  TComponent* savedRoot = Root;
  TComponent* savedLookup = LookupRoot;
  TObject* savedMethodRoot = MethodRoot;
  Root = root;
  LookupRoot = root;
  MethodRoot = root;
  auto restore = [&] {
    Root = savedRoot;
    LookupRoot = savedLookup;
    MethodRoot = savedMethodRoot;
  };
  {
    ScopeExit cleanup([&] { restore(); });
    data_.WriteRaw("TPF0", 4);
    WriteComponent(root);
  }
}

void TNetWriter::WriteComponent(TComponent* component) {
  // No prefix byte: this writer writes neither ancestors nor inline frames.
  const bool wasWriting = component->ComponentState().Contains(csWriting);
  component->IncludeState(csWriting);
  {
    ScopeExit cleanup([&] {
      if (!wasWriting) component->ExcludeState(csWriting);
    });
    data_.WriteShortName(component->ClassName());
    data_.WriteShortName(component->Name());
    const std::string savedPrefix = PropPrefix;
    PropPrefix.clear();
    WriteProperties(component);
    EndList();
    PropPrefix = savedPrefix;
    component->GetChildren([this](TComponent* child) { WriteComponent(child); }, Root);
    data_.WriteTag(TNetTag::End);
  }
}

std::string TNetWriter::ComponentReference(TComponent* component) const {
  if (!LookupRoot) return component->Name();
  if (component == LookupRoot) return "Owner";
  TComponent* owner = component->Owner();
  if (owner == LookupRoot) return component->Name();
  if (owner && !owner->Name().empty() && !component->Name().empty()) return owner->Name() + "." + component->Name();
  if (!component->Name().empty()) return component->Name() + ".Owner";
  return {};
}

void TNetWriter::WriteComponentProp(const TPropInfo* prop, TComponent* component) {
  if (Root) {
    const std::string reference = ComponentReference(component);
    if (reference.empty()) return;
    WritePropName(prop->Name, true);
    data_.WriteIdent(reference);
    return;
  }
  WritePropName(prop->Name, true);
  WriteComponentTree(component);
}

// ---- defined properties ----

void TNetWriter::DefineProperty(const std::string& name, TReaderProc, TWriterProc writeData, bool hasData) {
  if (!writeData || !(hasData || WriteAll)) return;
  if (probing_) {
    probedData_ = true;
    return;
  }
  const std::string upper = UpperAscii(name);
  if (!MatchesMask(upper, {})) return;
  WritePropName(name);
  const TMask* savedMask = mask_;
  const uint8_t savedLevel = Level;
  mask_ = SubMaskOf(mask_, upper);
  if (!PlainMode) ++Level;
  {
    ScopeExit cleanup([&] {
      mask_ = savedMask;
      Level = savedLevel;
    });
    // The standard list of a string list goes through the 8-bit text
    // conversion like every other string property.
    auto* strings = ObjectAs<TStrings>(defining_);
    if (strings && writeData.Method() == TWriterProc(MethodOf<&TStrings::WriteData>(strings)).Method()) {
      data_.WriteTag(TNetTag::List);
      for (int i = 0; i < strings->Count(); ++i) WriteStrValue(strings, nullptr, strings->Get(i));
      data_.WriteTag(TNetTag::End);
    } else {
      writeData(*this);
    }
  }
}

void TNetWriter::DefineBinaryProperty(const std::string& name, TStreamProc, TStreamProc writeData, bool hasData) {
  if (!writeData || !(hasData || WriteAll)) return;
  if (probing_) {
    probedData_ = true;
    return;
  }
  if (!MatchesMask(UpperAscii(name), {})) return;
  TStringStream bytes;
  writeData(bytes);
  WritePropName(name);
  data_.WriteBinary(bytes.DataString());
}

// ---- helpers ----

void WriteObjectToNetStream(TObject* obj, TStream* strucStream, TStream& dataStream, std::string_view mask) {
  if (strucStream) {
    TNetWriter w(*strucStream, mask, dataStream);
    w.WriteObject(obj);
    w.Finish();
  } else {
    tShareNextWriter = mask == "*";
    TNetWriter w(dataStream, mask);
    w.WriteObject(obj);
    w.Finish();
  }
}

void WriteObjectToTransportStreams(TObject* obj, ITransportStream* strucTransport, ITransportStream* dataTransport,
                                   std::string_view mask) {
  if (!dataTransport) throw EWriteError("Stream write error: no data stream");
  TTransportStream data{IPtr<ITransportStream>(dataTransport)};
  if (strucTransport) {
    TTransportStream struc{IPtr<ITransportStream>(strucTransport)};
    WriteObjectToNetStream(obj, &struc, data, mask);
  } else {
    WriteObjectToNetStream(obj, nullptr, data, mask);
  }
}

void WriteComponentToNetStream(TComponent* component, TStream& stream, TMethodPropWriter hook) {
  TNetWriter w(stream, TNetWriter::TPlain::Plain);
  w.OnWriteMethodProp = std::move(hook);
  w.WriteObject(component);
  w.Finish();
}

std::string ObjectToNetString(TObject* obj) {
  std::string out;
  ObjectToNetString(obj, out);
  return out;
}

void ObjectToNetString(TObject* obj, std::string& out) {
  TNetWriter w(out, "*");
  w.sharedEntries_ = true;
  w.WriteObject(obj);
  w.Finish();
}

void RegisterInlineClass(TClass cls) {
  std::lock_guard<std::mutex> lock(gInlineMutex);
  auto& list = InlineClasses();
  if (std::find(list.begin(), list.end(), cls) == list.end()) list.push_back(cls);
}

bool IsInlineClass(const TObject* obj) {
  std::lock_guard<std::mutex> lock(gInlineMutex);
  for (TClass c : InlineClasses())
    if (obj->InheritsFrom(c)) return true;
  return false;
}

}  // namespace vq
