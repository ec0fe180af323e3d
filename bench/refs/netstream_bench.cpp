// The object writer and reader on a 100,000-item sorted collection of 20
// mixed properties, side by side with a hand-written serializer that produces
// and parses the same bytes without reflection, and with the writer taking
// the general way for every property (no per-class plan). Writers reuse their output
// buffer across repetitions, every figure runs at least a second, and the
// minor page faults per repetition are reported beside the time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "core/data/sortcollection.h"
#include "refs/streams/netformat.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/classes.h"
#include "rtl/streams.h"

namespace vq {
namespace {

constexpr int32_t kStreamItems = 100000;

class TBenchItem : public TIntegerID {
  VQ_OBJECT(TBenchItem, TIntegerID)
 public:
  explicit TBenchItem(int32_t ident = 0) : TIntegerID(ident) {}
  int32_t I1 = 0, I2 = 0, I3 = 0, I4 = 0, I5 = 0, I6 = 0, I7 = 0, I8 = 0;
  std::string S1, S2, S3, S4;
  double D1 = 0, D2 = 0, D3 = 0;
  bool B1 = false, B2 = false;
  int64_t L1 = 0;
  double When = 0;
};

class TBenchList : public TSortCollection {
  VQ_OBJECT(TBenchList, TSortCollection)
 public:
  TBenchList() {
    ItemClass = TBenchItem::StaticClass();
    Duplicates = dupError;
  }
  ~TBenchList() override { FreeAll(); }
};

}  // namespace

VQ_BEGIN_CLASS(TBenchItem)
VQ_PROP(I1, &TBenchItem::I1, &TBenchItem::I1);
VQ_PROP(I2, &TBenchItem::I2, &TBenchItem::I2);
VQ_PROP(I3, &TBenchItem::I3, &TBenchItem::I3);
VQ_PROP(I4, &TBenchItem::I4, &TBenchItem::I4);
VQ_PROP(I5, &TBenchItem::I5, &TBenchItem::I5);
VQ_PROP(I6, &TBenchItem::I6, &TBenchItem::I6);
VQ_PROP(I7, &TBenchItem::I7, &TBenchItem::I7);
VQ_PROP(I8, &TBenchItem::I8, &TBenchItem::I8);
VQ_PROP(S1, &TBenchItem::S1, &TBenchItem::S1);
VQ_PROP(S2, &TBenchItem::S2, &TBenchItem::S2);
VQ_PROP(S3, &TBenchItem::S3, &TBenchItem::S3);
VQ_PROP(S4, &TBenchItem::S4, &TBenchItem::S4);
VQ_PROP(D1, &TBenchItem::D1, &TBenchItem::D1);
VQ_PROP(D2, &TBenchItem::D2, &TBenchItem::D2);
VQ_PROP(D3, &TBenchItem::D3, &TBenchItem::D3);
VQ_PROP(B1, &TBenchItem::B1, &TBenchItem::B1);
VQ_PROP(B2, &TBenchItem::B2, &TBenchItem::B2);
VQ_PROP(L1, &TBenchItem::L1, &TBenchItem::L1);
VQ_PROP_T(When, TypeInfo_TDateTime(), &TBenchItem::When, &TBenchItem::When);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBenchList)
VQ_END_CLASS

