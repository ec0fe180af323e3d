// Saving a hall plan of 200 tables over a 1920 x 1080 24-bit picture through
// the hall-plan designer (text, items and picture blob in one edit), beside
// LZW-packing the same picture stream alone.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <string>

#include "../registry.h"
#include "../repeat.h"
#include "cashscreen/screenio.h"
#include "core/data/lzw.h"
#include "designerbench.h"
#include "designers/hallplan/hallplandesign.h"
#include "domain/halls/halls.h"
#include "domain/model/startup.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

using bench::Collection;
using bench::EnsureApplication;

constexpr int kTables = 200;
constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1080;

// Blobs stay in memory: the bench measures the designer, not the server.
struct THallMemoryStore : IHallPlanStore {
  std::map<std::string, std::string> Blobs;
  std::map<std::string, std::int64_t> Writes;
  std::int64_t Posts = 0;
  std::string ReadBlob(THallPlan*, const std::string& name) override { return Blobs[name]; }
  void BeginEdit(THallPlan*) override {}
  void WriteBlob(THallPlan*, const std::string& name, const std::string& data) override {
    Blobs[name] = data;
    ++Writes[name];
  }
  void Post(THallPlan*) override { ++Posts; }
  void Cancel(THallPlan*) override {}
};

// A floor drawing rather than noise: rooms, walls and a gradient, as scanned
// or drawn plans are, so the packer sees the runs it meets in real pictures.
const QImage& FloorPicture() {
  static const QImage picture = [] {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient floor(0, 0, kPictureWidth, kPictureHeight);
    floor.setColorAt(0, QColor(0xe8, 0xdc, 0xc4));
    floor.setColorAt(1, QColor(0xc8, 0xb4, 0x96));
    painter.fillRect(image.rect(), floor);
    painter.setPen(QPen(QColor(0x40, 0x30, 0x20), 8));
    for (int x = 0; x < kPictureWidth; x += 480) painter.drawLine(x, 0, x, kPictureHeight);
    for (int y = 0; y < kPictureHeight; y += 360) painter.drawLine(0, y, kPictureWidth, y);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
      painter.setBrush(QColor(0x60 + i * 2, 0x80, 0x40 + i));
      painter.drawEllipse(40 + (i * 173) % (kPictureWidth - 120), 40 + (i * 97) % (kPictureHeight - 120), 80, 80);
    }
    return image;
  }();
  return picture;
}

// Plan 1 with 200 active tables.
THallPlan* HallSetup() {
  static THallPlan* plan = nullptr;
  static TUnattendedProgram program;
  if (bench::TakeReferenceRegistry(&plan, false)) {
    EnsureApplication();
    InitDomainModel();
    RegisterCashScreenClasses();
    auto* plans = Collection<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    Collection<TTableGroups>(kTableGroupsRefNo, "TABLEGROUPS");
    auto* tables = Collection<Tvq7Tables>(kTablesRefNo, "TABLES");
    plan = static_cast<THallPlan*>(plans->CreateItem(1));
    plan->FName = dynstr040("Main hall");
    for (int i = 1; i <= kTables; ++i) {
      auto* table = static_cast<Tvq7Table*>(tables->CreateItem(i));
      table->SetFlag(TReferentItem::rfLoading, true);
      table->SetName(dynstr040("Table " + std::to_string(i)));
      table->SetStatus(rsActive);
      table->SetFlag(TReferentItem::rfLoading, false);
      table->FHall = TLinkToHallPlan(1);
    }
  }
  return plan;
}

void BM_HallPlanSave(benchmark::State& state) {
  THallPlan* plan = HallSetup();
  auto owned = std::make_unique<THallMemoryStore>();
  THallMemoryStore* store = owned.get();
  THallPlanDesign design(std::move(owned));
  design.SetPlan(plan);
  // Earlier runs saved the tables into the plan's items, which the load puts on the map.
  for (int i = 0; i < kTables; ++i) {
    auto* table = ObjectAs<Tvq7Table>(FindItemByRefNo(kTablesRefNo, i + 1, false));
    if (design.IsPlaceable(table)) design.PlaceTable(table, 20 + (i % 20) * 94, 20 + (i / 20) * 104);
  }
  if (design.Panel()->GetItemCount() != kTables) state.SkipWithError("the tables are not all on the map");
  design.SetPicture(FloorPicture());
  std::int32_t round = 0;
  for (auto _ : state) {
    // A move and a colour change: the text, the items and the picture are all due.
    ++round;
    design.Panel()->GetItem(round % kTables)->SetPosition(20 + round % 7, 20);
    design.Panel()->SetColor(round % 2 ? 0x404040 : 0x303030);
    design.SetModified();
    if (!design.SavePlan()) state.SkipWithError("the save failed");
  }
  const std::int64_t rounds = state.iterations();
  if (store->Posts != rounds || store->Writes["DFM"] != rounds || store->Writes["HALLPLANIMAGE24"] != rounds ||
      plan->GetItems()->GetCount() != kTables)
    state.SkipWithError("a save did not write the whole plan");
  std::string packed;
  LZWCompressBytes(HallPlanPictureBytes(FloorPicture()), packed);
  if (store->Blobs["HALLPLANIMAGE24"] != packed) state.SkipWithError("the picture blob differs from the baseline's");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HallPlanSave)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

// The picture blob alone: the same stream packed with the same LZW.
void BM_HallPlanSaveBaseline(benchmark::State& state) {
  HallSetup();
  const std::string stream = HallPlanPictureBytes(FloorPicture());
  std::string packed;
  for (auto _ : state) {
    LZWCompressBytes(stream, packed);
    benchmark::DoNotOptimize(packed.data());
  }
  if (packed.empty()) state.SkipWithError("nothing packed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HallPlanSaveBaseline)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
