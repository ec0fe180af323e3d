// A layout-level change in the keyboard-layout editor on a 200-key keyboard
// whose keys name dishes of a 10,000-dish menu: every key refreshed (caption
// from its dish, colours, characters, caption fitted again) and the whole
// keyboard painted; beside the baseline of fitting the same captions with
// FindFittingFontSize and drawing them with DrawTextLines, with the same
// rectangles and characters painted straight onto the image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../registry.h"
#include "../tempfolder.h"
#include "designerbench.h"
#include "designers/keyboard/kbddriver.h"
#include "designers/keyboard/kbdpaint.h"
#include "designers/keyboard/layoutedit.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/menuitems.h"
#include "domain/model/startup.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "ui/textfit.h"

namespace vq {
namespace {

using bench::EnsureApplication;

constexpr int kDishes = 10000;
constexpr int kColumns = 20, kRows = 10, kPitch = 190, kSize = 180;

std::string DishName(int dish) { return "Grilled dish number " + std::to_string(dish); }
int32_t DishOfKey(int code) { return 1 + (code * 47) % kDishes; }

struct TSetup {
  TKbdLayout layout;
  std::unique_ptr<TKbdLayoutEditor> editor;
};

TSetup& KbdSetup() {
  static TSetup* setup = nullptr;
  static TUnattendedProgram program;
  static const bench::TProcessTempFolder folder("vq-kbd-bench-");
  if (bench::TakeReferenceRegistry(&setup, false)) {
    EnsureApplication();
    InitDomainModel();
    RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
    RefCollectionNames()[kKbdTypesRefNo] = "KBDTYPES";
    auto* dishes = new TVQ7MenuItems;
    dishes->SetName("MENUITEMS");
    for (int d = 1; d <= kDishes; ++d) {
      auto* dish = static_cast<TVQ7MenuItem*>(dishes->CreateItem(d));
      dish->FStatus = rsActive;
      dish->FName = dynstr040(DishName(d));
    }
    dishes->MarkLoaded();
    auto* types = new TReferentCollection(TKBDType::StaticClass(), 4, 4);
    types->SetName("KBDTYPES");
    auto* type = static_cast<TKBDType*>(types->CreateItem(1));
    type->FModuleName = String12("BENCH.KBD");
    types->MarkLoaded();

    TKeyboardDescription description;
    for (int code = 1; code <= kColumns * kRows; ++code)
      description.Keys.push_back(
          {code, ((code - 1) % kColumns) * kPitch, ((code - 1) / kColumns) * kPitch, kSize, kSize});
    std::filesystem::create_directories(KeyboardDriverFolder(folder.Path()));
    std::ofstream(std::filesystem::path(KeyboardDriverFolder(folder.Path())) / "BENCH.KBD")
        << KeyboardDescriptionText(description);

    delete setup;
    setup = new TSetup;
    setup->layout.FKBDType = TLinkToKbdType(1);
    for (int code = 1; code <= kColumns * kRows; ++code) {
      auto* key = static_cast<TKbdLayoutKey*>(setup->layout.GetKeys()->CreateItem(code));
      key->SetTradeObject(toDish);
      key->FObjectSifr = DishOfKey(code);
      key->SetKeyFlag(kbdfUseMainChar, true);
      key->SetMainChar(char('A' + code % 26));
    }
    setup->editor = std::make_unique<TKbdLayoutEditor>(folder.Path(), nullptr, ProgramDialogs());
    setup->editor->SetLayout(&setup->layout);
    setup->editor->Panel().SetFactor(1);
  }
  return *setup;
}

// Alternative characters switched on or off in the layout: every key refreshed and painted.
void BM_KbdRefresh(benchmark::State& state) {
  TSetup& setup = KbdSetup();
  TvqKbdPanel& panel = setup.editor->Panel();
  const TScreenSize size = panel.ContentSize();
  QImage image(size.Width + 4, size.Height + 4, QImage::Format_RGB32);
  bool on = false;
  for (auto _ : state) {
    setup.editor->Working().SetLayoutFlag(kbdlUseAltChars, on = !on);
    setup.editor->PropertyChanged();
    QPainter painter(&image);
    TQtKbdCanvas canvas(painter, TScreenRect::Bounds(0, 0, image.width(), image.height()));
    panel.PaintTo(canvas, 0, 0, 0);
    painter.end();
    benchmark::DoNotOptimize(image.pixel(10, 10));
  }
  state.counters["keys"] = panel.Count();
}
BENCHMARK(BM_KbdRefresh)->Unit(benchmark::kMillisecond);

// The same captions fitted and drawn, rectangles and characters painted directly.
void BM_KbdRefreshBaseline(benchmark::State& state) {
  EnsureApplication();
  const int keys = kColumns * kRows;
  QImage image(kColumns * kPitch + 4, kRows * kPitch + 4, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (int code = 1; code <= keys; ++code) {
      const QRect key(((code - 1) % kColumns) * kPitch, ((code - 1) / kColumns) * kPitch, kSize, kSize);
      painter.fillRect(key, Qt::white);
      painter.setPen(Qt::black);
      painter.drawRect(key.adjusted(0, 0, -1, -1));
      const QRect caption = key.adjusted(4, 4, -4, -4 - 64);
      std::vector<std::string> lines{DishName(DishOfKey(code))};
      const int height = FindFittingFontSize(caption, lines, 1, 9);
      DrawTextLines(painter, lines, caption, kAlignHCenter | kAlignVCenter, height, 1, 9);
      painter.setPen(Qt::blue);
      DrawTextInRect(painter, std::string(1, char('A' + code % 26)), key.adjusted(4, kSize - 67, -4, -7), 0, 60, 1, 13);
    }
    painter.end();
    benchmark::DoNotOptimize(image.pixel(10, 10));
  }
  state.counters["keys"] = keys;
}
BENCHMARK(BM_KbdRefreshBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
