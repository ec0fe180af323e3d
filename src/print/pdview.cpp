#include "print/pdview.h"

#include "core/text/localize.h"
#include "rtl/stringlist.h"

#include <algorithm>
#include <array>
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

int PDFontPoints(int scale) { return static_cast<int>(std::lround(scale * 12 / 100.0)); }

namespace {

std::array<uint32_t, kPDPaletteSize>& Palette() {
  static std::array<uint32_t, kPDPaletteSize> palette{};
  return palette;
}

int& BandColorCounter() {
  static int counter = 2;
  return counter;
}

}  // namespace

uint32_t PDPaletteColor(int index) {
  return index >= 0 && index < kPDPaletteSize ? Palette()[static_cast<size_t>(index)] : 0;
}

void SetPDPaletteColor(int index, uint32_t rgb) {
  if (index >= 0 && index < kPDPaletteSize) Palette()[static_cast<size_t>(index)] = rgb & 0xFFFFFF;
}

void SetDefaultPDPalette() {
  Palette() = {0xFFFFFF, 0x000000, 0x7BB9B3, 0x9696D1, 0xEFE8AF, 0xBBD8F6, 0x8E8E8E,
               0xAFAF92, 0xD1B396, 0xFBFBDD, 0xD9D9D9, 0xF6D8BB, 0xB3B3B3, 0x708EAB};
}

uint32_t PDNextBandColor() {
  int& counter = BandColorCounter();
  counter = counter >= kPDPaletteSize - 1 ? 2 : counter + 1;
  return Palette()[static_cast<size_t>(counter)];
}

TPDCursor PDZoneCursor(int zone) {
  static constexpr TPDCursor kCursors[] = {TPDCursor::Default,  TPDCursor::SizeNWSE, TPDCursor::SizeNS,
                                           TPDCursor::SizeNESW, TPDCursor::SizeWE,   TPDCursor::HandPoint,
                                           TPDCursor::SizeWE,   TPDCursor::SizeNESW, TPDCursor::SizeNS,
                                           TPDCursor::SizeNWSE, TPDCursor::VSplit,   TPDCursor::VSplit};
  return zone >= 0 && zone < static_cast<int>(std::size(kCursors)) ? kCursors[zone] : TPDCursor::Default;
}

void TPDListModel::SetMetrics(int32_t cellWidth, int32_t rowHeight) {
  stale_ = true;
  cellWidth_ = cellWidth > 0 ? cellWidth : 1;
  rowHeight_ = rowHeight > 0 ? rowHeight : 1;
}

void TPDListModel::SetContainer(TPDContainer* container) {
  container_ = container;
  selected_ = container;
  stale_ = true;
}

void TPDListModel::SetSelectedObject(TPDObject* object) {
  if (object == selected_) return;
  selected_ = object;
  stale_ = true;
  if (OnObjectChange) OnObjectChange(object);
}

void TPDListModel::SetPointCreate(bool arm) {
  if (arm)
    mode_ = mmArmed;
  else if (mode_ == mmArmed)
    mode_ = mmIdle;  // the designer's edit mode: an unused arming ends
  stale_ = true;
}

TPDRect TPDListModel::SelectionPixels() const {
  if (!selected_) return {};
  const int32_t l = selected_->GetAbsLeft(), t = selected_->GetAbsTop();
  return {l * cellWidth_, t * rowHeight_, (l + selected_->GetWidth()) * cellWidth_,
          (t + selected_->GetHeight()) * rowHeight_};
}

int TPDListModel::ZoneAt(int32_t x, int32_t y) const {
  return PDHitZoneOf(selected_, container_, SelectionPixels(), x, y, rowHeight_);
}

TPDListModel::TCell TPDListModel::RoundedCell(int32_t x, int32_t y) const {
  return {static_cast<int32_t>(std::lround(static_cast<double>(x) / cellWidth_)),
          static_cast<int32_t>(std::lround(static_cast<double>(y) / rowHeight_))};
}

TPDObject* TPDListModel::ObjectAt(int32_t x, int32_t y) const {
  return container_ ? container_->FindObjectAt(x / cellWidth_, y / rowHeight_) : nullptr;
}

void TPDListModel::Grab(int32_t x, int32_t y) {
  if (readOnly_) return;
  if (zone_ == 5) {
    SetSelectedObject(ObjectAt(x, y));
    if (OnBeginDragSize) OnBeginDragSize(selected_);
    if (selected_) grab_ = {start_.X - selected_->GetAbsLeft(), start_.Y - selected_->GetAbsTop()};
    last_ = grab_;
    mode_ = mmMoving;
  } else {
    mode_ = mmSizing;
  }
}

