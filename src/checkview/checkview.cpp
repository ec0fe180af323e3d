#include "checkview/checkview.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "check/checkitem.h"
#include "checkview/chvtypes.h"
#include "checkview/panelitemviews.h"
#include "checkview/vwitem.h"
#include "core/text/readablename.h"
#include "inspector/links/fieldformatobject.h"
#include "kernel/programcontext.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

// The timer message the view posts to itself to blink at once.
constexpr std::uint32_t kTimerMessage = 0x0113;

// Shared by all views: nested moves and the blink phase.
int& MoveDepth() {
  static int depth = 0;
  return depth;
}
bool& BlinkPhase() {
  static bool phase = false;
  return phase;
}

std::int32_t MulDivInt(std::int32_t value, int mul, int div) {
  return div == 0 ? value : static_cast<std::int32_t>(static_cast<std::int64_t>(value) * mul / div);
}

std::int32_t FormatKeyOf(TVQ7FormType type) {
  switch (type) {
    case ftDishRestFormat:
      return 54;
    case ftInventoryFormat:
      return 74;
    case ftReserveChartFormat:
      return 101;
    default:
      return 7;
  }
}

}  // namespace

TCheckView::TCheckView(TComponent* owner)
    : TFormatPanelBase(owner),
      items_(new TCheckItemList()),
      emptyLine_(std::make_unique<TEmptyLine>()),
      captionLine_(std::make_unique<TCaptionLine>()) {
  formatPanel_ = new TDfmFormat(this);
  formatPanel_->FormatKey = FormatKeyOf(formType_);
  // Reference-item sketches place their buttons on the view.
  SetAcceptsControls(true);
}

TCheckView::~TCheckView() {
  StopBlinkTimer();
  if (items_) {
    items_->DetachAll();
    delete items_;
  }
}

// --- properties

void TCheckView::SetScrollBarWidth(std::int32_t value) {
  if (value == scrollBarWidth_) return;
  scrollBarWidth_ = value;
  Repaint();
}

void TCheckView::SetFormType(TVQ7FormType value) {
  formType_ = value;
  formatPanel_->FormatKey = FormatKeyOf(value);
}

void TCheckView::SetHideSelection(bool value) {
  if (value == hideSelection_) return;
  hideSelection_ = value;
  Repaint();
}

void TCheckView::SetCaption(const std::string& value) {
  caption_ = value;
  captionLine_->Caption = value;
  Repaint();
}

void TCheckView::SetFormat(const std::string& value) {
  if (value == format_) return;
  format_ = value;
  formatPanel_->FormatKey = FormatKeyOf(formType_);
  FillLineKinds(formatPanel_->FormatKey);
  formatPanel_->LoadFromString(value);
  positions_.clear();
  UpdateCaptionHeight();
  Repaint();
}

void TCheckView::UpdateCaptionHeight() {
  TVwItem* vw = showCaption_ ? GetVwItemForCheckItem(formatPanel_->FormatKey, captionLine_.get(), this) : nullptr;
  captionHeight_ = vw ? vw->CalcHeight(this) : 0;
}

void TCheckView::SetCaptionBlink(bool value) {
  captionBlink_ = value;
  if (value && showCaption_ && !blinkTimer_)
    StartBlinkTimer();
  else if (!value)
    StopBlinkTimer();
}

void TCheckView::StartBlinkTimer() {
  blinkTimer_ = true;
  if (TScreenHost* host = Host()) host->StartTimer(this, kCaptionBlinkTimer, kCaptionBlinkPeriod);
}

void TCheckView::StopBlinkTimer() {
  if (!blinkTimer_) return;
  blinkTimer_ = false;
  if (TScreenHost* host = Host()) host->StopTimer(this, kCaptionBlinkTimer);
}

void TCheckView::SetShowCaption(bool Value) {
  if (Value == showCaption_) return;
  showCaption_ = Value;
  if (Value) {
    if (TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, captionLine_.get(), this))
      captionHeight_ = vw->CalcHeight(this);
    if (captionBlink_ && !blinkTimer_) {
      if (TScreenHost* host = Host()) {
        TScreenMessage m;
        m.Msg = kTimerMessage;
        m.WParam = kCaptionBlinkTimer;
        host->PostMessage(this, m);
      }
      StartBlinkTimer();
    }
  } else {
    captionHeight_ = 0;
  }
  Repaint();
}

