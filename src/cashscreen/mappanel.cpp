#include "cashscreen/mappanel.h"

#include "cashscreen/mapitemclass.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr std::int32_t kBtnFace = static_cast<std::int32_t>(0x8000000F);
constexpr std::int32_t kBtnShadow = static_cast<std::int32_t>(0x80000010);
constexpr std::int32_t kBtnHighlight = static_cast<std::int32_t>(0x80000014);
constexpr std::int32_t kNoColour = static_cast<std::int32_t>(clNone);
constexpr int kZoneBlendLevel = 150;

QColor ZoneQColor(TColor rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }

IPtr<TReusableBitmap> PictureOf(const QImage& image) {
  IPtr<TReusableBitmap> picture(new TReusableBitmap);
  picture->GetBitmap()->SetImage(image);
  return picture;
}

TScreenRect Union(const TScreenRect& a, const TScreenRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TScreenRect Grown(const TScreenRect& r, std::int32_t dx, std::int32_t dy) {
  return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

}  // namespace

std::int32_t StartDragDistance() { return QApplication::startDragDistance(); }

TClass MapItemClass() { return TMapItem::StaticClass(); }

bool IsMapItemFontType(std::int64_t ordinal) {
  return ordinal >= 0 && ordinal <= static_cast<std::int64_t>(ftFixedAuto) &&
         !IsAutoFontType(static_cast<TFontType>(ordinal));
}

// --- TMapItem

TMapItem::TMapItem(TCollection* collection) : TCollectionItem(collection), image_(std::make_unique<TBMP>()) {}

TMapItem::~TMapItem() {
  if (TMapPanel* panel = Panel()) panel->ItemRemoved(this);
}

TMapPanel* TMapItem::Panel() const {
  auto* items = ObjectAs<TMapItems>(Collection());
  return items ? items->Panel() : nullptr;
}

void TMapItem::SetPosition(std::int32_t x, std::int32_t y) {
  if (x == x_ && y == y_) return;
  TMapPanel* panel = Panel();
  {
    TMapItem* before = panel ? panel->MovingItem() : nullptr;
    if (panel) panel->SetMovingItem(this);
    ScopeExit restore([&] {
      if (panel) panel->SetMovingItem(before);
    });
    if (panel) panel->InvalidateItemRect(bounds_);
    x_ = x;
    y_ = y;
    if (panel) panel->ScrollSelectionIntoView();
    if (panel && panel->OnItemMoved) panel->OnItemMoved(panel, this);
  }
  Changed("Position");
}

void TMapItem::SetImageIndex(std::int32_t value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Changed("ImageIndex");
}

void TMapItem::SetText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  Changed("Text");
  KeepInside();
}

void TMapItem::SetTextAlign(TMapItemTextAlign value) {
  if (value == textAlign_) return;
  textAlign_ = value;
  Changed("TextAlign");
}

void TMapItem::SetFontColor(screen::TColor value) {
  if (value.Value() == fontColor_) return;
  fontColor_ = value.Value();
  Changed("FontColor");
}

void TMapItem::SetFontType(TFontType value) {
  if (value == ftPropAuto || value == ftFixedAuto || value == fontType_) return;
  fontType_ = value;
  Changed("FontType");
}

void TMapItem::SetTouchRange(std::int32_t value) {
  value = std::clamp(value, 10, 150);
  if (value == touchRange_) return;
  touchRange_ = value;
  Changed("TouchRange");
}

void TMapItem::SetTouchZoneColor(screen::TColor value) {
  if (value.Value() == touchZoneColor_) return;
  touchZoneColor_ = value.Value();
  Changed("TouchColor");
}

bool TMapItem::Synchronized() const {
  TMapPanel* panel = Panel();
  return panel && panel->OnSynchronize && synchronized_;
}

