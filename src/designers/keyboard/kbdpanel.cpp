#include "designers/keyboard/kbdpanel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ui/textfit.h"

namespace vq {

namespace {


// The widths of the caption font, measured once (GUI thread).
const TEmWidth& CaptionEmWidths() {
  static const TEmWidth widths = FontEmWidths(kKeyCaptionFont);
  return widths;
}

TKbdRect Shrunk(const TKbdRect& r, int32_t dx, int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy};
}

}  // namespace

int32_t KbdCharCell(int32_t side) { return side < 12 ? 0 : std::max(side / 3, 7); }

int32_t KbdToPrinter(int32_t value, int32_t ppi) {
  // Rounds half to even, as the printing code always has.
  return int32_t(std::nearbyint(double(value) * double(ppi) / 254.0));
}

void TvqKbdItem::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  width = std::abs(width);
  height = std::abs(height);
  if (left == Left() && top == Top() && width == Width() && height == Height()) return;
  rect_ = TKbdRect::Bounds(left, top, width, height);
  Changed(true);
}

void TvqKbdItem::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  partsValid_ = false;
  Changed(false);
}

void TvqKbdItem::SetMode(TvqKbdItemMode value) {
  mode_ = value;
  Changed(false);
}

void TvqKbdItem::SetColor(TColor value) {
  color_ = value;
  Changed(false);
}

void TvqKbdItem::SetBorderColor(TColor value) {
  borderColor_ = value;
  Changed(false);
}

void TvqKbdItem::SetTextColor(TColor value) {
  textColor_ = value;
  Changed(false);
}

void TvqKbdItem::SetMainChar(char value) {
  mainChar_ = value;
  partsValid_ = false;
  Changed(false);
}

void TvqKbdItem::SetAltChar(char value) {
  altChar_ = value;
  partsValid_ = false;
  Changed(false);
}

void TvqKbdItem::SetImage(const QImage& image) {
  image_ = image.copy();
  Changed(false);
}

void TvqKbdItem::Reset() {
  caption_.clear();
  mode_ = kbdimCaption;
  color_ = clWhite;
  borderColor_ = 0;
  textColor_ = 0;
  mainChar_ = altChar_ = 0;
  image_ = QImage();
  partsValid_ = false;
  Changed(false);
}

void TvqKbdItem::Changed(bool layout) {
  if (layout) partsValid_ = false;
  if (panel_ != nullptr) panel_->ItemChanged(layout);
}

const TKbdKeyParts& TvqKbdItem::Parts() const {
  if (partsValid_) return parts_;
  const int32_t cw = panel_ ? panel_->CellWidth() : 0;
  const int32_t ch = panel_ ? panel_->CellHeight() : 0;
  const TKbdRect& k = rect_;
  TKbdKeyParts p;
  if (mainChar_ != 0 || altChar_ != 0) {
    p.Chars = Shrunk(k, 4, 4);
    p.Chars.Bottom -= 3;
    p.Chars.Top = p.Chars.Bottom - ch;
    p.CharHeight = ch;
  }
  p.Caption = Shrunk(k, 4, 4);
  const bool chars = !p.Chars.IsEmpty();
  if (chars) {
    // A narrow key has its characters below the caption, a wide one at its sides.
    if (k.Width() < 2 * k.Height()) {
      p.Caption.Bottom -= ch + 4;
    } else {
      p.Caption.Left += cw;
      p.Caption.Right -= cw;
    }
  }
  if (chars) {
    p.Image = Shrunk(k, cw / 4, ch / 4);
    p.Image.Bottom -= ch / 2;
  } else {
    p.Image = Shrunk(k, 5, 5);
  }
  if (!caption_.empty() && !p.Caption.IsEmpty()) {
    p.CaptionLines = {caption_};
    const int size = FindFittingFontSize(QRect(p.Caption.Left, p.Caption.Top, p.Caption.Width(), p.Caption.Height()),
                                         p.CaptionLines, kKeyCaptionFont, CaptionEmWidths());
    p.CaptionHeight = std::max(size, 0);
    if (p.CaptionHeight == 0) p.CaptionLines.clear();
  }
  parts_ = p;
  partsValid_ = true;
  return parts_;
}