void TCheckView::Timer(int id) {
  if (id != kCaptionBlinkTimer) return;
  if (!captionBlink_ || !showCaption_) {
    StopBlinkTimer();
    return;
  }
  if (BlinkPhase()) {
    TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, captionLine_.get(), this);
    TLineFormat* line = vw ? vw->GetLineFormat() : nullptr;
    if (line && line->WoScheme()) {
      for (TxFormat* element : line->Children())
        if (auto* field = ObjectAs<TFieldFormat>(element)) {
          const std::int32_t back = field->ColorValue();
          field->SetColor(field->Font()->ColorValue());
          field->Font()->SetColor(screen::TColor(back));
        }
    } else {
      captionLine_->PutState(captionLine_->GetState() == disPrinted ? disOpened : disPrinted);
    }
  }
  PaintCaption();
  BlinkPhase() = !BlinkPhase();
}

// --- items and positions

void TCheckView::SetItems(TCheckItemList* List) {
  if (List != items_ && items_) {
    items_->DetachAll();
    delete items_;
  }
  items_ = List;
  if (items_)
    for (int i = 0; i < items_->Count(); ++i)
      if (TDrawItem* item = items_->Items(i)) GetVwItemForCheckItem(formatPanel_->FormatKey, item, this);
  positions_.clear();
  Repaint();
}

bool TCheckView::EnsureFormat() {
  if (!formatPanel_->FirstLine() && !format_.empty()) {
    FillLineKinds(formatPanel_->FormatKey);
    formatPanel_->LoadFromString(format_);
  }
  return formatPanel_->FirstLine() != nullptr;
}

void TCheckView::CalcItemPositions() {
  const int n = items_ ? items_->Count() : 0;
  positions_.assign(static_cast<size_t>(n), TItemPosition{});
  if (n == 0) return;
  EnsureFormat();
  std::int32_t total = 0;
  for (int i = 0; i < n; ++i) {
    TDrawItem* item = items_->Items(i);
    TVwItem* vw = item ? GetVwItemForCheckItem(formatPanel_->FormatKey, item, this) : nullptr;
    if (!vw) continue;
    const std::int32_t h = vw->CalcHeight(this);
    positions_[static_cast<size_t>(i)] = {total, h};
    total += h;
  }
  if (total - Height() < scrollPos_) scrollPos_ = 0;
}

std::int32_t TCheckView::ItemHeightOf(std::int32_t index) {
  if (positions_.empty()) CalcItemPositions();
  return index >= 0 && index < static_cast<std::int32_t>(positions_.size())
             ? positions_[static_cast<size_t>(index)].Height
             : 0;
}

TCheckItem* TCheckView::GetCurItem() const {
  if (!items_ || itemIndex_ < 0 || itemIndex_ >= items_->Count()) return nullptr;
  return items_->CheckItem(itemIndex_);
}

std::int32_t TCheckView::ItemTop(std::int32_t Index) const {
  if (Index < 0 || Index >= static_cast<std::int32_t>(positions_.size())) return 0;
  return positions_[static_cast<size_t>(Index)].Top - scrollPos_;
}