void TMapItem::SetSynchronized(bool value) {
  if (value == Synchronized()) return;
  if (!value) {
    synchronized_ = false;
    return;
  }
  TMapPanel* panel = Panel();
  if (!panel) {
    synchronized_ = true;
    return;
  }
  panel->BeginUpdate();
  ScopeExit end([&] { panel->EndUpdate(); });
  if (panel->OnSynchronize) panel->OnSynchronize(panel, this);
  Changed("");
  // What the handler set may have cleared the flag.
  synchronized_ = true;
}

void TMapItem::SetImage(TBMP* value) {
  if (value)
    image_->Assign(value);
  else
    image_ = std::make_unique<TBMP>();
  Changed("Image");
}

bool TMapItem::IsSynchronizing(const std::string& propName) const {
  TMapPanel* panel = Panel();
  if (propName.empty() || !panel || !panel->OnIsSynchronizing) return false;
  bool synchronizing = true;
  panel->OnIsSynchronizing(panel, const_cast<TMapItem*>(this), propName, synchronizing);
  return synchronizing;
}

void TMapItem::Changed(const std::string& propName) {
  dirty_ = true;
  if (synchronized_ && IsSynchronizing(propName)) synchronized_ = false;
  TMapPanel* panel = Panel();
  if (!panel || panel->MapUpdateCount() == 0) RecalcLayout();
}

void TMapItem::Recalc() {
  dirty_ = true;
  RecalcLayout();
}

TColor TMapItem::ZoneKeyColor() const { return ResolveColor(touchZoneColor_) == clWhite ? TColor(0xFFFFFE) : clWhite; }

void TMapItem::BuildZonePictures() {
  zoneBitmap_ = QImage();
  zoneBlended_ = nullptr;
  zonePlain_ = nullptr;
  zoneOutline_ = nullptr;
  if (!Panel() || touchZoneColor_ == kNoColour) return;
  const int side = touchRect_.Width();
  const QColor zone = ZoneQColor(ResolveColor(touchZoneColor_));
  zoneBitmap_ = QImage(side, side, QImage::Format_RGB32);
  zoneBitmap_.fill(ZoneQColor(ZoneKeyColor()));
  {
    QPainter p(&zoneBitmap_);
    p.setPen(zone);
    p.setBrush(zone);
    p.drawEllipse(0, 0, side - 1, side - 1);
  }
  // The keyed blend: key pixels stay out, the rest lies over at 150 of 255.
  const QRgb key = ZoneQColor(ZoneKeyColor()).rgb();
  QImage blended(side, side, QImage::Format_ARGB32);
  QImage plain(side, side, QImage::Format_ARGB32);
  for (int y = 0; y < side; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(zoneBitmap_.constScanLine(y));
    auto* b = reinterpret_cast<QRgb*>(blended.scanLine(y));
    auto* o = reinterpret_cast<QRgb*>(plain.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const bool keyed = (src[x] & 0xFFFFFF) == (key & 0xFFFFFF);
      b[x] = keyed ? 0 : qRgba(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), kZoneBlendLevel);
      o[x] = keyed ? 0 : (src[x] | 0xFF000000);
    }
  }
  QImage outline(side, side, QImage::Format_ARGB32);
  outline.fill(Qt::transparent);
  {
    QPainter p(&outline);
    p.setPen(zone);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(0, 0, side - 1, side - 1);
  }
  zoneBlended_ = PictureOf(blended);
  zonePlain_ = PictureOf(plain);
  zoneOutline_ = PictureOf(outline);
}

