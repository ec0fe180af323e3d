// Save then load 100,000 items of a 20-property class through the collection
// layer (item save/load interface, one bulk transaction, then a collection
// load), beside its baseline: the same rows through bare sqlite3 prepared
// statements into plain structs. Each side runs one untimed round first, so
// neither pays the process's first use of the library, the allocator or the
// file cache; only the save and the load are timed (manual time).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "../repeat.h"
#include "core/values/vqclass.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"

namespace vq {

class TBenchItem : public TReferentItem {
  VQ_OBJECT(TBenchItem, TReferentItem)

 public:
  TBenchItem() = default;
  explicit TBenchItem(int32_t ident) : TReferentItem(ident) {}
  int32_t I1 = 0, I2 = 0, I3 = 0, I4 = 0, I5 = 0, I6 = 0;
  int64_t L1 = 0, L2 = 0, L3 = 0, L4 = 0;
  std::string S1, S2, S3, S4, S5;
  double F1 = 0, F2 = 0, F3 = 0;
  double When = 0;
  bool Flag = false;
};

VQ_BEGIN_CLASS(TBenchItem)
VQ_PROP(I1, &TBenchItem::I1, &TBenchItem::I1);
VQ_PROP(I2, &TBenchItem::I2, &TBenchItem::I2);
VQ_PROP(I3, &TBenchItem::I3, &TBenchItem::I3);
VQ_PROP(I4, &TBenchItem::I4, &TBenchItem::I4);
VQ_PROP(I5, &TBenchItem::I5, &TBenchItem::I5);
VQ_PROP(I6, &TBenchItem::I6, &TBenchItem::I6);
VQ_PROP(L1, &TBenchItem::L1, &TBenchItem::L1);
VQ_PROP(L2, &TBenchItem::L2, &TBenchItem::L2);
VQ_PROP(L3, &TBenchItem::L3, &TBenchItem::L3);
VQ_PROP(L4, &TBenchItem::L4, &TBenchItem::L4);
VQ_PROP(S1, &TBenchItem::S1, &TBenchItem::S1);
VQ_PROP(S2, &TBenchItem::S2, &TBenchItem::S2);
VQ_PROP(S3, &TBenchItem::S3, &TBenchItem::S3);
VQ_PROP(S4, &TBenchItem::S4, &TBenchItem::S4);
VQ_PROP(S5, &TBenchItem::S5, &TBenchItem::S5);
VQ_PROP(F1, &TBenchItem::F1, &TBenchItem::F1);
VQ_PROP(F2, &TBenchItem::F2, &TBenchItem::F2);
VQ_PROP(F3, &TBenchItem::F3, &TBenchItem::F3);
VQ_PROP_T(When, VQ_TYPEINFO(TDateTime), &TBenchItem::When, &TBenchItem::When);
VQ_PROP(Flag, &TBenchItem::Flag, &TBenchItem::Flag);
VQ_END_CLASS

class TBenchCollection : public TReferentCollection {
  VQ_OBJECT(TBenchCollection, TReferentCollection)

 public:
  TBenchCollection() : TReferentCollection(TBenchItem::StaticClass(), 1024, 1024) {}
  std::string GetTableName() override { return "BENCHITEMS"; }
};

VQ_BEGIN_CLASS(TBenchCollection)
VQ_END_CLASS

}  // namespace vq

namespace {

constexpr int kItems = 100000;
constexpr const char* kTable = "BENCHITEMS";
constexpr int kRefNo = 201;

void RemoveDatabase(const std::string& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
}

std::string CollectionTempFile(const char* name) {
  auto p = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".db");
  RemoveDatabase(p.string());
  return p.string();
}

void FillItem(vq::TBenchItem* item, int i) {
  item->I1 = i;
  item->I2 = i * 2;
  item->I3 = i * 3;
  item->I4 = -i;
  item->I5 = i % 97;
  item->I6 = i % 13;
  item->L1 = 10000000000LL + i;
  item->L2 = i * 7LL;
  item->L3 = -i * 11LL;
  item->L4 = i;
  item->S1 = "Name " + std::to_string(i);
  item->S2 = "Alt " + std::to_string(i);
  item->S3 = "Comment for the item";
  item->S4 = std::to_string(i * 31);
  item->S5 = "x";
  item->F1 = i * 0.5;
  item->F2 = i / 3.0;
  item->F3 = 1.25;
  item->When = 45000 + i / 1000.0;
  item->Flag = i % 2;
}

struct TRound {
  int64_t loaded = 0;
  double saveMs = 0, loadMs = 0;
};