std::int32_t TCheckView::ItemAtY(std::int32_t Y) const {
  const std::int32_t y = Y - GetClientRect().Top;
  for (size_t i = 0; i < positions_.size(); ++i) {
    const std::int32_t top = ItemTop(static_cast<std::int32_t>(i));
    if (y >= top && y <= top + positions_[i].Height) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t TCheckView::ClientHeightNow() const { return GetClientRect().Height(); }

std::int32_t TCheckView::ContentHeight() const {
  return positions_.empty() ? 0 : positions_.back().Top + positions_.back().Height;
}

bool TCheckView::CanScrollDown() const {
  return !positions_.empty() && ContentHeight() > ClientHeightNow() + scrollPos_;
}

bool TCheckView::Updating() const { return updateDepth_ > 0; }

void TCheckView::SetItemIndex(std::int32_t Index) {
  itemIndex_ = Index;
  FireCurItemChanged();
}

void TCheckView::FireCurItemChanged() {
  if (Updating()) {
    changePending_ = true;
    return;
  }
  if (CurItemChanged) CurItemChanged(this);
  if (CurItemChangedScript) CurItemChangedScript(this);
}

bool TCheckView::AskBeforeCurItemChanged(std::int32_t NewIndex) {
  bool allow = true;
  if (BeforeCurItemChanged) BeforeCurItemChanged(this, NewIndex, allow);
  if (allow && BeforeCurItemChangedScript) BeforeCurItemChangedScript(this, NewIndex, allow);
  return allow;
}

void TCheckView::BeginUpdate() {
  ++updateDepth_;
  TFormatPanelBase::BeginUpdate();
}

void TCheckView::EndUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0) {
    const bool change = std::exchange(changePending_, false);
    const bool repaint = std::exchange(repaintPending_, false);
    TFormatPanelBase::EndUpdate();
    if (change) FireCurItemChanged();
    if (repaint) Repaint();
    return;
  }
  TFormatPanelBase::EndUpdate();
}

void TCheckView::Repaint() {
  if (Updating()) {
    repaintPending_ = true;
    return;
  }
  TFormatPanelBase::Repaint();
}

void TCheckView::RepaintItem(std::int32_t Index, bool) {
  if (Updating() && repaintPending_) return;
  if (Index < 0 || Index >= static_cast<std::int32_t>(positions_.size())) return;
  const TScreenRect client = GetClientRect();
  InvalidateArea(BorderWidth(), client.Top + ItemTop(Index), client.Width(),
                 positions_[static_cast<size_t>(Index)].Height);
}

void TCheckView::InvalidateScrollBar() {
  if (scrollBarWidth_ <= 0) return;
  RestoreOnExit<bool> mode(paintingScrollBar_, true);
  const TScreenRect r = GetClientRect();
  InvalidateArea(r.Left, r.Top, r.Width(), r.Height());
}

void TCheckView::ScrollBy(std::int32_t dy, std::int32_t index) {
  if (dy == 0) return;
  scrollPos_ += dy;
  if (!(Updating() && repaintPending_)) {
    ScrollClient(-dy);
    RepaintItem(index, true);
  }
  InvalidateScrollBar();
}

// --- moves

std::int32_t TCheckView::GetMoveTarget(int Direction) {
  if (itemIndex_ < 0) itemIndex_ = 0;
  const std::int32_t n = items_ ? items_->Count() : 0;
  if (n == 0) return itemIndex_;
  auto up = [&](std::int32_t from) {
    for (std::int32_t i = from - 1; i >= 0; --i)
      if (ItemHeightOf(i) > 0) return i;
    return from;
  };
  auto down = [&](std::int32_t from) {
    for (std::int32_t i = from + 1; i < n; ++i)
      if (ItemHeightOf(i) > 0) return i;
    return from;
  };
  auto last = [&] { return ItemHeightOf(n - 1) > 0 ? n - 1 : up(n - 1); };
  const std::int32_t start = std::min(itemIndex_, n - 1);
  const std::int32_t clientH = ClientHeightNow();
  const std::int32_t curH = ItemHeightOf(start);
  switch (Direction) {
    case 0:
      return up(start);
    case 1:
      return down(start);
    case 2:
      return ItemHeightOf(0) > 0 ? 0 : down(0);
    case 3:
      return last();
    case 4: {
      std::int32_t y = Height() - BorderWidth();
      if (curH > clientH) y += curH - clientH;
      std::int32_t t = ItemAtY(y);
      if (t < 0) return last();
      if (ItemHeightOf(t) == 0) {
        const std::int32_t d = down(t);
        t = d != t ? d : up(t);
      }
      return t;
    }
    case 5: {
      if (positions_[static_cast<size_t>(start)].Top < clientH) return 0;
      // The item one page above the current item's bottom.
      std::int32_t t = ItemAtY(GetClientRect().Top + ItemTop(start) + curH - clientH);
      if (t < 0) t = 0;
      if (ItemHeightOf(t) == 0) {
        const std::int32_t u = up(t);
        t = u != t ? u : down(t);
      }
      return t;
    }
    default:
      return start;
  }
}