void TMapItem::RecalcLayout() {
  if (!dirty_) return;
  TMapPanel* panel = Panel();
  if (panel) {
    TMapItem* before = panel->MovingItem();
    panel->SetMovingItem(this);
    panel->InvalidateItemRect(bounds_);
    panel->SetMovingItem(before);
    image_ = std::make_unique<TBMP>();
    if (panel->OnGetImage) panel->OnGetImage(panel, imageIndex_, image_.get());
    image_->SetTransparent(true);
  }
  // The image is centred on the point.
  imageRect_ = {x_, y_, x_, y_};
  shownImage_ = nullptr;
  if (!image_->Empty()) {
    const int w = image_->Image().width(), h = image_->Image().height();
    imageRect_ = {x_ - w / 2, y_ - h / 2, x_ + w / 2 + w % 2, y_ + h / 2 + h % 2};
    // The bottom-left pixel is the key colour; it is left out once here, not per paint.
    QImage shown = image_->Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = shown.pixel(0, shown.height() - 1);
    for (int y = 0; y < shown.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
      for (int x = 0; x < shown.width(); ++x)
        if (line[x] == key) line[x] = 0;
    }
    shownImage_ = PictureOf(shown);
  }
  touchRect_ = {x_ - touchRange_, y_ - touchRange_, x_ + touchRange_, y_ + touchRange_};
  BuildZonePictures();

  displayText_ = text_;
  if (panel && panel->OnGetItemText) panel->OnGetItemText(panel, ident_, displayText_);
  textRect_ = {x_, y_, x_, y_};
  if (!displayText_.empty() && panel) {
    // Captions are bold at every type, the fixed ones included: measured as drawn.
    TGFont font;
    font.SetFontType(fontType_);
    font.SetBoldStyle(true);
    const TScreenSize size = panel->Canvas().TextExtent(font, displayText_);
    const int cx = size.Width, cy = size.Height;
    textRect_ = Grown(textRect_, cx / 2 + cx % 2, cy / 2 + cy % 2);
    switch (textAlign_) {
      case mtaLeft:
        textRect_ = textRect_.Offset(-(touchRange_ + cx / 2), 0);
        break;
      case mtaRight:
        textRect_ = textRect_.Offset(touchRange_ + cx / 2, 0);
        break;
      case mtaTop:
        textRect_ = textRect_.Offset(0, -(touchRange_ + cy / 2));
        break;
      case mtaBottom:
        textRect_ = textRect_.Offset(0, touchRange_ + cy / 2);
        break;
      default:
        break;
    }
  }
  bounds_ = Grown(Union(Union(imageRect_, textRect_), touchRect_), 3, 3);
  // Pulling inside moves the point and runs this again; the flag stops a second pass here.
  dirty_ = false;
  KeepInside();
  if (panel) panel->InvalidateItemRect(bounds_);
}

void TMapItem::KeepInside() {
  TMapPanel* panel = Panel();
  if (!panel || panel->MapUpdateCount() != 0) return;
  const TScreenRect u = Union(imageRect_, textRect_).Offset(-x_, -y_);
  const std::int32_t w = panel->Width(), h = panel->Height(), b = panel->BorderWidth();
  std::int32_t x = std::min(x_, w - u.Right - b);
  std::int32_t y = std::min(y_, h - u.Bottom - b);
  x = std::max(x, b - u.Left);
  y = std::max(y, b - u.Top);
  SetPosition(std::min(x, w), std::min(y, h));
}