void TPDListModel::LeftDown(int32_t x, int32_t y) {
  stale_ = true;
  if (!container_) return;
  start_ = RoundedCell(x, y);
  zone_ = ZoneAt(x, y);
  if (mode_ == mmArmed) {
    end_ = start_;
    mode_ = readOnly_ ? mmRubberBand : mmCreating;
  } else if (zone_ != 0) {
    Grab(x, y);
  } else {
    SetSelectedObject(ObjectAt(x, y));
    if (selected_ == container_) {
      mode_ = mmRubberBand;
      end_ = last_ = start_;
    } else if (selected_) {
      // The press that selects an object also takes hold of it: dragging
      // on moves or sizes it without a second press.
      zone_ = ZoneAt(x, y);
      if (zone_ != 0) Grab(x, y);
    }
  }
}

void TPDListModel::ArrowKey(int32_t dx, int32_t dy, bool size) {
  if (readOnly_ || mode_ != mmIdle || !selected_ || selected_ == container_) return;
  const TPDRect before = selected_->GetBoundsRect();
  const int32_t l = selected_->GetAbsLeft(), t = selected_->GetAbsTop();
  if (!size)
    PDDragZone(*selected_, 5, l + dx, t + dy);
  else if (dx != 0)
    PDDragZone(*selected_, 6, l + selected_->GetWidth() + dx, t);
  else
    PDDragZone(*selected_, 8, l, t + selected_->GetHeight() + dy);
  if (selected_->GetBoundsRect() == before) return;
  stale_ = true;
  if (OnDragSize) OnDragSize();
}

void TPDListModel::MouseMove(int32_t x, int32_t y) {
  const TCell cell = RoundedCell(x, y);
  if (mode_ != mmIdle && mode_ != mmArmed) stale_ = true;
  switch (mode_) {
    case mmRubberBand:
    case mmCreating:
      end_ = cell;
      break;
    case mmMoving: {
      if (!selected_) break;
      const TCell relative{cell.X - selected_->GetAbsLeft(), cell.Y - selected_->GetAbsTop()};
      const bool changed = !(relative == last_);
      PDDragZone(*selected_, 5, cell.X - grab_.X, cell.Y - grab_.Y);
      if (changed && OnDragSize) OnDragSize();
      last_ = cell;
      break;
    }
    case mmSizing:
      if (selected_) PDDragZone(*selected_, zone_, cell.X, cell.Y);
      if (!(cell == last_) && OnDragSize) OnDragSize();
      last_ = cell;
      break;
    case mmIdle:
    case mmArmed: {
      cursor_ = UserCursor != 0 ? TPDCursor::User : PDZoneCursor(ZoneAt(x, y));
      const TPDObject* under = ObjectAt(x, y);
      hint_ = under ? PDObjectHint(*under) : std::string();
      if (OnMouseMove) OnMouseMove(cell.X, cell.Y);
      break;
    }
  }
}

void TPDListModel::LeftUp(int32_t x, int32_t y) {
  stale_ = true;
  end_ = RoundedCell(x, y);
  if (mode_ == mmCreating || mode_ == mmArmed) {
    bool accept = true;
    if (OnPlaceControl) {
      OnPlaceControl(CellRect(start_, end_), accept);
      if (!accept) {
        mode_ = mmArmed;
        return;
      }
    } else {
      SetSelectedObject(nullptr);
    }
  } else if (OnGetSelection) {
    OnGetSelection(CellRect(start_, end_));
  }
  mode_ = mmIdle;
  zone_ = 0;
}

void TPDListModel::RightDown(int32_t x, int32_t y) {
  stale_ = true;
  if (!container_) return;
  start_ = RoundedCell(x, y);
  zone_ = ZoneAt(x, y);
  SetSelectedObject(ObjectAt(x, y));
}

void TPDListModel::Escape() {
  if (selected_ && selected_ != container_) SetSelectedObject(selected_->Parent());
}

void TPDListModel::Delete() {
  stale_ = true;
  if (selected_ && selected_ != container_ && OnDeleteObj) OnDeleteObj(selected_);
}

void TPDListModel::DoubleClick(int32_t x, int32_t y) {
  stale_ = true;
  const int zone = ZoneAt(x, y);
  if (zone != 4 && zone != 6) return;
  bool leftEdge = false;
  auto* memo = dynamic_cast<TPDMemo*>(ObjectAt(x - 1, y));
  if (!memo || !Near(x, (memo->GetAbsLeft() + memo->GetWidth()) * cellWidth_)) {
    memo = dynamic_cast<TPDMemo*>(ObjectAt(x + 1, y));
    leftEdge = true;
    if (!memo || !Near(x, memo->GetAbsLeft() * cellWidth_)) return;
  }
  int32_t longest = 0;
  for (int i = 0; i < memo->Content()->Count(); ++i)
    longest = std::max(longest, static_cast<int32_t>(memo->Content()->Get(i).size()));
  if (longest <= 0) return;
  if (leftEdge) memo->SetLeft(memo->GetLeft() - (longest - memo->GetWidth()));
  memo->SetWidth(longest);
}