void TCheckView::MoveSelection(int Direction, bool Repaint) {
  if (MoveDepth() >= 2 || !items_) return;
  if (positions_.empty()) CalcItemPositions();
  const std::int32_t n = items_->Count();
  if (n == 0) return;
  if (itemIndex_ > n - 1) itemIndex_ = n - 1;
  ++MoveDepth();
  ScopeExit leave([] { --MoveDepth(); });
  const std::int32_t target = GetMoveTarget(Direction);
  if (AskBeforeCurItemChanged(target)) {
    RepaintItem(itemIndex_, false);
    itemIndex_ = target;
    const std::int32_t clientH = ClientHeightNow();
    const std::int32_t h = ItemHeightOf(target);
    const std::int32_t top = ItemTop(target);
    auto toLast = [&](bool repaint) {
      const std::int32_t need = positions_[static_cast<size_t>(target)].Top + h - clientH;
      if (scrollPos_ < need) scrollPos_ = need;
      if (repaint) this->Repaint();
    };
    switch (Direction) {
      case 0:
        if (top < 0) ScrollBy(top, target);
        break;
      case 1:
        if (top + h > clientH) ScrollBy(top + h - clientH, target);
        break;
      case 2:
        scrollPos_ = 0;
        if (Repaint) this->Repaint();
        break;
      case 3:
        toLast(Repaint);
        break;
      case 4:
        if (target < 0 || target == n - 1) {
          toLast(true);
        } else {
          scrollPos_ = positions_[static_cast<size_t>(target)].Top;
          if (Repaint) this->Repaint();
        }
        break;
      case 5:
        scrollPos_ = positions_[static_cast<size_t>(target)].Top;
        if (Repaint) this->Repaint();
        break;
      default:
        break;
    }
    if (Repaint) RepaintItem(target, true);
    SetItemIndex(target);
  }
  PaintCaption();
  if (ItemHeightOf(itemIndex_) == 0) {
    const bool forward = Direction == 1 || Direction == 3 || Direction == 4;
    if (forward && itemIndex_ == n - 1)
      MoveSelection(0, Repaint);
    else if (!forward && itemIndex_ == 0)
      MoveSelection(1, Repaint);
    else
      MoveSelection(Direction, Repaint);
  }
}

void TCheckView::SelectIndex(std::int32_t Index) {
  const std::int32_t n = items_ ? items_->Count() : 0;
  if (Index <= 0) {
    MoveSelection(2, true);
    return;
  }
  if (Index >= n - 1) {
    MoveSelection(3, true);
    return;
  }
  if (positions_.empty()) CalcItemPositions();
  const std::int32_t clientH = ClientHeightNow();
  const std::int32_t h = ItemHeightOf(Index);
  const std::int32_t top = ItemTop(Index);
  bool scrolled = false;
  if (top < 0 || top + h > clientH) {
    std::int32_t pos = positions_[static_cast<size_t>(Index)].Top;
    std::int32_t used = h;
    for (std::int32_t j = Index - 1; j >= 1; --j) {
      const std::int32_t hj = ItemHeightOf(j);
      if (used + hj > clientH) break;
      used += hj;
      pos -= hj;
    }
    scrollPos_ = pos;
    scrolled = true;
  }
  RepaintItem(itemIndex_, false);
  SetItemIndex(Index);
  RepaintItem(Index, true);
  if (scrolled) Repaint();
}

void TCheckView::SelectItem(TCheckItem* Item) {
  if (!items_) return;
  if (Item && Item->GetUNI() != 0) Item = items_->FindByUNI(Item->GetUNI());
  if (!Item) Item = emptyLine_.get();
  const std::int32_t index = items_->IndexOf(Item);
  if (index >= 0)
    SelectIndex(index);
  else
    SelectNearestOfClass(Item->ClassType());
}

void TCheckView::SelectNearestOfClass(TClass Class) {
  const std::int32_t n = items_ ? items_->Count() : 0;
  if (n == 0) return;
  const std::int32_t start = std::clamp(itemIndex_, 0, n - 1);
  auto is = [&](std::int32_t i) { return items_->Items(i) && items_->Items(i)->InheritsFrom(Class); };
  std::int32_t found = -1;
  for (std::int32_t i = start; i >= 1 && found < 0; --i)
    if (is(i)) found = i;
  for (std::int32_t i = start; i < n && found < 0; ++i)
    if (is(i)) found = i;
  SelectIndex(found < 0 ? n - 1 : found);
}

