#include "cashscreen/tabcontrols.h"

#include <algorithm>

#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::int64_t TabMulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t p = a * b;
  const std::int64_t q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
  return (p < 0) != (c < 0) ? -q : q;
}

}  // namespace

// --- TGTabSheet

TGTabSheet::TGTabSheet(TComponent* owner) : TGPanel(owner) {
  SetAlign(alClient);
  SetVisible(false);
}

TGTabSheet::~TGTabSheet() {
  if (pageControl_) pageControl_->RemoveSheet(this);
}

void TGTabSheet::SetPageControl(TGPageControl* control) {
  if (control == pageControl_) return;
  if (pageControl_) pageControl_->RemoveSheet(this);
  if (control) {
    SetParent(control);
    control->pages_.push_back(this);
    pageControl_ = control;
  }
  UpdateTabShown();
}

std::int32_t TGTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  const auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<std::int32_t>(it - pages.begin());
}

void TGTabSheet::SetPageIndex(std::int32_t value) {
  if (!pageControl_) return;
  auto& pages = pageControl_->pages_;
  const auto last = static_cast<std::int32_t>(pages.size()) - 1;
  if (value > last)
    throw EListError(Format("%d is an invalid PageIndex value.  PageIndex must be between 0 and %d",
                            {TVarRec(value), TVarRec(last)}));
  if (value < 0) throw EListError(Format("List index out of bounds (%d)", {TVarRec(value)}));
  const std::int32_t old = PageIndex();
  if (old == value) return;
  pages.erase(pages.begin() + old);
  pages.insert(pages.begin() + value, this);
  TMenuItems* items = pageControl_->Items();
  if (old >= 0 && old < items->Count() && value < items->Count()) items->Items(old)->SetIndex(value);
  if (TTabMenuPanel* row = pageControl_->TabRow()) {
    if (old < row->Items()->Count() && value < row->Items()->Count()) row->Items()->Items(old)->SetIndex(value);
    row->RedrawLevel();
  }
}

std::int32_t TGTabSheet::TabIndex() const {
  if (!tabShown_ || !pageControl_) return -1;
  std::int32_t n = 0;
  for (TGTabSheet* s : pageControl_->pages_) {
    if (s == this) return n;
    if (s->tabShown_) ++n;
  }
  return -1;
}

void TGTabSheet::UpdateTabShown() {
  const bool shown = pageControl_ && tabVisible_;
  if (shown == tabShown_) return;
  tabShown_ = shown;
  TGPageControl* control = pageControl_;
  if (!control || !control->activePage_ || control->activePage_->tabShown_) return;
  // The active page lost its tab: the next visible one from here on, else the nearest before.
  const std::int32_t from = PageIndex();
  for (int i = from; i < control->PageCount(); ++i)
    if (control->Pages(i)->tabShown_) return control->SetActivePageIndex(i);
  for (int i = from - 1; i >= 0; --i)
    if (control->Pages(i)->tabShown_) return control->SetActivePageIndex(i);
}

void TGTabSheet::SetTabVisible(bool value) {
  if (value == tabVisible_) return;
  tabVisible_ = value;
  UpdateTabShown();
}

void TGTabSheet::SetHighlighted(bool value) {
  if (value == highlighted_) return;
  highlighted_ = value;
  if (auto* control = ObjectAs<TGCustomTabControl>(Parent()); control && control->TabRow())
    control->TabRow()->RedrawLevel();
  Repaint();
}

void TGTabSheet::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  const std::int32_t at = PageIndex();
  if (tabShown_ && at >= 0 && at < pageControl_->Items()->Count()) pageControl_->Items()->Items(at)->SetText(value);
}

void TGTabSheet::SetImageIndex(std::int32_t value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  const std::int32_t at = PageIndex();
  if (tabShown_ && at >= 0 && at < pageControl_->Items()->Count())
    pageControl_->Items()->Items(at)->SetImageIndex(value);
}

void TGTabSheet::Loaded() {
  TGPanel::Loaded();
  if (auto* pages = ObjectAs<TGPageControl>(Parent()); pages && !pageControl_) SetPageControl(pages);
  if (auto* control = ObjectAs<TGCustomTabControl>(Parent())) {
    // The sheet's bounds are not stored: it fills the control below (or above) the tabs.
    SetBounds(0, control->TabPosition() == tpTop ? control->TabHeight() : 0, control->Width(),
              control->Height() - control->TabHeight());
  }
}