TRound CollectionRound() {
  using namespace vq;
  RegisterSQLiteKinds();
  const auto& drv = TvqdbSQLiteCMN::Class();
  TRound round;
  {
    ResetSQLRWQueries();
    const std::string file = CollectionTempFile("vq_colbench");
    drv.createVQDataBase(file, "");
    drv.OpenDBAlias(file, "", "colbench");
    TSchemaTable table;
    table.TableName = kTable;
    table.ItemClass = TBenchItem::StaticClass();
    table.RefNo = kRefNo;
    CreateSchema(drv, "colbench", {table}, "vq7.abs", 806050010);
    IPtr<IItemSaveLoadIntf> intf(new TItemSaveLoadIntf(&drv, true, nullptr, "colbench"));
    {
      // Save through the interface inside one bulk transaction.
      auto* source = new TBenchCollection();
      source->SetIdentRange(0, 0);
      intf->loadCollection(source, nullptr);
      // The items exist before the save is timed, as the bare side's rows
      // do: making them is the collection's cost, not the save's.
      for (int i = 1; i <= kItems; ++i) FillItem(static_cast<TBenchItem*>(source->CreateItem(i)), i);
      const auto t0 = std::chrono::steady_clock::now();
      intf->BegLoading(0);
      for (int i = 0; i < kItems; ++i) intf->saveItem(static_cast<TBenchItem*>(source->GetItem(i)));
      intf->EndLoading(0, 0);
      const auto t1 = std::chrono::steady_clock::now();
      // Load into a fresh collection.
      auto* target = new TBenchCollection();
      target->SetIdentRange(0, 0);
      intf->loadCollection(target, nullptr);
      round.loaded = target->GetCount();
      const auto t2 = std::chrono::steady_clock::now();
      round.saveMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
      round.loadMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
      delete target;
      delete source;
    }
    intf.Reset();
    drv.CloseDBAlias("colbench");
    RemoveDatabase(file);
  }
  return round;
}

struct Plain {
  int32_t sifr, i[6];
  int64_t l[4];
  std::string s[5];
  double f[3], when;
  int32_t flag;
};

TRound BareRound() {
  TRound round;
  {
    const std::string file = CollectionTempFile("vq_barebench");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    std::string create = "CREATE TABLE T (SIFR INT32 PRIMARY KEY";
    std::string insert = "INSERT INTO T VALUES (?";
    for (int c = 0; c < 20; ++c) {
      create += ", C" + std::to_string(c) + (c < 10 ? " INT64" : c < 15 ? " CHARACTER(255)" : " FLOAT");
      insert += ", ?";
    }
    sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &ins, nullptr);
    // The rows are made before the save is timed, as on the collection side.
    std::vector<vq::TBenchItem> items(kItems);
    for (int r = 1; r <= kItems; ++r) FillItem(&items[r - 1], r);
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int r = 1; r <= kItems; ++r) {
      const vq::TBenchItem& item = items[r - 1];
      sqlite3_bind_int(ins, 1, r);
      const int64_t ints[10] = {item.I1, item.I2, item.I3, item.I4, item.I5,
                                item.I6, item.L1, item.L2, item.L3, item.L4};
      for (int c = 0; c < 10; ++c) sqlite3_bind_int64(ins, 2 + c, ints[c]);
      const std::string* texts[5] = {&item.S1, &item.S2, &item.S3, &item.S4, &item.S5};
      for (int c = 0; c < 5; ++c)
        sqlite3_bind_blob(ins, 12 + c, texts[c]->data(), static_cast<int>(texts[c]->size()), SQLITE_TRANSIENT);
      const double floats[5] = {item.F1, item.F2, item.F3, item.When, static_cast<double>(item.Flag)};
      for (int c = 0; c < 5; ++c) sqlite3_bind_double(ins, 17 + c, floats[c]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    const auto t1 = std::chrono::steady_clock::now();
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM T", -1, &sel, nullptr);
    std::vector<Plain> rows;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      Plain p;
      p.sifr = sqlite3_column_int(sel, 0);
      for (int c = 0; c < 6; ++c) p.i[c] = sqlite3_column_int(sel, 1 + c);
      for (int c = 0; c < 4; ++c) p.l[c] = sqlite3_column_int64(sel, 7 + c);
      for (int c = 0; c < 5; ++c)
        p.s[c].assign(static_cast<const char*>(sqlite3_column_blob(sel, 11 + c)), sqlite3_column_bytes(sel, 11 + c));
      for (int c = 0; c < 3; ++c) p.f[c] = sqlite3_column_double(sel, 16 + c);
      p.when = sqlite3_column_double(sel, 19);
      p.flag = sqlite3_column_int(sel, 20);
      rows.push_back(std::move(p));
    }
    sqlite3_finalize(sel);
    round.loaded = static_cast<int64_t>(rows.size());
    const auto t2 = std::chrono::steady_clock::now();
    round.saveMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    round.loadMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    sqlite3_close(db);
    RemoveDatabase(file);
  }
  return round;
}

// One untimed round of run per process, then timed rounds.
void Rounds(benchmark::State& state, TRound (*run)(), bool& warm) {
  if (!warm) {
    run();
    warm = true;
  }
  TRound total;
  for (auto _ : state) {
    const TRound round = run();
    total.loaded = round.loaded;
    total.saveMs += round.saveMs;
    total.loadMs += round.loadMs;
    state.SetIterationTime((round.saveMs + round.loadMs) / 1000.0);
  }
  state.counters["items"] = static_cast<double>(total.loaded);
  state.counters["save_ms"] = total.saveMs / static_cast<double>(state.iterations());
  state.counters["load_ms"] = total.loadMs / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kItems * 2);
}

void BM_CollectionLayer(benchmark::State& state) {
  static bool warm = false;
  Rounds(state, CollectionRound, warm);
}
BENCHMARK(BM_CollectionLayer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime()
    ->Apply(vq::bench::Repeated);

void BM_CollectionLayerBaseline(benchmark::State& state) {
  static bool warm = false;
  Rounds(state, BareRound, warm);
}
BENCHMARK(BM_CollectionLayerBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime()
    ->Apply(vq::bench::Repeated);

}  // namespace