TvqKbdPanel::TvqKbdPanel() = default;
TvqKbdPanel::~TvqKbdPanel() = default;

TvqKbdItem* TvqKbdPanel::ItemFor(int32_t keyObject) {
  if (TvqKbdItem* found = FindItem(keyObject)) return found;
  items_.push_back(std::make_unique<TvqKbdItem>(this, keyObject));
  return items_.back().get();
}

TvqKbdItem* TvqKbdPanel::FindItem(int32_t keyObject) const {
  for (const auto& item : items_)
    if (item->KeyObject() == keyObject) return item.get();
  return nullptr;
}

TvqKbdItem* TvqKbdPanel::ItemAt(int32_t x, int32_t y) const {
  for (const auto& item : items_)
    if (DisplayRect(*item).Contains(x, y)) return item.get();
  return nullptr;
}

TvqKbdItem* TvqKbdPanel::Item(int32_t index) const {
  return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int32_t TvqKbdPanel::IndexOf(const TvqKbdItem* item) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[size_t(i)].get() == item) return i;
  return -1;
}

void TvqKbdPanel::Clear() {
  BeginUpdate();
  items_.clear();
  EndUpdate();
}

void TvqKbdPanel::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) {
    Recount();
    ScrollTo(scrollX_, scrollY_);
    Invalidate();
  }
}

void TvqKbdPanel::ItemChanged(bool cells) {
  if (Updating()) return;
  if (cells) Recount();
  Invalidate();
}

void TvqKbdPanel::Recount() {
  int32_t w = 0, h = 0;
  for (const auto& item : items_) {
    const int32_t cw = KbdCharCell(item->Width()), ch = KbdCharCell(item->Height());
    if (cw > 0 && (w == 0 || cw < w)) w = cw;
    if (ch > 0 && (h == 0 || ch < h)) h = ch;
  }
  if (w != cellWidth_ || h != cellHeight_)
    for (const auto& item : items_) item->partsValid_ = false;
  cellWidth_ = w;
  cellHeight_ = h;
}

void TvqKbdPanel::Invalidate() {
  if (!Updating() && OnInvalidate) OnInvalidate();
}

void TvqKbdPanel::SelectItem(TvqKbdItem* item) {
  selected_ = item ? IndexOf(item) : -1;
  if (OnSelectItem) OnSelectItem(Selected());
  Invalidate();
  MakeVisible(Selected());
}

void TvqKbdPanel::SetSelectedQuietly(TvqKbdItem* item) {
  selected_ = item ? IndexOf(item) : -1;
  Invalidate();
}

TvqKbdItem* TvqKbdPanel::NearestItem(TArrow direction) const {
  const TvqKbdItem* from = Selected();
  if (from == nullptr) return Item(0);
  const int32_t ox = from->Left() + from->Width() / 2, oy = from->Top() + from->Height() / 2;
  TvqKbdItem* best = nullptr;
  int64_t bestDistance = 0;
  for (const auto& item : items_) {
    const TKbdRect& r = item->Rect();
    const int64_t dx = int64_t((r.Left + r.Right) / 2) - ox;
    const int64_t dy = oy - int64_t((r.Top + r.Bottom) / 2);  // upward is positive
    bool candidate = false;
    switch (direction) {
      case TArrow::Up:
        candidate = dy >= dx && dy > -dx;
        break;
      case TArrow::Down:
        candidate = dy <= dx && dy < -dx;
        break;
      case TArrow::Left:
        candidate = dy <= -dx && dy > dx;
        break;
      case TArrow::Right:
        candidate = dy >= -dx && dy < dx;
        break;
    }
    if (!candidate) continue;
    const int64_t distance = dx * dx + dy * dy;
    if (best == nullptr || (distance != 0 && distance < bestDistance)) {
      best = item.get();
      bestDistance = distance;
    }
  }
  return best;
}

void TvqKbdPanel::MoveSelection(TArrow direction) {
  if (TvqKbdItem* next = NearestItem(direction)) SelectItem(next);
}