void TGTabSheet::DoShow() {
  if (SheetOnShow) SheetOnShow(this);
  if (SheetOnShowScript) SheetOnShowScript(this);
}

void TGTabSheet::DoHide() {
  if (SheetOnHide) SheetOnHide(this);
  if (SheetOnHideScript) SheetOnHideScript(this);
}

// --- TTabMenuPanel

TTabMenuPanel::TTabMenuPanel(TComponent* owner) : tMenuPanel(owner) { SetVisible(false); }

TGCustomTabControl* TTabMenuPanel::Control() const { return ObjectAs<TGCustomTabControl>(Parent()); }

void TTabMenuPanel::ConnectObject(TObject* object, TGCustomButton* button) {
  tMenuPanel::ConnectObject(object, button);
  button->SetEnabled(true);
  button->OnButtonPress = MethodOf<&TTabMenuPanel::TabPress>(this);
  TGCustomTabControl* control = Control();
  const int at = Items()->IndexOf(ObjectAs<TGMenuItem>(object));
  if (control && at >= 0 && at < control->PageCount() && control->Pages(at)->Highlighted())
    button->SetFontColor(screen::TColor(PanelDefaults().TabHighlightColor));
}

void TTabMenuPanel::TabPress(TGCustomButton* button) {
  auto* bp = ObjectAs<TBPButton>(button);
  const int at = bp ? Items()->IndexOf(ObjectAs<TGMenuItem>(bp->Data())) : -1;
  TGCustomTabControl* control = Control();
  if (at < 0 || !control || !control->CanChange()) return;
  if (at < control->PageCount()) control->SetActiveSheet(control->Pages(at));
}

void TTabMenuPanel::SelectionChanged() {
  tMenuPanel::SelectionChanged();
  const TScreenRect r = GetClientRect();
  InvalidateArea(r.Left, r.Top + Height() - 2 * BorderWidth(), Width(), 2 * BorderWidth());
}

void TTabMenuPanel::PaintFrame() {
  tMenuPanel::PaintFrame();
  TGCustomButton* focused = FocusedButton();
  if (!focused || BorderWidth() <= 0) return;
  const std::int32_t y = Height() - BorderWidth(), l = focused->Left(), w = focused->Width();
  FillRectClipped(0, y, l, BorderWidth(), 0xFFFFFF);
  FillRectClipped(l, y, w, BorderWidth(), ColorValue());
  FillRectClipped(l + w, y, Width() - l - w, BorderWidth(), 0xFFFFFF);
}

// --- TGCustomTabControl

TGCustomTabControl::TGCustomTabControl(TComponent* owner)
    : TBasePanel(owner), items_(std::make_unique<TMenuItems>(this)) {
  SetAcceptsControls(true);
  items_->OnChange = [this](int kind, TGMenuItem* item) { ItemsChanged(kind, item); };
}

TGCustomTabControl::~TGCustomTabControl() { items_->OnChange = nullptr; }

void TGCustomTabControl::SetTabHeight(std::int16_t value) {
  if (value == tabHeight_) return;
  tabHeight_ = value;
  BuildTabRow();
  Repaint();
}

void TGCustomTabControl::SetMultiLine(bool value) {
  if (value == multiLine_) return;
  multiLine_ = value;
  BuildTabRow();
  Repaint();
}

void TGCustomTabControl::SetStyle(TTabStyle value) {
  if (value == style_) return;
  style_ = value;
  BuildTabRow();
  Repaint();
}

void TGCustomTabControl::SetTabPosition(TTabPosition value) {
  if (value == tabPosition_) return;
  if (value != tpTop && style_ != tsTabs) throw EInvalidOperation("Tab position incompatible with current tab style");
  tabPosition_ = value;
  BuildTabRow();
  Repaint();
}

TGTabSheet* TGCustomTabControl::CreateSheet(TGMenuItem* item) {
  TComponent* owner = Owner() ? Owner() : this;
  auto* sheet = new TGTabSheet(owner);
  sheet->SetParent(this);
  sheet->SetBorderWidth(1);
  sheet->SetBorderColor(screen::TColor(PanelDefaults().SheetBorderColor));
  if (item) sheet->InitFromItem(item->Text(), item->ImageIndex());
  for (int n = 1;; ++n) {
    const std::string name = "TabSheet" + std::to_string(n);
    if (!owner->FindComponent(name)) {
      sheet->SetName(name);
      break;
    }
  }
  return sheet;
}