void TMapItem::Draw(std::int32_t dx, std::int32_t dy, bool frame, bool zone, bool blend, TMapItemState state) {
  TMapPanel* panel = Panel();
  if (!panel) return;
  const TScreenRect touch = touchRect_.Offset(dx, dy);
  if (zone) {
    tNewReusableBitmap* z = blend ? zoneBlended_.Get() : zonePlain_.Get();
    if (z) panel->DrawPicture(touch.Left, touch.Top, *z, false);
  }
  if (shownImage_) {
    const TScreenRect r = imageRect_.Offset(dx, dy);
    const int w = image_->Image().width(), h = image_->Image().height();
    panel->DrawPicture((r.Left + r.Right - w) / 2, (r.Top + r.Bottom - h) / 2, *shownImage_, false);
  }
  const TScreenRect b = bounds_.Offset(dx, dy);
  if (frame) {
    if (state == TMapItemState::Selected) {
      // A bump edge: raised outside, sunken inside.
      panel->Draw3DFrame(b.Left, b.Top, b.Width(), b.Height(), kBtnHighlight, kBtnShadow);
      panel->Draw3DFrame(b.Left + 1, b.Top + 1, b.Width() - 2, b.Height() - 2, kBtnShadow, kBtnHighlight);
    } else {
      panel->Draw3DFrame(b.Left, b.Top, b.Width(), b.Height(), kBtnFace, kBtnFace);
    }
  }
  if (!textRect_.IsEmpty()) {
    const TScreenRect t = textRect_.Offset(dx, dy);
    TGFont font;
    font.SetFontType(fontType_);
    font.SetBoldStyle(true);
    // A table without a text colour of its own gives clNone: captions are then black.
    font.SetColor(screen::TColor(fontColor_ == kNoColour ? 0 : fontColor_));
    panel->DrawTextAligned(font, t.Left, t.Top, t.Width(), t.Height(), 0, 0, displayText_);
  }
  if (zone && zoneOutline_) panel->DrawPicture(touch.Left, touch.Top, *zoneOutline_, false);
  if (panel->Selected() == this && panel->Host() && panel->Host()->ActiveControl() == panel)
    panel->Draw3DFrame(b.Left + 3, b.Top + 3, b.Width() - 6, b.Height() - 6, 0x000000, 0x000000);
}

void TMapItem::Assign(TPersistent* source) {
  auto* other = ObjectAs<TMapItem>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  ident_ = other->ident_;
  SetPosition(other->x_, other->y_);
  SetImageIndex(other->imageIndex_);
  SetText(other->text_);
  SetTextAlign(other->textAlign_);
  SetFontColor(other->FontColor());
  SetFontType(other->fontType_);
  SetTouchRange(other->touchRange_);
  SetTouchZoneColor(other->TouchZoneColor());
  SetImage(other->image_.get());
}

bool TMapItem::TextStored() const {
  TMapPanel* panel = Panel();
  return !panel || !panel->OnGetItemText;
}

bool TMapItem::ImageStored() const {
  TMapPanel* panel = Panel();
  return !panel || !panel->OnGetImage;
}

// --- TMapItems

TMapItems::TMapItems(TMapPanel* panel) : TCollection(TMapItem::StaticClass()), panel_(panel) {}

TPersistent* TMapItems::GetOwner() const { return panel_; }

// --- TMapPanel

TMapPanel::TMapPanel(TComponent* owner) : TSavingPanel(owner), items_(std::make_unique<TMapItems>(this)) {
  TBasePanel::SetColor(static_cast<std::int32_t>(clWhite));
  SetTabStop(true);
}

TMapPanel::~TMapPanel() {
  destroying_ = true;
  ClearItems();
  items_.reset();
}

TMapItem* TMapPanel::AddItem(std::int32_t ident) {
  auto* item = static_cast<TMapItem*>(items_->Add());
  item->SetIdent(ident);
  item->SetIndex(0);
  return item;
}

TMapItem* TMapPanel::GetItem(int index) const {
  return index >= 0 && index < items_->Count() ? items_->Items(index) : nullptr;
}

void TMapPanel::ClearItems() {
  BeginUpdate();
  ScopeExit end([&] { EndUpdate(); });
  for (int i = items_->Count() - 1; i >= 0; --i) items_->Delete(i);
}

void TMapPanel::BeginUpdate() {
  TBasePanel::BeginUpdate();
  ++mapUpdateCount_;
}

void TMapPanel::EndUpdate() {
  if (mapUpdateCount_ > 0) --mapUpdateCount_;
  if (mapUpdateCount_ == 0 && !destroying_) {
    RecalcDirtyItems();
    Repaint();
  }
  TBasePanel::EndUpdate();
}

void TMapPanel::RecalcDirtyItems() {
  for (int i = 0; i < items_->Count(); ++i)
    if (TMapItem* item = items_->Items(i); item->Dirty()) {
      item->Changed("");
      item->KeepInside();
    }
}