void TCheckView::Renumber(std::int32_t Index) {
  if (!formatPanel_->FirstLine() || !items_) return;
  const std::int32_t n = items_->Count();
  if (Index < 0) {
    std::int32_t number = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      TDrawItem* item = items_->Items(i);
      TVwItem* vw = item ? GetVwItemForCheckItem(formatPanel_->FormatKey, item, this) : nullptr;
      TLineFormat* line = vw ? vw->GetLineFormat() : nullptr;
      if (line) item->FNumber = line->Numerate() ? ++number : 0;
    }
    return;
  }
  if (Index >= n) return;
  std::int32_t previous = 0;
  for (std::int32_t i = n - 1; i >= 0; --i)
    if (i != Index && items_->Items(i) && items_->Items(i)->FNumber != 0) {
      previous = items_->Items(i)->FNumber;
      break;
    }
  items_->Items(Index)->FNumber = previous + 1;
}

// --- painting

TScreenRect TCheckView::GetClientRect() const {
  TScreenRect r = TFormatPanelBase::GetClientRect();
  if (!paintingCaption_ && !paintingScrollBar_ && showCaption_) r.Top += captionHeight_ - BorderWidth();
  if (paintingScrollBar_)
    r.Left = r.Right - scrollBarWidth_;
  else if (scrollBarWidth_ > 0)
    r.Right -= scrollBarWidth_;
  return r;
}

void TCheckView::PaintCaption() {
  if (!showCaption_) return;
  TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, captionLine_.get(), this);
  if (!vw) return;
  RestoreOnExit<bool> mode(paintingCaption_, true);
  if (VisibleRectCount() == 0) {
    // Outside a paint: the host repaints the band.
    InvalidateArea(BorderWidth(), 0, Width() - 2 * BorderWidth(), captionHeight_);
    return;
  }
  vw->Paint(BorderWidth(), 0, Width() - 2 * BorderWidth(), captionHeight_, false, this, 0);
}

void TCheckView::PaintFrame() {
  if (Updating()) {
    repaintPending_ = true;
    return;
  }
  const std::int32_t bw = BorderWidth();
  if (bw > 0 && BorderColor().Value() != static_cast<std::int32_t>(clNone))
    DrawBorderRings(0, 0, Width(), Height(), bw, BorderColor().Value());
  if (positions_.empty()) CalcItemPositions();
  const std::int32_t viewColor = formatPanel_->ColorScheme()->Color.Value();
  const TScreenRect client = GetClientRect();
  const std::int32_t clientH = client.Height();
  if (scrollBarWidth_ > 0) {
    std::int32_t content = ContentHeight();
    if (scrollPos_ > 0) content = std::max(content, clientH + scrollPos_);
    if (ColorValue() != viewColor) TVisualComponent::SetColor(viewColor);
    RestoreOnExit<bool> mode(paintingScrollBar_, true);
    const TScreenRect strip = GetClientRect();
    FillRectClipped(strip.Left, strip.Top, strip.Width(), strip.Height(), viewColor);
    if (content > clientH && content > 0) {
      ClipToRect(strip.Left, strip.Top, strip.Width(), strip.Height());
      ShadeWithColor(BorderColor().Value());
      const std::int32_t thumbH = MulDivInt(clientH, clientH, content);
      const std::int32_t thumbTop = strip.Top + MulDivInt(scrollPos_, clientH, content);
      FillRectClipped(strip.Left + 1, thumbTop, strip.Width() - 1, thumbH, viewColor);
      if (scrollBarWidth_ > 6)
        Draw3DFrame(strip.Left + 1, thumbTop, strip.Width() - 1, thumbH, BorderColor().Value(), BorderColor().Value());
    }
    FillRectClipped(strip.Left, strip.Top, 1, strip.Height(), BorderColor().Value());
  }
  ClipToClientRect();
  if (!items_) {
    ClipToRect(0, 0, Width(), Height());
    FillRectClipped(0, 0, Width(), Height(), viewColor);
    return;
  }
  if (showCaption_)
    if (TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, captionLine_.get(), this)) {
      RestoreOnExit<bool> mode(paintingCaption_, true);
      ClipToClientRect();
      TVwColors colors;
      vw->GetColors("", false, colors);
      FillRectClipped(bw, 0, Width() - 2 * bw, captionHeight_, colors.Color);
    }
  ClipToClientRect();
  std::int32_t filledTo = client.Top;
  for (size_t i = 0; i < positions_.size(); ++i) {
    const TItemPosition& p = positions_[i];
    if (p.Height <= 0) continue;
    const std::int32_t top = client.Top + ItemTop(static_cast<std::int32_t>(i));
    if (top >= client.Bottom) break;
    if (top + p.Height <= client.Top) continue;
    TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, items_->Items(static_cast<std::int32_t>(i)), this);
    if (!vw) continue;
    try {
      TVwColors colors;
      vw->GetColors("", static_cast<std::int32_t>(i) == itemIndex_, colors);
      FillRectClipped(client.Left, top, client.Width(), p.Height, colors.Color);
    } catch (const Exception&) {
      // One row's colours failing leaves that row to the view's colour.
    }
    filledTo = top + p.Height;
  }
  if (filledTo < Height() - bw)
    FillRectClipped(client.Left, filledTo, client.Width(), Height() - bw - filledTo, viewColor);
}

