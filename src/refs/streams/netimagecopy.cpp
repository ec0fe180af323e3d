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

// An empty text appends nothing, without a library call.
inline void AppendText(std::string& to, const std::string& text) {
  if (!text.empty()) to.append(text);
}

}  // namespace

// The thread's writer of ImageIsObject and CopyImage, set up once as
// ObjectToNetString's writers are, sharing their entries; it only reads
// values and never writes. Its plan applies for good, or never.
struct TNetWriter::TProbeWriter {
  std::string unused;
  TNetWriter writer{unused, "*"};
  bool usable = false;
  // The class probed last and what holds for it: a commit probes item after
  // item of one class. An entry and its plan stay once made.
  TClass cls = nullptr;
  const TWritePlan* plan = nullptr;
  bool persistent = false;

  TProbeWriter() {
    writer.sharedEntries_ = true;
    usable = writer.PlanApplies() && !SelectsNothing(writer.mask_);
  }

  // The plan of a keyed item's class whose writer names it in one short
  // name (a keyed item is neither a component nor a collection, sibling
  // classes); null for any other class, or when no plan applies.
  const TWritePlan* PlanOf(TClass c) {
    if (c != cls) [[unlikely]]
      Learn(c);
    return plan;
  }

  [[gnu::noinline]] void Learn(TClass c) {
    const TWritePlan* found = nullptr;
    bool definer = false;
    const std::string& name = c->ClassName();
    if (usable && c->InheritsFrom(TIdentItem::StaticClass()) && !name.empty() && name.size() <= 255) {
      TClassEntry& entry = writer.SharedEntryOf(c);
      if (!entry.plan) entry.plan = writer.BuildPlan(entry);
      found = entry.plan.get();
      definer = entry.persistent;
    }
    plan = found;
    persistent = definer;
    cls = c;
  }

  // Whether obj defines a property the plan does not write, which the
  // writer would write beside it.
  bool DefinesMore(TObject* obj) {
    if (!persistent) return false;
    writer.probedData_ = false;
    writer.probing_ = true;
    TProbing done{writer.probing_};
    static_cast<TPersistent*>(obj)->DefineProperties(writer);
    return writer.probedData_;
  }

  // The writer's filter chain: the probe writer's is the transfer check
  // alone, which it calls without the chain's dispatch.
  bool Passes(TIdentItem* item) { return item->CheckCanTransfer(nullptr, &writer); }
};

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] bool TNetWriter::ImageIsObject(TObject* obj, const TNetReadEcho& echo) {
  // An exact echo's class was read as a keyed item's, under its own name.
  if (!echo.exact || obj == nullptr || echo.cls == nullptr || obj->ClassType() != echo.cls) return false;
  auto* item = static_cast<TIdentItem*>(obj);
  if (item->GetIdent() != echo.ident) return false;
  thread_local TProbeWriter probe;
  const TWritePlan* plan = probe.PlanOf(echo.cls);
  if (plan == nullptr || plan->steps.size() != echo.count) return false;
  using TOp = TWritePlan::TOp;
  try {
    const TNetReadEcho::TValue* read = echo.values.data();
    for (const TWritePlan::TStep *step = plan->steps.data(), *end = step + echo.count; step != end; ++step, ++read) {
      if (step->prop != read->prop) return false;
      switch (step->op) {
        case TOp::Integer:
        case TOp::Int64:
        case TOp::Enum:
          if (reinterpret_cast<TOrdGetter>(step->getter)(obj, step->prop) != read->ordinal) return false;
          break;
        case TOp::Float:
        case TOp::DateTime: {
          const double now = reinterpret_cast<TFloatGetter>(step->getter)(obj, step->prop);
          if (std::memcmp(&now, &read->number, sizeof now) != 0) return false;
          break;
        }
        case TOp::String:
          if (const TStrRefGetter held = step->prop->StrRef) {
            if (!EqualBytes(held(obj, step->prop), read->text)) return false;
            break;
          }
          reinterpret_cast<TStrGetter>(step->getter)(obj, step->prop, probe.writer.strBuffer_);
          if (!EqualBytes(probe.writer.strBuffer_, read->text)) return false;
          break;
        case TOp::General:
          return false;
        default:
          __builtin_unreachable();  // a plan's steps hold its operations only
      }
    }
    return !probe.DefinesMore(obj) && probe.Passes(item);
  } catch (const Exception&) {
    return false;  // the writer raises it where the image is written
  }
}

bool TNetWriter::CopyImage(TObject* obj, TNetImageCopy& copy) {
  copy.Clear();
  if (obj == nullptr || NetTextGoesToStream() || NetSecretsMasked()) return false;
  const TClass cls = obj->ClassType();
  thread_local TProbeWriter probe;
  const TWritePlan* plan = probe.PlanOf(cls);
  if (plan == nullptr) return false;
  auto* item = static_cast<TIdentItem*>(obj);
  using TOp = TWritePlan::TOp;
  try {
    if (!probe.Passes(item) || probe.DefinesMore(obj)) return false;
    const size_t count = plan->steps.size();
    if (copy.Values.size() != count) copy.Values.resize(count);
    int64_t* value = copy.Values.data();
    std::string& text = copy.Text;
    for (const TWritePlan::TStep *step = plan->steps.data(), *end = step + count; step != end; ++step, ++value) {
      switch (step->op) {
        case TOp::Integer:
        case TOp::Int64:
          *value = reinterpret_cast<TOrdGetter>(step->getter)(obj, step->prop);
          break;
        case TOp::Enum: {
          const int64_t v = reinterpret_cast<TOrdGetter>(step->getter)(obj, step->prop);
          *value = v;
          if (v < step->minValue || v > step->maxValue) return false;  // the writer logs it as it writes
          break;
        }
        case TOp::Float:
        case TOp::DateTime: {
          const double number = reinterpret_cast<TFloatGetter>(step->getter)(obj, step->prop);
          std::memcpy(value, &number, sizeof number);
          break;
        }
        case TOp::String:
          if (const TStrRefGetter held = step->prop->StrRef) {
            AppendText(text, held(obj, step->prop));
          } else {
            reinterpret_cast<TStrGetter>(step->getter)(obj, step->prop, probe.writer.strBuffer_);
            AppendText(text, probe.writer.strBuffer_);
          }
          *value = int64_t(text.size());
          break;
        case TOp::General:
          return false;
        default:
          __builtin_unreachable();  // a plan's steps hold its operations only
      }
    }
  } catch (const Exception&) {
    copy.Clear();
    return false;  // the writer raises it where the image is written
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