TGTabSheet* TGCustomTabControl::GetSheet(TGMenuItem* item) {
  if (!sheet_) sheet_ = CreateSheet(item);
  return sheet_;
}

void TGCustomTabControl::RemoveSheet(TGTabSheet* sheet) {
  const auto it = std::find(pages_.begin(), pages_.end(), sheet);
  if (it == pages_.end()) return;
  pages_.erase(it);
  if (pages_.empty() && sheet == sheet_) {
    sheet_ = nullptr;
    sheet->Free();
  }
}

void TGCustomTabControl::SetActiveSheet(TGTabSheet*) { Change(); }

void TGCustomTabControl::Change() {
  if (OnChange) OnChange(this);
  if (OnChangeScript) OnChangeScript(this);
}

bool TGCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TGCustomTabControl::ItemsChanged(int kind, TGMenuItem* item) {
  if (LoadingOrReading()) return;
  const int at = items_->IndexOf(item);
  switch (kind) {
    case 1:
      if (at >= 0 && at < PageCount()) Pages(at)->InitFromItem(item->Text(), item->ImageIndex());
      break;
    case 2:
      if (at >= 0 && at < PageCount()) RemoveSheet(Pages(at));
      break;
    case 0:
      pages_.push_back(GetSheet(item));
      break;
    default:
      break;
  }
  if (row_) {
    row_->Items()->Assign(items_.get());
    // A removed item is still in the list while it goes.
    if (kind == 2 && at >= 0 && at < row_->Items()->Count()) row_->Items()->Delete(at);
    row_->RedrawLevel();
  }
}

void TGCustomTabControl::BuildTabRow() {
  if (LoadingOrReading()) return;
  const bool made = !row_;
  if (made) {
    row_ = new TTabMenuPanel(this);
    row_->SetParent(this);
    row_->Items()->Assign(items_.get());
  }
  ScopeExit show([this] { row_->SetVisible(true); });
  row_->SetBorderWidth(1);
  if (tabPosition_ == tpTop) {
    row_->SetAlign(alTop);
    row_->SetBounds(0, 0, Width(), tabHeight_);
  } else {
    row_->SetAlign(alBottom);
    row_->SetBounds(0, Height() - tabHeight_, Width(), tabHeight_);
  }
  const int rows = multiLine_ ? 3 : 1;
  row_->SetMinRowCount(1);
  row_->SetRowCount(rows);
  row_->SetMinRowCount(1);
  row_->SetColCount(std::max(1, (items_->Count() + rows - 1) / rows));
  row_->SetButtonLayout(style_ == tsTabs ? blGrad : style_ == tsButtons ? bl3D : blFlat);
  if (row_->ButtonCount() == 0) {
    row_->BuildGrid();
    row_->LayoutGrid();
  }
  if (!made) return;
  row_->RedrawLevel();
  if (tabIndex_ >= 0 && tabIndex_ < row_->Items()->Count()) row_->FocusItemByData(row_->Items()->Items(tabIndex_));
}

void TGCustomTabControl::Loaded() {
  TBasePanel::Loaded();
  if (ObjectAs<TGPageControl>(this)) return;
  for (int i = 0; i < ControlCount() && !sheet_; ++i) sheet_ = ObjectAs<TGTabSheet>(Controls(i));
  if (!sheet_) sheet_ = CreateSheet(nullptr);
  pages_.assign(static_cast<size_t>(items_->Count()), sheet_);
}

void TGCustomTabControl::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  tabHeight_ = static_cast<std::int16_t>(TabMulDivRound(tabHeight_, mulY, divY));
  TBasePanel::ScaleBounds(divY, mulY, divX, mulX);
}

void TGCustomTabControl::PaintFrame() {
  TBasePanel::PaintFrame();
  if (!row_) BuildTabRow();
}

void TGCustomTabControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* sheet = ObjectAs<TGTabSheet>(Controls(i)); sheet && sheet->Owner() == root) proc(sheet);
}