void TCheckView::PaintContent() {
  if (Updating()) {
    repaintPending_ = true;
    return;
  }
  if (!items_ || !EnsureFormat()) return;
  PaintCaption();
  const TScreenRect client = GetClientRect();
  const std::int32_t bw = BorderWidth();
  std::int32_t number = 0;
  std::int32_t bottom = 0;
  bool any = false;
  for (size_t i = 0; i < positions_.size(); ++i) {
    const TItemPosition& p = positions_[i];
    if (p.Height <= 0) continue;
    const auto index = static_cast<std::int32_t>(i);
    TDrawItem* item = items_->Items(index);
    TVwItem* vw = item ? GetVwItemForCheckItem(formatPanel_->FormatKey, item, this) : nullptr;
    if (!vw) continue;
    TLineFormat* line = vw->GetLineFormat();
    if (line && line->Numerate()) item->FNumber = ++number;
    const std::int32_t top = client.Top + ItemTop(index);
    if (top >= client.Bottom) break;
    if (top + p.Height > client.Top)
      vw->Paint(bw, top, Width() - 2 * bw, p.Height, index == itemIndex_ && !hideSelection_, this, number);
  }
  if (!positions_.empty()) {
    const TItemPosition& lastPos = positions_.back();
    bottom = client.Top + lastPos.Top + lastPos.Height - scrollPos_;
    any = true;
  }
  if (!any) bottom = 0;
  if (TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, emptyLine_.get(), this)) {
    const std::int32_t h = vw->CalcHeight(this);
    if (h > 0)
      for (std::int32_t y = bottom; y < Height(); y += h) {
        GetVwItemForCheckItem(formatPanel_->FormatKey, emptyLine_.get(), this);
        vw->Paint(bw, y, Width() - 2 * bw, h, false, this, 0);
      }
  }
}

// --- mouse

void TCheckView::ClickElementAt(std::int32_t Index, std::int32_t X, std::int32_t Y) {
  if (!items_ || Index < 0 || Index >= items_->Count()) return;
  // Relative to the row as painted: below the caption and the border too.
  const std::int32_t y = Y - GetClientRect().Top - ItemTop(Index);
  TVwItem* vw = GetVwItemForCheckItem(formatPanel_->FormatKey, items_->Items(Index), this);
  TLineFormat* line = vw ? vw->GetLineFormat() : nullptr;
  if (!line) return;
  for (TxFormat* element : line->Children())
    if (X >= element->Left() && X <= element->Left() + element->Width() && y >= element->Top() &&
        y <= element->Top() + element->Height()) {
      if (element->OnClick) element->OnClick(element, X, y);
      return;
    }
}