bool TvqKbdPanel::CanStartDrag() const {
  TvqKbdItem* item = Selected();
  return item != nullptr && (!OnCanDrag || OnCanDrag(item));
}

void TvqKbdPanel::SetFactor(int32_t value) {
  value = std::max(value, 1);
  if (value == factor_) return;
  factor_ = value;
  ScrollTo(scrollX_, scrollY_);
  MakeVisible(Selected());
  Invalidate();
}

void TvqKbdPanel::SetColor(TColor value) {
  color_ = value;
  Invalidate();
}

void TvqKbdPanel::SetFocused(bool value) {
  if (value == focused_) return;
  focused_ = value;
  Invalidate();
}

void TvqKbdPanel::SetFrameWidth(int32_t value) {
  frameWidth_ = value;
  Invalidate();
}

void TvqKbdPanel::AssignCharColors(const TvqKbdColors& value) {
  colors_.MainCharColor = value.MainCharColor;
  colors_.AltCharColor = value.AltCharColor;
  colors_.MainCharBack = value.MainCharBack;
  colors_.AltCharBack = value.AltCharBack;
  Invalidate();
}

void TvqKbdPanel::SetSelBorder(TColor value) {
  colors_.SelBorder = value;
  Invalidate();
}

TKbdRect TvqKbdPanel::DisplayRect(const TvqKbdItem& item) const {
  const TKbdRect& r = item.Rect();
  return {r.Left / factor_, r.Top / factor_, r.Right / factor_, r.Bottom / factor_};
}

TScreenSize TvqKbdPanel::ContentSize() const {
  if (items_.empty()) return {3, 3};
  int32_t right = INT32_MIN, bottom = INT32_MIN, left = INT32_MAX, top = INT32_MAX;
  for (const auto& item : items_) {
    const TKbdRect r = DisplayRect(*item);
    right = std::max(right, r.Right);
    bottom = std::max(bottom, r.Bottom);
    left = std::min(left, r.Left);
    top = std::min(top, r.Top);
  }
  // The margin left of and above the keys is repeated right of and below them.
  return {right + left + 3, bottom + top + 3};
}

void TvqKbdPanel::SetClientSize(int32_t width, int32_t height, int32_t scrollBarWidth, int32_t scrollBarHeight) {
  clientWidth_ = width;
  clientHeight_ = height;
  scrollBarWidth_ = scrollBarWidth;
  scrollBarHeight_ = scrollBarHeight;
  ScrollTo(scrollX_, scrollY_);
}

void TvqKbdPanel::ScrollTo(int32_t x, int32_t y) {
  const TScreenSize content = ContentSize();
  const int32_t nx = std::clamp(x, 0, std::max(0, content.Width - clientWidth_));
  const int32_t ny = std::clamp(y, 0, std::max(0, content.Height - clientHeight_));
  if (nx == scrollX_ && ny == scrollY_) return;
  scrollX_ = nx;
  scrollY_ = ny;
  Invalidate();
}

void TvqKbdPanel::MakeVisible(const TvqKbdItem* item) {
  if (item == nullptr) return;
  const TKbdRect r = DisplayRect(*item);
  int32_t x = scrollX_, y = scrollY_;
  if (r.Left < x || r.Width() > clientWidth_ - scrollBarWidth_)
    x = r.Left;
  else if (r.Right > x + clientWidth_ - scrollBarWidth_ - 2)
    x += r.Right + scrollBarWidth_ - (x + clientWidth_) + 2;
  if (r.Top < y || r.Height() > clientHeight_ - scrollBarHeight_)
    y = r.Top;
  else if (r.Bottom > y + clientHeight_ - scrollBarHeight_ - 2)
    y += r.Bottom + scrollBarHeight_ - (y + clientHeight_) + 2;
  ScrollTo(x, y);
}

TKbdRect TvqKbdPanel::ClientRect(const TvqKbdItem& item) const {
  return DisplayRect(item).Offset(frameWidth_ - scrollX_, frameWidth_ - scrollY_);
}

}  // namespace vq
