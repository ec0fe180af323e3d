// The writer's undo images: whether an image read back is the object as it
// stands, the values of an item kept without writing its stream, and the
// stream written later from those values.
#include <cstring>
#include <string>

#include "core/data/sortcollection.h"
#include "refs/streams/imagecopy.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/streams/netwriterimpl.h"
#include "refs/streams/propmasks.h"
#include "refs/sync/netsecrets.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Ends a probe of an item's defined properties however it ends; every
// image taken or compared probes once, so it counts no exceptions.
struct TProbing {
  bool& probing;
  ~TProbing() { probing = false; }
};

}  // namespace

// The thread's writer of ImageIsObject or CopyImage, set up once as
// ObjectToNetString's writers are, sharing their entries; it only reads
// values and never writes. Its plan applies for good, or never.
struct TNetWriter::TProbeWriter {
  std::string unused;
  TNetWriter writer{unused, "*"};
  bool usable = false;
  TProbeWriter() {
    writer.sharedEntries_ = true;
    usable = writer.PlanApplies() && !SelectsNothing(writer.mask_);
  }
};

bool TNetWriter::ImageIsObject(TObject* obj, const TNetReadEcho& echo) {
  // An exact echo's class was read as a keyed item's, under its own name.
  if (!echo.exact || obj == nullptr || echo.cls == nullptr || obj->ClassType() != echo.cls) return false;
  auto* item = static_cast<TIdentItem*>(obj);
  if (item->GetIdent() != echo.ident) return false;
  thread_local TProbeWriter probe;
  if (!probe.usable) return false;
  TNetWriter& writer = probe.writer;
  TClassEntry& entry = writer.SharedEntryOf(echo.cls);
  if (!entry.plan) entry.plan = writer.BuildPlan(entry);
  const TWritePlan& plan = *entry.plan;
  if (plan.steps.size() != echo.count) return false;
  using TOp = TWritePlan::TOp;
  try {
    for (size_t i = 0; i < echo.count; ++i) {
      const TWritePlan::TStep& step = plan.steps[i];
      const TNetReadEcho::TValue& read = echo.values[i];
      if (step.prop != read.prop) return false;
      switch (step.op) {
        case TOp::Integer:
        case TOp::Int64:
        case TOp::Enum:
          if (reinterpret_cast<TOrdGetter>(step.getter)(obj, step.prop) != read.ordinal) return false;
          break;
        case TOp::Float:
        case TOp::DateTime: {
          const double now = reinterpret_cast<TFloatGetter>(step.getter)(obj, step.prop);
          if (std::memcmp(&now, &read.number, sizeof now) != 0) return false;
          break;
        }
        case TOp::String:
          if (const TStrRefGetter held = step.prop->StrRef) {
            if (!EqualBytes(held(obj, step.prop), read.text)) return false;
            break;
          }
          reinterpret_cast<TStrGetter>(step.getter)(obj, step.prop, writer.strBuffer_);
          if (!EqualBytes(writer.strBuffer_, read.text)) return false;
          break;
        case TOp::General:
          return false;
      }
    }
    if (entry.persistent) {
      writer.probedData_ = false;
      writer.probing_ = true;
      TProbing done{writer.probing_};
      static_cast<TPersistent*>(obj)->DefineProperties(writer);
      if (writer.probedData_) return false;
    }
    bool accept = true;
    writer.filter_->Filter(writer, nullptr, accept, item);
    return accept;
  } catch (const Exception&) {
    return false;  // the writer raises it where the image is written
  }
}

