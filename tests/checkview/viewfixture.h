// A priced check with a format built in code: line formats with field
// elements placed on a format panel, a check view over a list of the check's
// lines, and painting on the recording canvas.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cashscreen/canvas.h"
#include "check/dishes.h"
#include "check/pricedmenu_fixture.h"
#include "checkview/checkview.h"
#include "checkview/chvtypes.h"

namespace vq::test {

// A surface that runs a body while it paints: elements draw on it as on a view.
class TPaintProbe : public TBasePanel {
 public:
  TPaintProbe() { SetBounds(0, 0, 400, 300); }
  std::function<void(TVisualComponent*)> Body;
  void PaintFrame() override {}
  void PaintContent() override {
    if (Body) Body(this);
  }
};

class ViewFixture : public PricedMenu {
 protected:
  ViewFixture() {
    FillLineKinds(7);
    SetDataMode(true);
  }
  ~ViewFixture() override {
    SetDataMode(true);
    FreeVwItemRegistry();
    RegisterCheckViewItems();
  }

  // A line format of number no on the panel, w x h.
  static TLineFormat* Line(TDfmFormat* panel, int no, std::int32_t w = 200, std::int32_t h = 20) {
    auto* line = new TLineFormat(panel);
    line->SetParent(panel);
    line->SetLine(static_cast<std::uint8_t>(no));
    line->SetBounds(0, 0, w, h);
    return line;
  }
  // A field element on a container showing a field (or a fixed text).
  static TFieldFormat* Field(TFormatContainer* in, const std::string& field, std::int32_t left = 0,
                             std::int32_t width = 100, std::int32_t height = 20) {
    auto* f = new TFieldFormat(in->Owner());
    f->SetParent(in);
    f->SetBounds(left, 0, width, height);
    f->SetFieldName(field);
    return f;
  }
  static TCycleFormat* Cycle(TLineFormat* line, std::int32_t left, std::int32_t width, std::int32_t height = 20) {
    auto* c = new TCycleFormat(line->Owner());
    c->SetParent(line);
    c->SetBounds(left, 0, width, height);
    return c;
  }
  // Texts drawn on the canvas, in drawing order.
  static std::vector<std::string> Texts(const TRecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const TCanvasCall& c : canvas.Calls)
      if (c.What == TCanvasCall::TextOut) out.push_back(c.Caption);
    return out;
  }
  // Paints the whole view on a fresh recording canvas.
  static TRecordingCanvas PaintAll(TVisualComponent& view) {
    TRecordingCanvas canvas;
    view.PaintVisible(canvas, {TScreenRect::Bounds(view.Left(), view.Top(), view.Width(), view.Height())});
    return canvas;
  }

  // Paints body on a probe surface and answers the canvas.
  static TRecordingCanvas PaintOn(const std::function<void(TVisualComponent*)>& body) {
    TPaintProbe probe;
    probe.Body = body;
    return PaintAll(probe);
  }
  // The shared receipt format that view items without a view use.
  static TDfmFormat* Shared() { return SharedFormats().GetByKey(7); }
  // Binds item to its view item on the shared receipt format, its line table
  // built again as a load builds it.
  static TVwItem* Bind(TObject* item) {
    Shared()->Loaded();
    return GetVwItemForCheckItem(7, item, nullptr);
  }

  // A receipt format: session, dish with its sum, a modifier cycle, a void
  // and an empty line, in the stored text form.
  static std::string ReceiptFormatText() {
    TDfmFormat panel;
    panel.FormatKey = 7;
    TLineFormat* session = Line(&panel, 2, 300, 20);
    session->SetNumerate(false);
    Field(session, "", 0, 100)->SetText("Session");
    TLineFormat* dish = Line(&panel, 3, 300, 20);
    Field(dish, "Name", 0, 100);
    Field(dish, "PRListSum", 200, 60)->SetHorAlign(thRight);
    TLineFormat* modifiers = Line(&panel, 6, 300, 15);
    Field(Cycle(modifiers, 20, 100, 15), "Name", 0, 30, 15);
    Field(Line(&panel, 9, 300, 15), "Name", 20, 100, 15);
    Field(Line(&panel, 1, 300, 10), "SeatName", 0, 50, 10);
    return panel.SaveToString();
  }

  TModiItem* Modi(TDish* dish, int32_t sifr, int32_t count, int64_t sum = 0) {
    auto* m = new TModiItem;
    m->Sifr = sifr;
    m->SetSession(session);
    m->SrcModiCnt = count;
    m->PRListSum = TMoney(sum);
    dish->GetModifiers()->Add(m);
    return m;
  }
};

}  // namespace vq::test