std::string PDObjectHint(const TPDObject& object) {
  const char* kind = dynamic_cast<const TPDMemo*>(&object)       ? "Memo"
                     : dynamic_cast<const TPDBand*>(&object)     ? "Band"
                     : dynamic_cast<const TPDDocument*>(&object) ? "Page"
                     : dynamic_cast<const TPDReport*>(&object)   ? "Report"
                                                                 : nullptr;
  return object.Name() + " : " + (kind ? Translate(kind) : object.ClassName());
}

std::string PDShownLine(const std::string& line, int32_t width, TAlignment alignment) {
  std::string text = line.substr(0, static_cast<size_t>(std::max(width, 0)));
  const int32_t free = width - static_cast<int32_t>(text.size());
  if (free > 0 && alignment == taRightJustify) text.insert(0, static_cast<size_t>(free), ' ');
  if (free > 0 && alignment == taCenter) text.insert(0, static_cast<size_t>(free / 2), ' ');
  return text;
}

TPDRect TPDListModel::Pixels(const TPDObject& object) const {
  const int32_t l = object.GetAbsLeft(), t = object.GetAbsTop();
  return {l * cellWidth_, t * rowHeight_, (l + object.GetWidth()) * cellWidth_, (t + object.GetHeight()) * rowHeight_};
}

void TPDListModel::PaintGrid(TPDCanvas& canvas, const TPDObject& area, uint32_t rgb) const {
  const int32_t l = area.GetAbsLeft(), t = area.GetAbsTop();
  for (int32_t row = 0; row <= area.GetHeight(); ++row)
    for (int32_t col = 0; col <= area.GetWidth(); ++col)
      canvas.Dot((l + col) * cellWidth_, (t + row) * rowHeight_, rgb);
}

void TPDListModel::PaintBand(TPDCanvas& canvas, TPDBand& band) const {
  const uint32_t colour = band.Color;
  const TPDRect area = Pixels(band);
  canvas.FillRect(area, colour);
  canvas.Text(area.Left + 1, area.Top + 1, band.GetCaption(), band.Body()->Colored ? 0xFF0000U : PDContrast(colour));
  PaintGrid(canvas, band, PDContrast(colour));
  const bool selected = selected_ == &band;
  const bool bodyFrame =
      band.BandType() == btMasterData || band.BandType() == btDetailData || band.BandType() == btNone;
  const TPDRect body{area.Left, (band.GetAbsTop() + band.Header()->Size()) * rowHeight_ - 2, area.Right,
                     (band.GetAbsTop() + band.GetHeight() - band.Footer()->Size()) * rowHeight_};
  const auto frames = [&](uint32_t rgb) {
    canvas.FrameRect(area, rgb, 2);
    if (bodyFrame) canvas.FrameRect(body, rgb, 2);
  };
  if (!selected) frames(PDDarken(colour));
  for (int i = 0; i < band.GetObjectCount(); ++i) {
    TPDObject* child = band.GetObject(i);
    if (auto* inner = dynamic_cast<TPDBand*>(child))
      PaintBand(canvas, *inner);
    else if (auto* memo = dynamic_cast<TPDMemo*>(child))
      PaintMemo(canvas, *memo, colour);
  }
  if (selected) frames(0);
}

void TPDListModel::PaintMemo(TPDCanvas& canvas, TPDMemo& memo, uint32_t bandColor) const {
  TPDRect r = Pixels(memo);
  r.Left += 1;
  r.Top += 1;
  canvas.Rectangle(r, selected_ == &memo ? 0U : PDDarken(bandColor), PDLighten(bandColor));
  std::vector<std::string> lines;
  TStringList* content = memo.Content();
  for (int i = 0; i < std::min(content->Count(), memo.GetHeight()); ++i)
    lines.push_back(PDShownLine(content->Get(i), memo.GetWidth(), memo.Alignment));
  if (!lines.empty())
    canvas.MemoLines(Pixels(memo), lines, PDContrast(bandColor), bandColor, memo.GetCharset(), rowHeight_);
}

void TPDListModel::Paint(TPDCanvas& canvas, int32_t width, int32_t height) {
  stale_ = false;
  if (designTime_) {
    canvas.ButtonFace({0, 0, width, height});
    return;
  }
  canvas.FillRect({0, 0, width, height}, PDPaletteColor(0));
  if (!container_) return;
  PaintGrid(canvas, *container_, PDPaletteColor(1));
  for (int i = 0; i < container_->GetObjectCount(); ++i) {
    TPDObject* child = container_->GetObject(i);
    if (auto* band = dynamic_cast<TPDBand*>(child))
      PaintBand(canvas, *band);
    else if (auto* memo = dynamic_cast<TPDMemo*>(child))
      PaintMemo(canvas, *memo, PDPaletteColor(0));
  }
  if (mode_ == mmRubberBand || mode_ == mmCreating)
    canvas.FocusRect({std::min(start_.X, end_.X) * cellWidth_, std::min(start_.Y, end_.Y) * rowHeight_,
                      std::max(start_.X, end_.X) * cellWidth_, std::max(start_.Y, end_.Y) * rowHeight_});
}

}  // namespace vq