bool TNetWriter::CopyImage(TObject* obj, TNetImageCopy& copy) {
  copy.Clear();
  if (obj == nullptr || NetTextGoesToStream() || NetSecretsMasked()) return false;
  // A keyed item is neither a component nor a collection (sibling classes),
  // and the writer names its class in one short name. Both are the class's
  // own: a commit's items of one class are told by the last class passed.
  const TClass cls = obj->ClassType();
  thread_local TClass lastPassed = nullptr;
  if (cls != lastPassed) {
    if (!cls->InheritsFrom(TIdentItem::StaticClass())) return false;
    const std::string& className = cls->ClassName();
    if (className.empty() || className.size() > 255) return false;
    lastPassed = cls;
  }
  auto* item = static_cast<TIdentItem*>(obj);
  thread_local TProbeWriter probe;
  if (!probe.usable) return false;
  TNetWriter& writer = probe.writer;
  TClassEntry& entry = writer.SharedEntryOf(cls);
  if (!entry.plan) entry.plan = writer.BuildPlan(entry);
  const TWritePlan& plan = *entry.plan;
  using TOp = TWritePlan::TOp;
  try {
    bool accept = true;
    writer.filter_->Filter(writer, nullptr, accept, item);
    if (!accept) return false;
    if (entry.persistent) {
      writer.probedData_ = false;
      writer.probing_ = true;
      TProbing done{writer.probing_};
      static_cast<TPersistent*>(obj)->DefineProperties(writer);
      if (writer.probedData_) return false;
    }
    if (copy.Values.size() != plan.steps.size()) copy.Values.resize(plan.steps.size());
    for (size_t i = 0; i < plan.steps.size(); ++i) {
      const TWritePlan::TStep& step = plan.steps[i];
      int64_t& v = copy.Values[i];
      switch (step.op) {
        case TOp::Integer:
        case TOp::Int64:
          v = reinterpret_cast<TOrdGetter>(step.getter)(obj, step.prop);
          break;
        case TOp::Enum:
          v = reinterpret_cast<TOrdGetter>(step.getter)(obj, step.prop);
          if (v < step.minValue || v > step.maxValue) return false;  // the writer logs it as it writes
          break;
        case TOp::Float:
        case TOp::DateTime: {
          const double number = reinterpret_cast<TFloatGetter>(step.getter)(obj, step.prop);
          std::memcpy(&v, &number, sizeof number);
          break;
        }
        case TOp::String:
          if (const TStrRefGetter held = step.prop->StrRef) {
            copy.Text += held(obj, step.prop);
          } else {
            reinterpret_cast<TStrGetter>(step.getter)(obj, step.prop, writer.strBuffer_);
            copy.Text += writer.strBuffer_;
          }
          v = int64_t(copy.Text.size());
          break;
        case TOp::General:
          return false;
      }
    }
  } catch (const Exception&) {
    copy.Clear();
    return false;  // the writer raises it where the image is written
  }
  if (copy.Values.size() != plan.steps.size()) {
    copy.Clear();
    return false;
  }
  copy.Class = cls;
  copy.Ident = item->GetIdent();
  return true;
}

void NetImageCopyToString(const TNetImageCopy& copy, std::string& out) {
  if (copy.Empty()) AssertFailed("NetImageCopyToString: an empty copy", __FILE__, __LINE__);
  TNetWriter w(out, "*");
  w.sharedEntries_ = true;
  w.wroteObject_ = true;
  // WriteObject and WriteKeyedItem for an item the filter passed, whose
  // plan writes it whole.
  w.Level = 0;
  w.WriteName(copy.Class->ClassName());
  w.Level = 1;
  w.data_.WriteTag(TNetTag::Collection);
  w.EndList();
  w.data_.WriteInteger(copy.Ident);
  w.data_.WriteTag(TNetTag::List);
  TNetWriter::TClassEntry& entry = w.SharedEntryOf(copy.Class);
  if (!entry.plan) entry.plan = w.BuildPlan(entry);
  if (entry.plan->steps.size() != copy.Values.size())
    AssertFailed("NetImageCopyToString: the copy does not fit its class", __FILE__, __LINE__);
  w.WriteCopied(*entry.plan, copy);
  w.EndList();
  w.data_.WriteTag(TNetTag::End);
  w.Finish();
}

}  // namespace vq