void TCheckView::DoMouseDown(std::int32_t x, std::int32_t y) {
  ScopeExit inherited([&] { TFormatPanelBase::DoMouseDown(x, y); });
  if (!Enabled() || !items_ || items_->Count() == 0) return;
  if (positions_.empty()) CalcItemPositions();
  const TScreenRect client = GetClientRect();
  if (showCaption_ && y <= client.Top) {
    if (OnCaptionClick) OnCaptionClick(this);
    if (OnCaptionClickScript) OnCaptionClickScript(this);
    return;
  }
  const std::int32_t last = items_->Count() - 1;
  std::int32_t index = y >= client.Top + ItemTop(last) ? last : ItemAtY(y);
  if (index < 0) return;
  ClickElementAt(index, x, y);
  if (!AskBeforeCurItemChanged(index)) return;
  RepaintItem(itemIndex_, false);
  const std::int32_t top = ItemTop(index), h = ItemHeightOf(index), clientH = client.Height();
  if (top < 0)
    ScrollBy(top, index);
  else if (top + h > clientH)
    ScrollBy(top + h - clientH, index);
  SetItemIndex(index);
  RepaintItem(index, true);
  pressed_ = true;
  pressScroll_ = scrollPos_;
  pressY_ = y;
  pressIndex_ = index;
}

void TCheckView::DoMouseMove(std::int32_t, std::int32_t y) {
  if (!pressed_ || pressIndex_ < 0 || pressIndex_ >= static_cast<std::int32_t>(positions_.size())) return;
  const std::int32_t clientH = ClientHeightNow();
  std::int32_t want = std::max(0, pressScroll_ + pressY_ - y);
  if (want > ContentHeight() - clientH) return;
  const TItemPosition& p = positions_[static_cast<size_t>(pressIndex_)];
  want = std::min(want, p.Top);
  want = std::max(want, p.Top + p.Height - clientH);
  if (std::abs(want - scrollPos_) <= 5 || p.Height > clientH) return;
  const std::int32_t dy = want - scrollPos_;
  scrollPos_ = want;
  ScrollClient(-dy);
  const TScreenRect client = GetClientRect();
  const std::int32_t band = std::abs(dy) + 2;
  InvalidateArea(client.Left, dy > 0 ? client.Bottom - band : client.Top, client.Width(), band);
  InvalidateScrollBar();
}

void TCheckView::DoMouseLeave(std::int32_t, std::int32_t y) { EndDrag(std::clamp(y, 0, Height())); }

void TCheckView::EndDrag(std::int32_t y) {
  if (!pressed_) return;
  DoMouseMove(0, y);
  pressed_ = false;
}

void TCheckView::DoMouseUp(std::int32_t x, std::int32_t y) {
  const bool wasPressed = std::exchange(pressed_, false);
  if (wasPressed && std::abs(y - pressY_) <= 4 && items_ && items_->Count() > 0) {
    const TScreenRect client = GetClientRect();
    const std::int32_t last = items_->Count() - 1;
    const std::int32_t index = y >= client.Top + ItemTop(last) ? last : ItemAtY(y);
    if (!AskBeforeCurItemChanged(index)) return;
    if (index == itemIndex_ && !takesDoubleClicks_) {
      const std::int32_t h = ItemHeightOf(index);
      if (y <= client.Top + h && ItemTop(index) == 0)
        MoveSelection(5, true);
      else if (y < Height() - BorderWidth() - h)
        MoveSelection(4, true);
      return;
    }
  }
  TFormatPanelBase::DoMouseUp(x, y);
}

// --- scaling

void TCheckView::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  TFormatPanelBase::ScaleBounds(divY, mulY, divX, mulX);
  scrollBarWidth_ = MulDivInt(scrollBarWidth_, mulX, divX);
  for (int i = 0; i < 255; ++i)
    if (TLineFormat* line = formatPanel_->GetLine(i)) {
      line->ScaleBounds(divY, mulY, divX, mulX);
      for (TxFormat* element : line->Children()) element->ScaleBounds(divY, mulY, divX, mulX);
    }
  format_ = formatPanel_->SaveToString();
}

void TCheckView::WndProc(TScreenMessage& message) {
  if (message.Msg == kTimerMessage) {
    Timer(static_cast<int>(message.WParam));
    return;
  }
  TFormatPanelBase::WndProc(message);
}

// --- class records