void TMapPanel::InvalidateLayout(bool allItems) {
  if (allItems)
    for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->Changed("");
  if (mapUpdateCount_ == 0) {
    RecalcDirtyItems();
    Repaint();
  }
}

void TMapPanel::SetShowFrames(bool value) {
  if (value == showFrames_) return;
  showFrames_ = value;
  InvalidateLayout(false);
}

void TMapPanel::SetShowTouch(bool value) {
  if (value == showTouch_) return;
  showTouch_ = value;
  InvalidateLayout(false);
}

void TMapPanel::SetColor(std::int32_t value) {
  TSavingPanel::SetColor(value);
  InvalidateLayout(false);
}

void TMapPanel::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  const bool resized = width != Width() || height != Height();
  TSavingPanel::SetBounds(left, top, width, height);
  if (resized && items_) InvalidateLayout(true);
}

void TMapPanel::SetOnGetImage(TMapGetImageEvent value) {
  const bool other = value.Method().Code != OnGetImage.Method().Code;
  OnGetImage = value;
  if (other) InvalidateLayout(true);
}

void TMapPanel::SetOnGetItemText(TMapGetItemTextEvent value) {
  const bool other = value.Method().Code != OnGetItemText.Method().Code;
  OnGetItemText = value;
  if (other) InvalidateLayout(true);
}

void TMapPanel::InvalidateItemRect(const TScreenRect& r) {
  if (!r.IsEmpty()) InvalidateArea(r.Left, r.Top, r.Width(), r.Height());
}

void TMapPanel::InvalidateItem(TMapItem* item) {
  if (item) InvalidateItemRect(item->Bounds());
}

bool TMapPanel::SelectItem(TMapItem* item) {
  if (item == selected_) return false;
  InvalidateItem(selected_);
  selected_ = item;
  InvalidateItem(selected_);
  ScrollSelectionIntoView();
  if (OnSelectItem) OnSelectItem(this, item);
  return true;
}

void TMapPanel::ScrollSelectionIntoView() {
  if (auto* scroller = ObjectAs<TMapPanelScroller>(Parent())) scroller->AutoScrollInView(this);
}

void TMapPanel::ItemRemoved(TMapItem* item) {
  if (clickCandidate_ == item) clickCandidate_ = nullptr;
  if (dragCandidate_ == item) dragCandidate_ = nullptr;
  if (hover_ == item) hover_ = nullptr;
  if (moving_ == item) moving_ = nullptr;
  if (selected_ == item) {
    selected_ = nullptr;
    if (OnSelectItem) OnSelectItem(this, nullptr);
  }
  if (dragged_ == item) dragged_ = nullptr;
  InvalidateItemRect(item->Bounds());
}

TMapItem* TMapPanel::ItemAtPoint(std::int32_t x, std::int32_t y) const {
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Items(i)->Bounds().Contains(x, y)) return items_->Items(i);
  return nullptr;
}

bool TMapPanel::InTouchRange(const TMapItem* item, std::int32_t x, std::int32_t y) {
  const std::int64_t dx = item->Left() - x, dy = item->Top() - y, r = item->TouchRange();
  return dx * dx + dy * dy <= r * r;
}

TMapItem* TMapPanel::TouchedItemAt(std::int32_t x, std::int32_t y) const {
  TMapItem* best = nullptr;
  std::int64_t bestDistance = 0;
  // Index order: a later item wins only when strictly better, so ties keep the lower index.
  for (int i = 0; i < items_->Count(); ++i) {
    TMapItem* item = items_->Items(i);
    if (!InTouchRange(item, x, y)) continue;
    const std::int64_t dx = item->Left() - x, dy = item->Top() - y, distance = dx * dx + dy * dy;
    if (!best || distance < bestDistance || (distance == bestDistance && item->TouchRange() > best->TouchRange())) {
      best = item;
      bestDistance = distance;
    }
  }
  return best;
}