void TGCustomTabControl::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_OPERATION) {
    for (TGTabSheet* sheet : pages_)
      if (sheet->Operation == m.WParam) {
        m.Result = 1;
        if (sheet->TabVisible()) SetActiveSheet(sheet);
        break;
      }
  }
  TBasePanel::WndProc(m);
}

// --- TGPageControl

TGPageControl::TGPageControl(TComponent* owner) : TGCustomTabControl(owner) {}

TGPageControl::~TGPageControl() {
  for (TGTabSheet* sheet : pages_) sheet->pageControl_ = nullptr;
}

TGTabSheet* TGPageControl::GetSheet(TGMenuItem* item) {
  TGTabSheet* sheet = CreateSheet(item);
  sheet->pageControl_ = this;
  sheet->UpdateTabShown();
  return sheet;
}

void TGPageControl::AdoptChildSheets() {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* sheet = ObjectAs<TGTabSheet>(Controls(i)); sheet && !sheet->pageControl_) sheet->SetPageControl(this);
}

void TGPageControl::SetActivePageIndex(std::int32_t value) {
  if (LoadingOrReading()) {
    pendingIndex_ = value;
    return;
  }
  pendingIndex_ = -1;
  SetActivePage(value >= 0 && value < PageCount() ? Pages(value) : nullptr);
}

void TGPageControl::SetActivePage(TGTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  SetActiveSheet(page);
  tabIndex_ = !page ? -1 : page == activePage_ ? page->TabIndex() : tabIndex_;
}

void TGPageControl::UpdateActivePage() {
  SetActivePage(tabIndex_ >= 0 && tabIndex_ < PageCount() ? Pages(tabIndex_) : nullptr);
}

void TGPageControl::Change() {
  // The active page follows the tab index; the form designer hears of it through its own notifications.
  UpdateActivePage();
  TGCustomTabControl::Change();
}

void TGPageControl::ChangeActivePage(TGTabSheet* page) {
  if (changing_ || page == activePage_ || !CanChange()) return;
  {
    RestoreOnExit<bool> guard(changing_, true);
    TScreenHost* host = Host();
    const bool hadFocus = host && activePage_ && host->ActiveControl() && [&] {
      for (TVisualComponent* c = host->ActiveControl(); c; c = c->Parent())
        if (c == activePage_) return true;
      return false;
    }();
    if (page) {
      page->SetParent(nullptr);
      page->SetParent(this);
      page->SetBounds(0, TabPosition() == tpTop ? TabHeight() : 0, Width(), Height() - TabHeight());
      page->SetVisible(true);
      if (hadFocus) host->SetActiveControl(page->CanFocus() ? static_cast<TVisualComponent*>(page) : this);
    }
    if (activePage_) activePage_->SetVisible(false);
    activePage_ = page;
    const std::int32_t at = page ? page->PageIndex() : -1;
    if (TTabMenuPanel* row = TabRow(); row && at >= 0 && at < row->Items()->Count())
      row->FocusItemByData(row->Items()->Items(at));
  }
  TGCustomTabControl::Change();
}

void TGPageControl::RemoveSheet(TGTabSheet* sheet) {
  const int at = sheet->PageIndex();
  if (at < 0) return;
  TGTabSheet* next = nullptr;
  for (int step = 1; step < PageCount(); ++step) {
    TGTabSheet* candidate = Pages((at + step) % PageCount());
    if (candidate->TabVisible() || Designing()) {
      next = candidate;
      break;
    }
  }
  sheet->tabShown_ = false;
  if (at < Items()->Count()) {
    auto notify = std::exchange(Items()->OnChange, nullptr);
    ScopeExit reattach([&] { Items()->OnChange = std::move(notify); });
    Items()->Delete(at);
  }
  if (TTabMenuPanel* row = TabRow(); row && at < row->Items()->Count()) {
    row->Items()->Delete(at);
    row->RedrawLevel();
  }
  sheet->pageControl_ = nullptr;
  pages_.erase(pages_.begin() + at);
  if (activePage_ == sheet) activePage_ = nullptr;
  SetActivePage(next);
}

void TGPageControl::Loaded() {
  AdoptChildSheets();
  TGCustomTabControl::Loaded();
  if (pendingIndex_ >= 0) {
    const std::int32_t index = std::exchange(pendingIndex_, -1);
    SetActivePageIndex(index);
  }
}

void TGPageControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  for (TGTabSheet* sheet : pages_)
    if (sheet->Owner() == root) proc(sheet);
}