namespace {

const TBenchList& Source() {
  static TBenchList* list = [] {
    auto* l = new TBenchList;
    for (int32_t i = 1; i <= kStreamItems; ++i) {
      auto* it = static_cast<TBenchItem*>(l->CreateItem(i));
      it->I1 = i;
      it->I2 = i * 3;
      it->I3 = i % 100;
      it->I4 = -i;
      it->I5 = i * 1000;
      it->I6 = 7;
      it->I7 = i & 0xFFFF;
      it->I8 = 0;
      it->S1 = "Item " + std::to_string(i);
      it->S2 = "Group " + std::to_string(i % 50);
      it->S3 = std::string(static_cast<size_t>(i % 40), 'x');
      it->S4 = "";
      it->D1 = i * 0.25;
      it->D2 = 1.0 / i;
      it->D3 = 99.99;
      it->B1 = i % 2;
      it->B2 = true;
      it->L1 = int64_t{i} << 33;
      it->When = 46000.0 + i / 86400.0;
    }
    return l;
  }();
  return *list;
}

const char* const kStreamNames[] = {"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "S1",  "S2",
                                    "S3", "S4", "D1", "D2", "D3", "B1", "B2", "L1", "When"};

// The same bytes as the object writer, field by field, into out.
void HandWrite(const TBenchList& list, std::string& out) {
  std::string struc;
  auto name = [&](std::string_view n) {
    struc.push_back(static_cast<char>(n.size()));
    struc.append(n);
  };
  name("TBenchList");
  struc.append("\x00\x01", 2);
  for (const char* n : kStreamNames) name(n);
  struc.append("\x00\x01", 2);
  out.clear();
  const uint32_t n = static_cast<uint32_t>(struc.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
  out.append(struc);
  TNetDataWriter w(out);
  w.WriteTag(TNetTag::Collection);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const auto* it = static_cast<const TBenchItem*>(list.GetItem(i));
    w.WriteInteger(it->GetIdent());
    w.WriteTag(TNetTag::List);
    for (int32_t v : {it->I1, it->I2, it->I3, it->I4, it->I5, it->I6, it->I7, it->I8}) w.WriteInteger(v);
    for (const std::string* s : {&it->S1, &it->S2, &it->S3, &it->S4}) w.WriteAnsiString(*s);
    for (double d : {it->D1, it->D2, it->D3}) w.WriteExtended(d);
    w.WriteBoolean(it->B1);
    w.WriteBoolean(it->B2);
    w.WriteInteger(it->L1);
    w.WriteDateTimeMs(it->When);
  }
  w.WriteTag(TNetTag::End);
}

std::string HandWrite(const TBenchList& list) {
  std::string out;
  HandWrite(list, out);
  return out;
}

int64_t MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per repetition, beside the time.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
  ~FaultCounter() {
    state_.counters["faults_per_rep"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  int64_t start_;
};

void HandRead(const std::string& bytes, TBenchList& list) {
  TNetByteReader head(bytes.data(), bytes.size());
  const int32_t strucSize = head.ReadI32("StrucSize");
  head.Skip(static_cast<size_t>(strucSize), "structure");
  TNetDataReader r(head.Current(), head.Remaining());
  r.ExpectTag(TNetTag::Collection, "collection");
  while (r.PeekTag() != TNetTag::End) {
    auto* it = static_cast<TBenchItem*>(list.CreateItem(static_cast<int32_t>(r.ReadInteger())));
    r.ExpectTag(TNetTag::List, "item");
    for (int32_t* v : {&it->I1, &it->I2, &it->I3, &it->I4, &it->I5, &it->I6, &it->I7, &it->I8})
      *v = static_cast<int32_t>(r.ReadInteger());
    for (std::string* s : {&it->S1, &it->S2, &it->S3, &it->S4}) *s = r.ReadTextPayload(r.ReadTag());
    for (double* d : {&it->D1, &it->D2, &it->D3}) {
      r.ExpectTag(TNetTag::Extended, "extended");
      *d = r.ReadExtendedPayload();
    }
    it->B1 = r.ReadTag() == TNetTag::True;
    it->B2 = r.ReadTag() == TNetTag::True;
    it->L1 = r.ReadInteger();
    it->When = NetMsToDateTime(r.ReadInteger());
  }
}

void BM_WriteReflective(benchmark::State& state) {
  TBenchList& list = const_cast<TBenchList&>(Source());
  std::string out;
  ObjectToNetString(&list, out);  // the buffer reaches its size before timing
  FaultCounter faults(state);
  for (auto _ : state) {
    ObjectToNetString(&list, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kStreamItems);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteReflective)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The writer without its per-class plans: every property of every item by
// the general way, its name checked against the structure one by one.
class TGeneralWayWriter : public TNetWriter {
 public:
  explicit TGeneralWayWriter(std::string& out) : TNetWriter(out, "*") { UsePlans = false; }
};

void WriteGeneralWay(TObject* obj, std::string& out) {
  TGeneralWayWriter w(out);
  w.WriteObject(obj);
  w.Finish();
}

void BM_WriteGeneralWay(benchmark::State& state) {
  TBenchList& list = const_cast<TBenchList&>(Source());
  std::string out;
  WriteGeneralWay(&list, out);
  if (out != ObjectToNetString(&list)) {
    state.SkipWithError("the general way does not produce the writer's bytes");
    return;
  }
  FaultCounter faults(state);
  for (auto _ : state) {
    WriteGeneralWay(&list, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kStreamItems);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteGeneralWay)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_WriteHand(benchmark::State& state) {
  const TBenchList& list = Source();
  if (HandWrite(list) != ObjectToNetString(&const_cast<TBenchList&>(list))) {
    state.SkipWithError("the hand-written serializer does not produce the writer's bytes");
    return;
  }
  std::string out;
  HandWrite(list, out);
  FaultCounter faults(state);
  for (auto _ : state) {
    HandWrite(list, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kStreamItems);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteHand)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReadReflective(benchmark::State& state) {
  const std::string bytes = ObjectToNetString(&const_cast<TBenchList&>(Source()));
  FaultCounter faults(state);
  for (auto _ : state) {
    TBenchList list;
    NetStringToObject(list, bytes);
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kStreamItems);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadReflective)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReadHand(benchmark::State& state) {
  const std::string bytes = HandWrite(Source());
  FaultCounter faults(state);
  for (auto _ : state) {
    TBenchList list;
    HandRead(bytes, list);
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kStreamItems);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadHand)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Reading into a collection that already holds every item (updates in place).
void BM_ReadReflectivePopulated(benchmark::State& state) {
  const std::string bytes = ObjectToNetString(&const_cast<TBenchList&>(Source()));
  TBenchList list;
  NetStringToObject(list, bytes);
  FaultCounter faults(state);
  for (auto _ : state) {
    NetStringToObject(list, bytes);
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kStreamItems);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadReflectivePopulated)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace vq