TMapItem* TMapPanel::NearestItemInDirection(int key, std::int32_t px, std::int32_t py) const {
  TMapItem* found = nullptr;
  std::int64_t foundDistance = 0;
  for (int i = 0; i < items_->Count(); ++i) {
    TMapItem* item = items_->Items(i);
    const TScreenRect& b = item->Bounds();
    const std::int64_t dx = (b.Left + b.Right) / 2 - px, dy = py - (b.Top + b.Bottom) / 2;
    bool fits = false;
    switch (key) {
      case kVKUp:
        fits = dy >= dx && dy > -dx;
        break;
      case kVKDown:
        fits = dx >= dy && dy < -dx;
        break;
      case kVKLeft:
        fits = -dx >= dy && dx < dy;
        break;
      case kVKRight:
        fits = dy >= -dx && dy < dx;
        break;
      default:
        break;
    }
    if (!fits) continue;
    const std::int64_t distance = dx * dx + dy * dy;
    if (!found || (distance != 0 && distance < foundDistance)) {
      found = item;
      foundDistance = distance;
    }
  }
  return found;
}

bool TMapPanel::HandleKey(std::int32_t& key, bool altHeld) {
  if (TSavingPanel::HandleKey(key, altHeld)) return true;
  if (key == kVKEscape) {
    if (dragged_) {
      CancelDrag();
      key = 0;
      return true;
    }
    if (!SelectItem(nullptr)) return false;
    key = 0;
    return true;
  }
  if (key < kVKLeft || key > kVKDown) return false;
  const bool modifier = (keyShift_ & (kKeyDataShift | kKeyDataCtrl)) != 0 || altHeld;
  if (modifier && selected_) {
    switch (key) {
      case kVKLeft:
        selected_->SetLeft(selected_->Left() - 1);
        break;
      case kVKRight:
        selected_->SetLeft(selected_->Left() + 1);
        break;
      case kVKUp:
        selected_->SetTop(selected_->Top() - 1);
        break;
      default:
        selected_->SetTop(selected_->Top() + 1);
        break;
    }
  } else if (!modifier) {
    const std::int32_t px = selected_ ? selected_->Left() : Width() / 2;
    const std::int32_t py = selected_ ? selected_->Top() : Height() / 2;
    if (TMapItem* next = NearestItemInDirection(key, px, py)) SelectItem(next);
  }
  key = 0;
  return true;
}

void TMapPanel::WndProc(TScreenMessage& message) {
  if (message.Msg == CN_KEYDOWN) keyShift_ = static_cast<std::uint32_t>(message.LParam);
  if (message.Msg == BCM_FOCUSCHANGED) InvalidateItem(selected_);
  TSavingPanel::WndProc(message);
}

void TMapPanel::DoMouseDown(std::int32_t x, std::int32_t y) {
  pressX_ = x;
  pressY_ = y;
  TSavingPanel::DoMouseDown(x, y);
  if (TScreenHost* host = Host()) host->SetActiveControl(this);
  TMapItem* hit = ItemAtPoint(x, y);
  SelectItem(hit);
  clickCandidate_ = OnClickItem ? TouchedItemAt(x, y) : nullptr;
  dragCandidate_ = dragMode_ == dmAutomatic && !Designing() ? hit : nullptr;
}

void TMapPanel::DoMouseMove(std::int32_t x, std::int32_t y) {
  if (dragged_) {
    DragMoveTo(x, y);
    return;
  }
  if (dragCandidate_ && (std::abs(x - pressX_) > StartDragDistance() || std::abs(y - pressY_) > StartDragDistance())) {
    StartItemDrag(dragCandidate_, pressX_, pressY_);
    DragMoveTo(x, y);
    return;
  }
  TMapItem* hit = ItemAtPoint(x, y);
  if (hit == hover_) return;
  InvalidateItem(hover_);
  hover_ = hit;
  InvalidateItem(hover_);
}

