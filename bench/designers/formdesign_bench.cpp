#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "cashscreen/bbuttons.h"
#include "cashscreen/qtcanvas.h"
#include "designerbench.h"
#include "designers/forms/formeditor.h"
#include "kernel/programcontext.h"

namespace vq {
namespace {

constexpr int kComponents = 300;

using bench::EnsureApplication;

// A 1280 x 1024 form holding 300 captioned buttons in a grid.
void FillForm(TFormEditorModel& model) {
  model.LoadForm("object DesignForm: TvqStoredForm\r\n  Width = 1280\r\n  Height = 1024\r\nend\r\n");
  TvqStoredForm* form = model.DesignForm();
  for (int i = 0; i < kComponents; ++i) {
    auto* b = new TGButton(form);
    b->SetName("btn" + std::to_string(i));
    b->SetParent(form);
    b->SetBounds(10 + (i % 20) * 62, 10 + (i / 20) * 66, 58, 60);
    b->SetText("Item " + std::to_string(i));
  }
}

// One drag step of a button among 300: hit test, snapped move, size check,
// and the changed part painted again into an offscreen image.
void BM_FormDesignerDrag(benchmark::State& state) {
  EnsureApplication();
  TUnattendedProgram program;
  TFormEditorModel model;
  FillForm(model);
  TvqStoredForm* form = model.DesignForm();
  QImage image = PaintScreenImage(form);
  std::vector<TScreenRect> dirty;
  TFormDesignSurface& surface = model.Surface();
  surface.OnInvalidate = [&](const TScreenRect& r) { dirty.push_back(r); };
  const int x = 10 + 7 * 62 + 20, y = 10 + 7 * 66 + 20;
  surface.MouseDown(x, y);
  int dx = 0;
  for (auto _ : state) {
    dx = dx == 0 ? 2 : 0;
    benchmark::DoNotOptimize(surface.HitTest(x + dx, y));
    surface.MouseMove(x + dx, y);
    model.SizeCheck(surface.Selection().front());
    QPainter painter(&image);
    TQtScreenCanvas canvas(painter);
    for (const TScreenRect& r : dirty) {
      const TScreenRect area = r.Intersect(TScreenRect::Bounds(0, 0, form->Width(), form->Height()));
      PaintScreenTree(form, canvas, {area});
    }
    dirty.clear();
  }
  surface.MouseUp(x + dx, y);
}
BENCHMARK(BM_FormDesignerDrag)->Unit(benchmark::kMicrosecond);

// The same form painted once, whole.
void BM_FormDesignerDragBaseline(benchmark::State& state) {
  EnsureApplication();
  TUnattendedProgram program;
  TFormEditorModel model;
  FillForm(model);
  for (auto _ : state) benchmark::DoNotOptimize(PaintScreenImage(model.DesignForm()));
}
BENCHMARK(BM_FormDesignerDragBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vq