VQ_BEGIN_CLASS(TCheckView)
VQ_PROP(ScrollBarWidth, &TCheckView::ScrollBarWidth, &TCheckView::SetScrollBarWidth);
VQ_PROP(FormatType, &TCheckView::FormType, &TCheckView::SetFormType);
VQ_PROP(CaptionBlink, &TCheckView::CaptionBlink, &TCheckView::SetCaptionBlink).Default(false);
VQ_PROP(HideSelection, &TCheckView::HideSelection, &TCheckView::SetHideSelection).Default(false);
VQ_PROP(Caption, &TCheckView::Caption, &TCheckView::SetCaption);
VQ_PROP(Format, &TCheckView::Format, &TCheckView::SetFormat);
VQ_PROP(CurItemChanged, &Self::CurItemChanged, &Self::CurItemChanged);
VQ_PROP(CurItemChangedScript, &Self::CurItemChangedScript, &Self::CurItemChangedScript);
VQ_PROP(BeforeCurItemChanged, &Self::BeforeCurItemChanged, &Self::BeforeCurItemChanged);
VQ_PROP(BeforeCurItemChangedScript, &Self::BeforeCurItemChangedScript, &Self::BeforeCurItemChangedScript);
VQ_PROP(OnCaptionClick, &Self::OnCaptionClick, &Self::OnCaptionClick);
VQ_PROP(OnCaptionClickScript, &Self::OnCaptionClickScript, &Self::OnCaptionClickScript);
VQ_PROP(OnGetColors, &Self::OnGetColors, &Self::OnGetColors);
VQ_PROP(OnSuitableObject, &Self::OnSuitableObject, &Self::OnSuitableObject);
VQ_PROP(OnSuitableObjectScript, &Self::OnSuitableObjectScript, &Self::OnSuitableObjectScript);
VQ_PROP(OnBeforeCheckViewEdit, &Self::OnBeforeCheckViewEdit, &Self::OnBeforeCheckViewEdit);
VQ_PROP(OnAfterCheckViewEdit, &Self::OnAfterCheckViewEdit, &Self::OnAfterCheckViewEdit);
VQ_PROP(OnOrderVerify, &Self::OnOrderVerify, &Self::OnOrderVerify);
VQ_END_CLASS

void RegisterCheckViewClasses() {
  static const bool done = [] {
    // What the receipt-format designer's inspector shows instead of class names.
    for (const auto& [cls, caption] : {std::pair{"TCheckView", "Check view"},
                                       {"TDfmFormat", "Receipt format"},
                                       {"TColorScheme", "Color scheme"},
                                       {"TLineFormat", "Line"},
                                       {"TCycleFormat", "Cycle"},
                                       {"TFieldFormat", "Item"},
                                       {"TImageFormat", "Image"},
                                       {"TImageListFormat", "Image list"},
                                       {"TImageListItem", "Image list entry"},
                                       {"TOperationButtonFormat", "Operation button"},
                                       {"TRefItemSketchFormat", "Sketch of collection item"},
                                       {"TProgressBarFormat", "Progress bar"}})
      RegisterClassCaption(cls, caption);
    RegisterFormatPanelClasses();
    RegisterCheckViewItems();
    RegisterPanelViewItems();
    RegisterClass(TCheckView::StaticClass());
    SharedFormats();
    return true;
  }();
  (void)done;
}

bool ViewAdmitsProperty(TClass itemClass, const TPropInfo* prop) {
  if (!itemClass || !prop || !itemClass->InheritsFrom(TCheckItem::StaticClass()) || !itemClass->CanCreate())
    return true;
  // A probe item of the class: view items decide by the item they are bound to.
  std::unique_ptr<TObject> probe = itemClass->Create();
  TVwItem* vw = GetVwItemForCheckItem(7, probe.get(), nullptr);
  if (!vw) return true;
  const bool admitted = vw->IsFieldAllowed(prop->Name);
  if (TLineFormat* line = vw->GetLineFormat()) line->SetCheckItem(nullptr);
  vw->Item = nullptr;
  return admitted;
}

void InstallCheckView() {
  RegisterCheckViewClasses();
  FormatPropertyFilterHook.Set(&ViewAdmitsProperty);
  SetPicturesFolder(ProgramSettings().Value(kPicturesFolderSetting));
}

}  // namespace vq