void TMapPanel::DoMouseUp(std::int32_t x, std::int32_t y) {
  dragCandidate_ = nullptr;
  if (dragged_) {
    DropDraggedItem(x, y);
    return;
  }
  TMapItem* candidate = std::exchange(clickCandidate_, nullptr);
  if (candidate && InTouchRange(candidate, x, y) && OnClickItem) OnClickItem(this, candidate);
}

void TMapPanel::DoMouseLeave(std::int32_t, std::int32_t) {
  if (dragged_) return;
  InvalidateItem(hover_);
  hover_ = nullptr;
}

void TMapPanel::StartItemDrag(TMapItem* item, std::int32_t pressX, std::int32_t pressY) {
  if (!item) return;
  dragged_ = item;
  hover_ = item;
  pressX_ = dragX_ = pressX;
  pressY_ = dragY_ = pressY;
  clickCandidate_ = nullptr;
  InvalidateItem(item);
}

void TMapPanel::DragMoveTo(std::int32_t x, std::int32_t y) {
  if (!dragged_) return;
  InvalidateItemRect(dragged_->Bounds().Offset(dragX_ - pressX_, dragY_ - pressY_));
  dragX_ = x;
  dragY_ = y;
  InvalidateItemRect(dragged_->Bounds().Offset(dragX_ - pressX_, dragY_ - pressY_));
}

void TMapPanel::DropDraggedItem(std::int32_t x, std::int32_t y) {
  TMapItem* item = dragged_;
  if (!item) return;
  const TScreenRect b = item->Bounds();
  const std::int32_t nx = b.Left + x - pressX_ + b.Width() / 2;
  const std::int32_t ny = b.Top + y - pressY_ + b.Height() / 2;
  CancelDrag();
  item->SetIndex(0);
  item->SetPosition(nx, ny);
}

void TMapPanel::CancelDrag() {
  TMapItem* item = std::exchange(dragged_, nullptr);
  if (!item) return;
  InvalidateItemRect(item->Bounds().Offset(dragX_ - pressX_, dragY_ - pressY_));
  InvalidateItem(item);
}

void TMapPanel::PaintContent() {
  TSavingPanel::PaintContent();
  ClipToClientRect();
  for (int i = items_->Count() - 1; i >= 0; --i) {
    TMapItem* item = items_->Items(i);
    if (item == moving_ || item == dragged_) continue;
    if (item == selected_)
      item->Draw(0, 0, true, true, true, TMapItemState::Selected);
    else if (item == hover_)
      item->Draw(0, 0, true, showTouch_, true, TMapItemState::Hover);
    else
      item->Draw(0, 0, showFrames_, showTouch_, true, TMapItemState::Normal);
  }
  // The drag image: the item in its selected look where the pointer has taken it.
  if (dragged_)
    dragged_->Draw(dragX_ - pressX_, dragY_ - pressY_, true, showTouch_ || dragged_->Image()->Empty(), false,
                   TMapItemState::Selected);
}

THallPlanMapPanel::THallPlanMapPanel(TComponent* owner) : TMapPanel(owner) { SetBounds(0, 0, 400, 300); }

// --- TMapPanelScroller

TMapPanelScroller::TMapPanelScroller(TComponent* owner) : TBasePanel(owner) { SetAcceptsControls(true); }

void TMapPanelScroller::SetScrollPositions(std::int32_t horz, std::int32_t vert) {
  std::int32_t width = 0, height = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    width = std::max(width, Controls(i)->Width());
    height = std::max(height, Controls(i)->Height());
  }
  horz = std::clamp(horz, 0, std::max(0, width - GetClientWidth()));
  vert = std::clamp(vert, 0, std::max(0, height - GetClientHeight()));
  if (horz == horz_ && vert == vert_) return;
  for (int i = 0; i < ControlCount(); ++i) {
    TVisualComponent* child = Controls(i);
    child->SetBounds(child->Left() + horz_ - horz, child->Top() + vert_ - vert, child->Width(), child->Height());
  }
  horz_ = horz;
  vert_ = vert;
}

