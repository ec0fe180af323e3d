#include "print/pdview.h"

#include <cmath>
#include <cstdlib>

namespace vq {

namespace {

bool Near(int32_t a, int32_t b) { return std::abs(a - b) <= 1; }

uint32_t PerChannel(uint32_t rgb, uint32_t (*f)(uint32_t)) {
  return f(rgb >> 16 & 0xFF) << 16 | f(rgb >> 8 & 0xFF) << 8 | f(rgb & 0xFF);
}

}  // namespace

int PDHitZone(const TPDRect& pixels, int32_t x, int32_t y) {
  int column = 0;
  if (Near(x, pixels.Left))
    column = 1;
  else if (Near(x, pixels.Right))
    column = 3;
  else if (x > pixels.Left && x < pixels.Right)
    column = 2;
  if (column == 0) return 0;
  if (Near(y, pixels.Top)) return column;
  if (Near(y, pixels.Bottom)) return column + 6;
  if (y > pixels.Top && y < pixels.Bottom) return column + 3;
  return 0;
}

int PDHitZoneOf(const TPDObject* selected, const TPDObject* shown, const TPDRect& pixels, int32_t x, int32_t y,
                int32_t rowHeight) {
  if (!selected || selected == shown) return 0;
  const int zone = PDHitZone(pixels, x, y);
  const auto* band = dynamic_cast<const TPDBand*>(selected);
  if (zone != 5 || !band) return zone;
  const TPDBandType type = band->BandType();
  if (type != btMasterData && type != btDetailData && type != btNone) return zone;
  const int32_t top = band->GetAbsTop();
  if (Near(y, (top + band->Header()->Size()) * rowHeight)) return 10;
  if (Near(y, (top + band->GetHeight() - band->Footer()->Size()) * rowHeight)) return 11;
  return zone;
}

void PDDragZone(TPDObject& object, int zone, int32_t cx, int32_t cy) {
  const int32_t l = object.GetAbsLeft(), t = object.GetAbsTop();
  const int32_t r = l + object.GetWidth(), b = t + object.GetHeight();
  TPDRect rect{l, t, r, b};
  switch (zone) {
    case 1:
      rect = {cx, cy, r, b};
      break;
    case 2:
      rect = {l, cy, r, b};
      break;
    case 3:
      rect = {l, cy, cx, b};
      break;
    case 4:
      rect = {cx, t, r, b};
      break;
    case 5:
      rect = {cx, cy, cx + r - l, cy + b - t};
      break;
    case 6:
      rect = {l, t, cx, b};
      break;
    case 7:
      rect = {cx, t, r, cy};
      break;
    case 9:
      rect = {l, t, cx, cy};
      break;
    case 8:
      object.SetHeight(cy - t);
      return;
    case 10:
    case 11:
      if (auto* band = dynamic_cast<TPDBand*>(&object)) {
        if (zone == 10)
          band->Header()->SetSize(cy - t);
        else
          band->Footer()->SetSize(t + band->GetHeight() - cy);
      }
      return;
    default:
      return;
  }
  object.SetBoundsRect(rect);
}

uint32_t PDLighten(uint32_t rgb) {
  return PerChannel(rgb, [](uint32_t c) { return c > 234 ? 255U : c + 21; });
}

uint32_t PDDarken(uint32_t rgb) {
  return PerChannel(rgb, [](uint32_t c) { return c < 37 ? 0U : c - 37; });
}

uint32_t PDContrast(uint32_t rgb) {
  const double grey = 0.1 * (rgb >> 16 & 0xFF) + 0.6 * (rgb >> 8 & 0xFF) + 0.3 * (rgb & 0xFF);
  return std::lround(grey) < 150 ? 0x00FFFFFFU : 0U;
}

}  // namespace vq