void TGPageControl::StepPage(int direction) {
  const int count = PageCount();
  if (count == 0) return;
  int at = ActivePageIndex();
  for (int steps = 0; steps <= count; ++steps) {
    at += direction;
    if (at < 0) at = count - 1;
    if (at >= count) at = 0;
    if (Pages(at)->TabVisible()) {
      SetActivePageIndex(at);
      return;
    }
  }
}

void TGPageControl::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_OPERATION && (m.WParam == kOpNextPage || m.WParam == kOpPreviousPage)) {
    StepPage(m.WParam == kOpNextPage ? 1 : -1);
    m.Result = 1;
    return;
  }
  TGCustomTabControl::WndProc(m);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TGTabSheet)
VQ_PROP(Left, &Self::Left, &Self::SetLeft).Stored(false);
VQ_PROP(Top, &Self::Top, &Self::SetTop).Stored(false);
VQ_PROP(Width, &Self::Width, &Self::SetWidth).Stored(false);
VQ_PROP(Height, &Self::Height, &Self::SetHeight).Stored(false);
VQ_PROP(Visible, &Self::Visible, &Self::SetVisible).Stored(false);
VQ_PROP(Caption, &Self::Caption, &Self::SetCaption);
VQ_PROP(ImageIndex, &Self::ImageIndex, &Self::SetImageIndex).Default(0);
VQ_PROP(Highlighted, &Self::Highlighted, &Self::SetHighlighted).Default(false);
VQ_PROP(PageIndex, &Self::PageIndex, &Self::SetPageIndex).Stored(false);
VQ_PROP(TabVisible, &Self::TabVisible, &Self::SetTabVisible).Default(true);
VQ_PROP(Operation, &Self::Operation, &Self::Operation).Default(0);
VQ_PROP(OnShow, &Self::SheetOnShow, &Self::SheetOnShow);
VQ_PROP(OnShowScript, &Self::SheetOnShowScript, &Self::SheetOnShowScript);
VQ_PROP(OnHide, &Self::SheetOnHide, &Self::SheetOnHide);
VQ_PROP(OnHideScript, &Self::SheetOnHideScript, &Self::SheetOnHideScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTabMenuPanel)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGCustomTabControl)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGTabControl)
VQ_PROP(MultiLine, &Self::MultiLine, &Self::SetMultiLine).Default(false);
VQ_PROP(TabHeight, &Self::TabHeight, &Self::SetTabHeight).Default(32);
VQ_PROP(Style, &Self::Style, &Self::SetStyle).Default(tsTabs);
VQ_PROP(TabPosition, &Self::TabPosition, &Self::SetTabPosition).Default(tpTop);
VQ_PROP(Items, &Self::Items, &Self::SetItems);
VQ_PROP(OnChange, &Self::OnChange, &Self::OnChange);
VQ_PROP(OnChangeScript, &Self::OnChangeScript, &Self::OnChangeScript);
VQ_PROP(OnChanging, &Self::OnChanging, &Self::OnChanging);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGPageControl)
VQ_PROP(Visible, &Self::Visible, &Self::SetVisible).Default(true);
VQ_PROP(Align, &Self::Align, &Self::SetAlign).Default(alNone);
VQ_PROP(TabStop, &Self::TabStop, &Self::SetTabStop).Default(false);
VQ_PROP(TabOrder, &Self::TabOrder, &Self::SetTabOrder).Default(-1);
VQ_PROP(Enabled, &Self::Enabled, &Self::SetEnabled).Default(true);
VQ_PROP(Style, &Self::Style, &Self::SetStyle).Default(tsTabs);
VQ_PROP(TabHeight, &Self::TabHeight, &Self::SetTabHeight).Default(32);
VQ_PROP(TabPosition, &Self::TabPosition, &Self::SetTabPosition).Default(tpTop);
VQ_PROP(Items, &Self::Items, &Self::SetItems);
VQ_PROP(ActivePageIndex, &Self::ActivePageIndex, &Self::SetActivePageIndex);
VQ_PROP(OnChange, &Self::OnChange, &Self::OnChange);
VQ_PROP(OnChangeScript, &Self::OnChangeScript, &Self::OnChangeScript);
VQ_PROP(OnChanging, &Self::OnChanging, &Self::OnChanging);
VQ_END_CLASS

}  // namespace vq