void TMapPanelScroller::AutoScrollInView(TVisualComponent* control) {
  auto* panel = ObjectAs<TMapPanel>(control);
  if (!panel || LoadingOrReading() || panel->LoadingOrReading() || !panel->Selected()) return;
  const TScreenRect b = panel->Selected()->Bounds();
  // The bounds in the scroller's client coordinates, widened by the margins.
  TScreenRect r{b.Left - HorzMargin + panel->Left(), b.Top - VertMargin + panel->Top(),
                b.Right + HorzMargin + panel->Left(), b.Bottom + VertMargin + panel->Top()};
  const auto axis = [](std::int32_t start, std::int32_t end, std::int32_t client) {
    if (start < 0) return start;
    if (end > client) {
      if (end - start > client) end = start + client;
      return end - client;
    }
    return 0;
  };
  const std::int32_t dx = axis(r.Left, r.Right, GetClientWidth());
  const std::int32_t dy = axis(r.Top, r.Bottom, GetClientHeight());
  if (dx != 0 || dy != 0) SetScrollPositions(horz_ + dx, vert_ + dy);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TMapItem)
VQ_PROP(Ident, &Self::Ident, &Self::SetIdent).Default(0);
VQ_PROP(Left, &Self::Left, &Self::SetLeft).Default(0);
VQ_PROP(Top, &Self::Top, &Self::SetTop).Default(0);
VQ_PROP(ImageIndex, &Self::ImageIndex, &Self::SetImageIndex).Default(0);
VQ_PROP(Text, &Self::Text, &Self::SetText).Stored<&TMapItem::TextStored>();
VQ_PROP(TextAlign, &Self::TextAlign, &Self::SetTextAlign).Default(mtaCenter);
VQ_PROP(FontColor, &Self::FontColor, &Self::SetFontColor).Default(0);
VQ_PROP(FontType, &Self::FontType, &Self::SetFontType).Default(ftFixed13);
VQ_PROP(TouchRange, &Self::TouchRange, &Self::SetTouchRange).Default(25);
VQ_PROP(TouchZoneColor, &Self::TouchZoneColor, &Self::SetTouchZoneColor).Default(0x0000FF);
VQ_PROP(Synchronized, &Self::Synchronized, &Self::SetSynchronized).Stored(false);
VQ_PROP(Image, &Self::Image, &Self::SetImage).Stored<&TMapItem::ImageStored>();
VQ_END_CLASS

VQ_BEGIN_CLASS(TMapItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TMapPanel)
VQ_PROP(DragMode, &Self::DragMode, &Self::SetDragMode).Default(dmManual);
VQ_PROP(MapItems, &Self::MapItems, &Self::SetMapItems).Stored(false);
VQ_PROP(OnGetImage, &Self::OnGetImage, &Self::SetOnGetImage);
VQ_PROP(OnGetItemText, &Self::OnGetItemText, &Self::SetOnGetItemText);
VQ_PROP(OnSelectItem, &Self::OnSelectItem, &Self::OnSelectItem);
VQ_PROP(OnItemMoved, &Self::OnItemMoved, &Self::OnItemMoved);
VQ_PROP(OnClickItem, &Self::OnClickItem, &Self::OnClickItem);
VQ_PROP(OnSynchronize, &Self::OnSynchronize, &Self::OnSynchronize);
VQ_PROP(OnIsSynchronizing, &Self::OnIsSynchronizing, &Self::OnIsSynchronizing);
VQ_END_CLASS

VQ_BEGIN_CLASS(THallPlanMapPanel)
VQ_END_CLASS

VQ_BEGIN_CLASS(TMapPanelScroller)
VQ_END_CLASS

void RegisterMapPanelClasses() {
  RegisterClass(TMapPanel::StaticClass());
  RegisterClass(THallPlanMapPanel::StaticClass());
}

}  // namespace vq
