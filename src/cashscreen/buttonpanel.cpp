#include "cashscreen/buttonpanel.h"

#include <algorithm>
#include <cstdlib>

#include "core/text/localize.h"
#include "rtl/checkedint.h"
#include "rtl/scopeguard.h"
#include "ui/shitem.h"

namespace vq {

namespace {

constexpr int kRefreshTimer = 1;
constexpr int kMaxDescents = 4;

enum TKey : int {
  kBack = 8,
  kEnter = 13,
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40
};

TObject* ListObject(const TList* list, int index) { return static_cast<TObject*>(list->Items(index)); }

}  // namespace

// --- TBPButton

TBPButton::TBPButton(TComponent* owner, const std::string& name) : TGButton(owner) { SetName(name); }

void TBPButton::DoMouseDown(std::int32_t x, std::int32_t y) {
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  TGButton::DoMouseDown(x, y);
  if (auto* panel = ObjectAs<TCustomButtonPanel>(Parent())) panel->FocusButton(this);
}

bool TBPButton::IsPressable() const {
  TVisualComponent* parent = Parent();
  if (parent && parent->Designing()) return false;
  if (auto* panel = ObjectAs<TCustomButtonPanel>(parent); panel && !panel->Enabled()) return false;
  return true;
}

void TBPButton::DoLabelDraw(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // The button's own painting hands over the badge band while the badge shows.
  if (OnLabelDraw) OnLabelDraw(this, x, y, w, h);
}

void TBPButton::PaintFrame() {
  TGButton::PaintFrame();
  // Unlike a plain button, the markers are drawn with the badge hidden too, at the top of the client area.
  if (BLabel()->Visible() || !OnLabelDraw) return;
  const TScreenRect r = GetClientRect();
  const std::int32_t w = BLabel()->Width() != 0 ? BLabel()->Width() : r.Width();
  OnLabelDraw(this, r.Left + (r.Width() - w) / 2, r.Top, w, BLabel()->BandHeight());
}

void TBPButton::Loaded() {
  TGButton::Loaded();
  savedText_ = Text();
}

void TBPButton::PaintContent() {
  TGButton::PaintContent();
  repaintPending_ = false;
}

void TBPButton::WndProc(TScreenMessage& m) {
  if (m.Msg == BPM_FREEBUTTON) {
    if (!pendingFree_) return;
    if (PressDepth() <= 0) {
      Free();
      return;
    }
    SetVisible(false);
    return;
  }
  TGButton::WndProc(m);
}

// --- TCustomButtonPanel: creation and properties

TCustomButtonPanel::TCustomButtonPanel(TComponent* owner)
    : TBasePanel(owner),
      buttonColor_(PanelDefaults().PanelColor),
      buttonFontColor_(PanelDefaults().ButtonPanelFontColor),
      buttonBorderColor_(PanelDefaults().ButtonPanelBorderColor),
      buttonGradColor_(PanelDefaults().ButtonPanelGradColor),
      selectedBorderColor_(PanelDefaults().ButtonPanelSelectedColor),
      label_(std::make_unique<TButtonLabel>()),
      selectedButtonColor_(kNoneColor) {
  label_->OnChange = [this] { ApplyLabelToButtons(); };
  path_.push_back(std::make_unique<TPathItem>());
  SetAcceptsControls(true);
  SetColor(PanelDefaults().ButtonPanelBorderColor);
  selectedBorderColor_ = PanelDefaults().ButtonPanelSelectedColor;
}

TCustomButtonPanel::~TCustomButtonPanel() = default;

void TCustomButtonPanel::BeforeDestruction() {
  if (timerArmed_ && Host()) Host()->StopTimer(this, kRefreshTimer);
  timerArmed_ = false;
  TBasePanel::BeforeDestruction();
  FreeButtons();
}

void TCustomButtonPanel::Loaded() {
  TBasePanel::Loaded();
  savedHideSelection_ = hideSelection_;
  BuildGrid();
  LayoutGrid();
  Relink();
}

void TCustomButtonPanel::SetColCount(std::int32_t value) {
  if (value == colCount_) return;
  if (minColCount_ == 0 || minColCount_ == effCols_ || value < minColCount_) minColCount_ = value;
  colCount_ = value;
  if (effCols_ == value) return;
  effCols_ = value;
  if (LoadingOrReading()) return;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  BuildGrid();
  LayoutGrid();
  Relink();
  Repaint();
}

void TCustomButtonPanel::SetRowCount(std::int32_t value) {
  if (value == rowCount_) return;
  if (minRowCount_ == 0 || minRowCount_ == effRows_ || value < minRowCount_) minRowCount_ = value;
  rowCount_ = value;
  if (effRows_ == value) return;
  effRows_ = value;
  if (LoadingOrReading()) return;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  BuildGrid();
  LayoutGrid();
  Relink();
  Repaint();
}

void TCustomButtonPanel::SetMinColCount(std::int32_t value) {
  minColCount_ = value;
  if (colCount_ < value) SetColCount(value);
}

void TCustomButtonPanel::SetMinRowCount(std::int32_t value) {
  minRowCount_ = value;
  if (rowCount_ < value) SetRowCount(value);
}

void TCustomButtonPanel::SetInterval(std::int32_t value) {
  interval_ = value;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  LayoutGrid();
  Repaint();
}

void TCustomButtonPanel::SetBorderWidth(std::int32_t value) {
  if (value == BorderWidth()) return;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  TBasePanel::SetBorderWidth(value);
  LayoutGrid();
  Repaint();
}

void TCustomButtonPanel::SetColor(std::int32_t value) {
  TBasePanel::SetColor(value);
  // The borders of buttons already made keep their colour.
  buttonBorderColor_ = value;
}

void TCustomButtonPanel::SetButtonLayout(TButtonLayout value) {
  buttonLayout_ = value == blLabel ? blFlat : value;
  for (TBPButton* b : buttons_) b->SetButtonLayout(buttonLayout_);
}

void TCustomButtonPanel::SetButtonBorderWidth(std::int32_t value) {
  if (value == buttonBorderWidth_) return;
  buttonBorderWidth_ = value;
  selectedBorderWidth_ = value;
  for (TBPButton* b : buttons_) b->SetBorderWidth(value);
}

void TCustomButtonPanel::SetButtonShadowWidth(std::int32_t value) {
  if (value == buttonShadowWidth_) return;
  buttonShadowWidth_ = value;
  for (TBPButton* b : buttons_) b->SetShadowWidth(value);
}

void TCustomButtonPanel::SetButtonBorderColor(screen::TColor value) {
  buttonBorderColor_ = value.Value();
  selectedBorderColor_ = value.Value();
  for (TBPButton* b : buttons_) b->SetBorderColor(value);
}

void TCustomButtonPanel::SetButtonColor(screen::TColor value) {
  buttonColor_ = value.Value();
  for (TBPButton* b : buttons_) b->SetColor(value.Value());
  buttonGradColor_ = value.Value();
}

void TCustomButtonPanel::SetButtonFontColor(screen::TColor value) {
  buttonFontColor_ = value.Value();
  for (TBPButton* b : buttons_) b->SetFontColor(value);
}

void TCustomButtonPanel::SetBLabel(TButtonLabel* value) {
  if (value) label_->Assign(value);
  ApplyLabelToButtons();
}

void TCustomButtonPanel::ApplyLabelToButtons() {
  for (TBPButton* b : buttons_) {
    const std::int32_t number = b->BLabel()->Number();
    b->BLabel()->Assign(label_.get());
    b->BLabel()->SetNumber(number);
    b->Repaint();
  }
}

void TCustomButtonPanel::SetShowAllButtons(bool value) {
  if (value == showAllButtons_) return;
  showAllButtons_ = value;
  if (buttons_.empty()) return;
  Relink();
  Repaint();
}

void TCustomButtonPanel::SetHideSelection(bool value) {
  if (value == hideSelection_) return;
  hideSelection_ = value;
  TGCustomButton* focused = FocusedButton();
  if (!PanelFocused() && focused) SetButtonSelected(focused, !value);
}

void TCustomButtonPanel::SetSecondsToRefresh(std::int32_t value) {
  secondsToRefresh_ = value;
  RearmRefreshTimer();
}

void TCustomButtonPanel::RearmRefreshTimer() {
  if (secondsToRefresh_ > 0) {
    const std::int32_t ms = CheckedMul<std::int32_t>(secondsToRefresh_, 1000);
    timerArmed_ = true;
    if (Host()) Host()->StartTimer(this, kRefreshTimer, ms);
  } else if (timerArmed_) {
    timerArmed_ = false;
    if (Host()) Host()->StopTimer(this, kRefreshTimer);
  }
}

void TCustomButtonPanel::Timer(int id) {
  if (id == kRefreshTimer && IsVisibleChain()) RedrawLevel();
}

// --- the grid

void TCustomButtonPanel::RebuildActiveList() { gridView_.assign(buttons_.begin(), buttons_.end()); }

void TCustomButtonPanel::BuildGrid() {
  if (effRows_ == 0 || effCols_ == 0 || LoadingOrReading()) return;
  if (ownUpdate_ > 0) {
    pendingRebuild_ = true;
    return;
  }
  const size_t n = static_cast<size_t>(CheckedMul<std::int32_t>(effRows_, effCols_));
  while (buttons_.size() < n) {
    const int index = static_cast<int>(buttons_.size());
    TBPButton* b = nullptr;
    if (Designing()) {
      b = new TBPButton(nullptr);
    } else {
      const std::string name = "Button" + std::to_string(index);
      b = ObjectAs<TBPButton>(FindComponent(name));
      if (b)
        b->SetPendingFree(false);
      else
        b = new TBPButton(this, name);
    }
    b->SetParent(this);
    b->SetVisible(true);
    b->SetButtonStyle(bsPictureLeft);
    b->SetButtonLayout(buttonLayout_);
    b->SetBorderWidth(buttonBorderWidth_);
    b->SetTextCharSet(buttonFontCharset_);
    buttons_.push_back(b);
    b->BLabel()->Assign(label_.get());
    b->BLabel()->SetNumber(index);
  }
  while (buttons_.size() > n) {
    TBPButton* last = buttons_.back();
    buttons_.pop_back();
    DeferredFree(last);
  }
  RebuildActiveList();
  const auto count = static_cast<std::int32_t>(ActiveButtons().size());
  focused_ = count == 0 ? 0 : std::clamp(focused_, 0, count - 1);
}

void TCustomButtonPanel::DeferredFree(TBPButton* button) {
  if (button->PressDepth() == 0) {
    button->Free();
    return;
  }
  button->SetPendingFree(true);
  if (Host())
    Host()->PostMessage(button, TScreenMessage{.Msg = BPM_FREEBUTTON});
  else
    button->SetVisible(false);
}

void TCustomButtonPanel::FreeButtons() {
  if (ownUpdate_ > 0) {
    pendingRebuild_ = true;
    return;
  }
  std::vector<TBPButton*> going;
  going.swap(buttons_);
  RebuildActiveList();
  for (auto it = going.rbegin(); it != going.rend(); ++it) DeferredFree(*it);
}

void TCustomButtonPanel::LayoutGrid() {
  cellWidth_ = cellHeight_ = gridLeft_ = gridTop_ = 0;
  if (effRows_ == 0 || effCols_ == 0) return;
  if (ownUpdate_ > 0) {
    pendingRelayout_ = true;
    return;
  }
  const TScreenRect r = GetClientRect();
  const std::int32_t w = r.Width(), h = r.Height();
  cellWidth_ = w / effCols_;
  cellHeight_ = h / effRows_;
  gridLeft_ = r.Left + (w - CheckedMul<std::int32_t>(cellWidth_, effCols_)) / 2;
  gridTop_ = r.Top + (h - CheckedMul<std::int32_t>(cellHeight_, effRows_)) / 2;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const auto row = static_cast<std::int32_t>(i) / effCols_, col = static_cast<std::int32_t>(i) % effCols_;
    buttons_[i]->SetBounds(CheckedAdd<std::int32_t>(gridLeft_ + col * cellWidth_, interval_),
                           CheckedAdd<std::int32_t>(gridTop_ + row * cellHeight_, interval_),
                           cellWidth_ - 2 * interval_, cellHeight_ - 2 * interval_);
  }
}

bool TCustomButtonPanel::FitGridToItems(std::int32_t needed) {
  if (ownUpdate_ > 0 || buttons_.empty() || (minRowCount_ == rowCount_ && minColCount_ == colCount_)) return false;
  std::int32_t r = rowCount_, c = colCount_;
  const std::int32_t r0 = rowCount_ + minRowCount_, c0 = colCount_ + minColCount_;
  while (((r - 1) * c >= needed && minRowCount_ < r) || ((c - 1) * r >= needed && minColCount_ < c)) {
    if (minColCount_ >= c || (c - 1) * r < needed) {
      --r;
    } else {
      const std::int64_t d1 = std::llabs(std::int64_t{r0} * c - std::int64_t{r - 1} * c0);
      const std::int64_t d2 = std::llabs(std::int64_t{c0} * r - std::int64_t{c - 1} * r0);
      if (d1 < d2 && (r - 1) * c >= needed && minRowCount_ < r)
        --r;
      else
        --c;
    }
  }
  if (r == effRows_ && c == effCols_) return false;
  effRows_ = r;
  effCols_ = c;
  BuildGrid();
  LayoutGrid();
  return true;
}

void TCustomButtonPanel::BeginButtonsUpdate() {
  if (ownUpdate_ == 0) pendingRelayout_ = pendingRedrawLevel_ = pendingRelink_ = pendingRebuild_ = false;
  ++ownUpdate_;
  BeginUpdate();
}

void TCustomButtonPanel::EndButtonsUpdate() {
  ScopeExit end([this] { EndUpdate(); });
  if (--ownUpdate_ != 0) return;
  ScopeExit clear([this] { pendingRelayout_ = pendingRedrawLevel_ = pendingRelink_ = pendingRebuild_ = false; });
  if (pendingRebuild_) {
    FreeButtons();
    BuildGrid();
  }
  if (pendingRelayout_) LayoutGrid();
  if (pendingRedrawLevel_)
    RedrawLevel();
  else if (pendingRelink_)
    Relink();
}

void TCustomButtonPanel::EndUpdate() {
  TBasePanel::EndUpdate();
  // Buttons bound in form mode repaint once the batch is over.
  for (TGCustomButton* b : ActiveButtons())
    if (auto* bp = ObjectAs<TBPButton>(b); bp && bp->RepaintPending()) bp->Repaint();
}

void TCustomButtonPanel::Relink() {
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  LinkButtons();
}

void TCustomButtonPanel::ApplyPanelSize() {
  for (TOnGetPanelSize* event : {&OnGetPanelSize, &OnGetPanelSizeScript}) {
    if (!*event) continue;
    std::int32_t rows = rowCount_, cols = colCount_, minRows = minRowCount_, minCols = minColCount_;
    (*event)(this, rows, cols, minRows, minCols);
    if (rows == rowCount_ && cols == colCount_ && minRows == minRowCount_ && minCols == minColCount_) continue;
    BeginButtonsUpdate();
    ScopeExit end([this] { EndButtonsUpdate(); });
    SetRowCount(rows);
    SetColCount(cols);
    if (minRows <= rowCount_) SetMinRowCount(minRows);
    if (minCols <= colCount_) SetMinColCount(minCols);
  }
}

// --- levels

TObject* TCustomButtonPanel::CurrentParent() const {
  TPathItem* item = CurrentPathItem();
  return item ? item->Object : nullptr;
}

TObject* TCustomButtonPanel::LevelObject(int index) const {
  if (!level_ || index < 0 || index >= level_->Count()) return nullptr;
  return ListObject(level_, index);
}

TList* TCustomButtonPanel::GetChilds(TObject* parentObject, bool callAfter) {
  TList* list = &defaultList_;
  if (OnGetChilds)
    if (TList* given = OnGetChilds(parentObject)) list = given;
  if (OnSuitableObject || OnSuitableObjectScript)
    for (int i = list->Count() - 1; i >= 0; --i)
      if (!SuitableItem(ListObject(list, i), false)) list->Delete(i);
  if (callAfter && AfterGetChilds) AfterGetChilds(this, list, parentObject);
  return list;
}

bool TCustomButtonPanel::HasChilds(TObject* object) {
  bool res = false;
  if (OnContainChilds) OnContainChilds(this, object, res);
  if (OnContainChildsScript) OnContainChildsScript(this, object, res);
  if (OnHaveChilds) res = OnHaveChilds(object);
  return res;
}

bool TCustomButtonPanel::SuitableItem(TObject* object, bool) {
  bool suitable = true;
  if (OnSuitableObject) OnSuitableObject(this, object, suitable);
  if (OnSuitableObjectScript) OnSuitableObjectScript(this, object, suitable);
  return suitable;
}

TGPanel* TCustomButtonPanel::GetForm(TObject* parentObject, bool& changed) {
  changed = false;
  return OnGetForm ? OnGetForm(parentObject, changed) : nullptr;
}

TObject* TCustomButtonPanel::FindButtonObject(TGCustomButton* button) {
  TObject* found = nullptr;
  for (int i = 0; level_ && i < level_->Count() && !found; ++i) {
    IPtr<IShowItem> intf;
    if (GetShowItemIntf(ListObject(level_, i), intf) && intf->GetIdent() == button->ObjID())
      found = ListObject(level_, i);
  }
  if (OnButtonObject) OnButtonObject(button, found);
  return found;
}

void TCustomButtonPanel::EnterLevel(TGCustomButton* button) {
  auto* bp = ObjectAs<TBPButton>(button);
  AddPath(bp ? bp->Data() : nullptr);
  NewLevel();
}

void TCustomButtonPanel::EnterLevelPress(TGCustomButton* sender) { EnterLevel(sender); }

void TCustomButtonPanel::NewLevel() {
  if (ownUpdate_ > 0) {
    pendingRedrawLevel_ = true;
    return;
  }
  if (OnNewPath) OnNewPath(CurrentPathItem());
  if (OnNewPathScript) OnNewPathScript(CurrentPathItem());
  PostToSelf(BPM_RELINK, 0, 0);
}

void TCustomButtonPanel::PostToSelf(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam) {
  TScreenMessage m{.Msg = msg, .WParam = wParam, .LParam = lParam};
  if (TScreenHost* host = Host())
    host->PostMessage(this, m);
  else
    Perform(m);  // without a window the panel relinks at once
}

TObject* TCustomButtonPanel::GetNeighbourObject(TObject* object, TServiceButtonType) { return object; }

bool TCustomButtonPanel::ServiceButtonNeeded(TServiceButtonType type, bool checkSet) {
  if (checkSet && !showServiceButtons_.Contains(type)) return false;
  switch (type) {
    case sbStartLevel:
      return path_.size() > 2;
    case sbUpLevel:
      return path_.size() > 1;
    case sbPgUp:
      return pageStart_ > 0;
    case sbPgDn:
      return placed_ + pageStart_ < LevelObjectCount() - 1;
    default:
      return true;
  }
}

void TCustomButtonPanel::RedrawLevel() {
  if (ownUpdate_ > 0) {
    pendingRedrawLevel_ = true;
    return;
  }
  level_ = nullptr;
  Relink();
}

void TCustomButtonPanel::SetServiceButtonLook(TServiceButtonType type, TGCustomButton* button) {
  switch (type) {
    case sbStartLevel:
      button->SetText(Translate("Home"));
      break;
    case sbUpLevel:
      button->SetText(Translate("Back"));
      button->SetImageIndex(-2);
      button->SetButtonStyle(bsPictureCenter);
      break;
    case sbPgUp:
      button->SetText("PgUp");
      button->SetImageIndex(-5);
      button->SetButtonStyle(bsPictureCenter);
      break;
    case sbPgDn:
      button->SetText("PgDn");
      button->SetImageIndex(-6);
      button->SetButtonStyle(bsPictureCenter);
      break;
    default:
      break;
  }
}

void TCustomButtonPanel::AddPath(TObject* object) {
  if (TPathItem* current = CurrentPathItem()) {
    current->PageStart = pageStart_;
    current->Focus = focused_;
  }
  path_.push_back(std::make_unique<TPathItem>(object, 0));
  path_.back()->Focus =
      (ServiceButtonNeeded(sbUpLevel, true) ? 1 : 0) + (ServiceButtonNeeded(sbStartLevel, true) ? 1 : 0);
}

void TCustomButtonPanel::ResetPath(bool force) {
  if (!force && path_.size() == 1 && !path_.front()->Object) return;
  path_.clear();
  path_.push_back(std::make_unique<TPathItem>());
  NewLevel();
}

void TCustomButtonPanel::SetFirstIndex(std::int32_t index) {
  if (index == pageStart_ || index < 0 || index >= LevelObjectCount()) return;
  pageStart_ = index;
  Relink();
}

// --- filling a page

void TCustomButtonPanel::ResetButton(TBPButton* b) {
  b->SetText("");
  b->SetDisplayedPicture(nullptr);
  b->SetImageIndex(0);
  b->SetColor(buttonColor_);
  b->SetBackGroundColor(screen::TColor(ColorValue()));
  b->SetShadowColor(0);
  b->OnButtonPress = OnButtonPressed;
  b->OnButtonPressScript = OnButtonPressedScript;
  b->OnButtonPressNotify = OnButtonPressedNotify;
  b->OnButtonPressNotifyScript = OnButtonPressedNotifyScript;
  b->SetFontColor(screen::TColor(buttonFontColor_));
  b->SetTransparent(true);
  b->OnDraw.Clear();
  b->SetData(nullptr);
  b->SetButtonStyle(bsPictureLeft);
  b->SetBorderColor(screen::TColor(buttonBorderColor_));
  if (buttonLayout_ == blGrad) b->SetGradColor(screen::TColor(buttonGradColor_));
  b->SetBorderWidth(buttonBorderWidth_);
  b->SetFontType(buttonFontType_);
  b->SetSavedText("");
  b->SetMarkers({});
  b->SetServiceType(sbNone);
  b->OnLabelDraw = MethodOf<&TCustomButtonPanel::DrawSpecLabels>(this);
}

void TCustomButtonPanel::InstallServiceButton(TServiceButtonType type, TBPButton* button) {
  SetServiceButtonLook(type, button);
  button->OnButtonPress = MethodOf<&TCustomButtonPanel::ServicePress>(this);
  button->OnButtonPressScript.Clear();
  button->OnButtonPressNotify.Clear();
  button->OnButtonPressNotifyScript.Clear();
  if (OnServiceButton) OnServiceButton(type, button);
  button->SetServiceType(type);
  button->SetVisible(true);
  button->SetEnabled(true);
  placedService_.Include(type);
}

void TCustomButtonPanel::MakeServiceButton(TServiceButtonType type, TBPButton* button) {
  InstallServiceButton(type, button);
}

void TCustomButtonPanel::ServicePress(TGCustomButton* sender) {
  auto* bp = ObjectAs<TBPButton>(sender);
  PageNavigation(bp ? bp->ServiceType() : sbNone, 1);
}

void TCustomButtonPanel::ConnectObject(TObject* object, TGCustomButton* button) {
  auto* bp = ObjectAs<TBPButton>(button);
  if (bp) bp->SetData(object);
  const bool handled = OnConnectObject && OnConnectObject(object, button);
  if (!handled) {
    IPtr<IShowItem> intf;
    if (GetShowItemIntf(object, intf)) {
      std::string caption;
      intf->GetCaption(caption);
      if (!InFormMode() || button->Text().empty()) button->SetText(caption);
      if (!InFormMode()) {
        const std::int32_t back = intf->GetBackColor();
        if (back != kShowItemNoColor && back != kNoneColor) button->SetColor(back);
        button->SetGradColor(screen::TColor(buttonGradColor_));
        const std::int32_t text = intf->GetTextColor();
        if (text != kShowItemNoColor && text != kNoneColor) button->SetFontColor(screen::TColor(text));
        button->SetButtonStyle(static_cast<TButtonStyle>(intf->GetFlags()));
        IPtr<tNewReusableBitmap> picture;
        intf->GetPicture(picture);
        if (picture && !PictureIsEmpty(picture.Get())) button->SetDisplayedPicture(picture);
      }
    }
    if (!InFormMode()) {
      button->SetBorderWidth(buttonBorderWidth_);
      button->SetShadowWidth(buttonShadowWidth_);
    }
  }
  button->SetEnabled(true);
}

void TCustomButtonPanel::ConnectButton(TObject* object, TGCustomButton* button) {
  ConnectObject(object, button);
  auto* bp = ObjectAs<TBPButton>(button);
  if (HasChilds(bp ? bp->Data() : object)) {
    button->OnButtonPress = MethodOf<&TCustomButtonPanel::EnterLevelPress>(this);
    if (bp) bp->SetMarkers(bp->Markers().Include(slSubItems));
  }
  if (bp) bp->SetSavedText(button->Text());
  if (AfterConnectObject) AfterConnectObject(object, button);
  if (AfterConnectObjectScript) AfterConnectObjectScript(object, button);
}

void TCustomButtonPanel::LinkButtons() {
  if (buttons_.empty()) return;
  if (ownUpdate_ > 0) {
    pendingRelink_ = true;
    return;
  }
  ApplyPanelSize();
  bool upStood = placedService_.Contains(sbUpLevel), startStood = placedService_.Contains(sbStartLevel);
  if (!level_) {
    defaultList_.Clear();
    level_ = GetChilds(CurrentParent(), true);
    // The single objects passed on the way down are parents that no list and
    // no path step keeps: a temporary one is freed once the descent is past
    // it. The path's own object is never freed here; the path still holds it.
    TObject* passed = nullptr;
    for (int descents = 0; goDownOnOne_ && descents < kMaxDescents && level_ && level_->Count() == 1; ++descents) {
      TObject* single = ListObject(level_, 0);
      if (!HasChilds(single)) break;
      if (level_ != &defaultList_) {
        defaultList_.Clear();
        defaultList_.Add(single);
      }
      if (OnNewPath || OnNewPathScript) {
        TPathItem step(single, 0);
        if (OnNewPath) OnNewPath(&step);
        if (OnNewPathScript) OnNewPathScript(&step);
      }
      if (auto* item = ObjectAs<TShowItem>(passed); item && item->Temporary()) delete item;
      passed = single;
      TList* children = GetChilds(single, true);
      if (!children || children->Count() == 0) {
        level_ = &defaultList_;
        break;
      }
      level_ = children;
    }
    if (!UseForm() && !level_) level_ = &defaultList_;
    TPathItem* item = CurrentPathItem();
    pageStart_ = InFormMode() ? 0 : item->PageStart;
    const std::int32_t count = LevelObjectCount();
    if (pageStart_ == kLastPageStart || pageStart_ >= count) {
      pageStart_ = count - ButtonCount();
      if (pageStart_ < 1) {
        pageStart_ = 0;
      } else {
        if (ServiceButtonNeeded(sbPgUp, true)) ++pageStart_;
        if (upStood) ++pageStart_;
        if (startStood) ++pageStart_;
      }
    }
    focused_ = item->Focus > count ? 0 : item->Focus;
  }
  bool gridChanged = false;
  if (!InFormMode()) {
    placed_ = 0;
    gridChanged = FitGridToItems(LevelObjectCount() + (ServiceButtonNeeded(sbStartLevel, true) ? 1 : 0) +
                                 (ServiceButtonNeeded(sbUpLevel, true) ? 1 : 0));
  }
  const auto active = static_cast<std::int32_t>(ActiveButtons().size());
  if (focused_ < 0 || focused_ >= active) {
    if (!InFormMode()) pageStart_ += focused_ - active + 1;
    focused_ = std::max(active - 1, 0);
  }
  if (!InFormMode()) {
    placedService_ = {};
    bool pgUpPlaced = false;
    const auto cells = static_cast<std::int32_t>(buttons_.size());
    for (std::int32_t j = 0; j < cells; ++j) {
      TBPButton* b = buttons_[static_cast<size_t>(j)];
      ResetButton(b);
      if (ServiceButtonNeeded(sbStartLevel, true) && !placedService_.Contains(sbStartLevel)) {
        MakeServiceButton(sbStartLevel, b);
        continue;
      }
      if (ServiceButtonNeeded(sbUpLevel, true) && !placedService_.Contains(sbUpLevel)) {
        MakeServiceButton(sbUpLevel, b);
        continue;
      }
      const std::int32_t p = placed_ + pageStart_;
      if (p >= LevelObjectCount()) {
        b->SetVisible(showAllButtons_);
        b->SetEnabled(false);
        if (focused_ >= j && j > 0) focused_ = std::max(placed_ - 1, 0);
        continue;
      }
      b->SetVisible(true);
      if (pageStart_ > 0 && !pgUpPlaced) {
        pgUpPlaced = true;
        if (showServiceButtons_.Contains(sbPgUp)) {
          MakeServiceButton(sbPgUp, b);
          continue;
        }
        b->SetMarkers(b->Markers().Include(slPgUp));
      }
      if (j == cells - 1 && ServiceButtonNeeded(sbPgDn, true)) {
        MakeServiceButton(sbPgDn, b);
        continue;
      }
      ConnectButton(LevelObject(p), b);
      ++placed_;
      const bool noneFollows = placed_ + pageStart_ >= LevelObjectCount();
      if ((j == cells - 1 || noneFollows) && !placedService_.Contains(sbPgDn) &&
          pageStart_ + placed_ < LevelObjectCount())
        b->SetMarkers(b->Markers().Include(slPgDn));
    }
  }
  SelectionChanged();
  if (AfterLinkButtons) AfterLinkButtons(this);
  if (AfterLinkButtonsScript) AfterLinkButtonsScript(this);
  if (gridChanged) Repaint();
}

// --- form mode

bool TCustomButtonPanel::UseForm() {
  bool changed = false;
  TGPanel* form = GetForm(CurrentParent(), changed);
  if (!changed && !form_) return false;
  TGPanel* previous = form_;
  if (changed) {
    formButtons_.clear();
    if (!form) {
      form_ = nullptr;
      if (previous) previous->Free();
      return false;
    }
    FitForm(form);
    form->SetVisible(false);
    // Bound as the form it is: designed captions stay.
    form_ = form;
  } else {
    form = form_;
  }
  for (int i = 0; i < form->ComponentCount(); ++i) {
    auto* button = ObjectAs<TGCustomButton>(form->Components(i));
    if (!button) continue;
    auto* bp = ObjectAs<TBPButton>(button);
    if (bp && bp->ServiceType() != sbNone) {
      InstallServiceButton(bp->ServiceType(), bp);
      continue;
    }
    TObject* object = FindButtonObject(button);
    button->SetEnabled(object != nullptr);
    button->OnLabelDraw = MethodOf<&TCustomButtonPanel::DrawSpecLabels>(this);
    button->OnButtonPress = OnButtonPressed;
    button->OnButtonPressScript = OnButtonPressedScript;
    button->OnButtonPressNotify = OnButtonPressedNotify;
    button->OnButtonPressNotifyScript = OnButtonPressedNotifyScript;
    if (object) ConnectButton(object, button);
    if (bp) bp->SetRepaintPending(true);
  }
  for (TBPButton* b : buttons_) b->SetVisible(false);
  if (!changed) return false;
  std::vector<TGCustomButton*> ordered;
  for (int i = 0; i < form->ControlCount(); ++i)
    if (auto* b = ObjectAs<TGCustomButton>(form->Controls(i))) ordered.push_back(b);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TGCustomButton* a, const TGCustomButton* b) { return a->TabOrder() < b->TabOrder(); });
  formButtons_ = std::move(ordered);
  form->SetVisible(true);
  if (form->Parent() != this) form->SetParent(this);
  if (previous && previous != form) previous->Free();
  return true;
}

void TCustomButtonPanel::FitForm(TVisualComponent* control) {
  if (!control) control = form_;
  if (!control) return;
  const std::int32_t ow = control->Width(), oh = control->Height(), bw = BorderWidth();
  control->SetLeft(bw);
  control->SetTop(bw);
  const std::int32_t nw = Width() - 2 * bw, nh = Height() - 2 * bw;
  if (auto* panel = ObjectAs<TBasePanel>(control))
    panel->ScaleBounds(oh, nh, ow, nw);
  else
    control->SetBounds(bw, bw, nw, nh);
  ScaleChildren(control, oh, control->Height(), ow, control->Width());
}

void ScaleChildren(TVisualComponent* root, std::int32_t oldHeight, std::int32_t newHeight, std::int32_t oldWidth,
                   std::int32_t newWidth) {
  for (int i = 0; i < root->ControlCount(); ++i) {
    TVisualComponent* child = root->Controls(i);
    if (auto* panel = ObjectAs<TBasePanel>(child)) {
      const std::int32_t ch = panel->Height(), cw = panel->Width();
      panel->ScaleBounds(oldHeight, newHeight, oldWidth, newWidth);
      ScaleChildren(panel, ch, panel->Height(), cw, panel->Width());
    } else {
      ScaleChildren(child, oldHeight, newHeight, oldWidth, newWidth);
    }
  }
}

// --- page navigation

void TCustomButtonPanel::PageNavigation(TServiceButtonType type, std::int32_t repCount) {
  if (focused_ >= 0 && !CanChangeSelection()) return;
  if (InFormMode() && NavigateObject(type)) return;
  if (TGCustomButton* focused = FocusedButton()) SetButtonSelected(focused, false);
  for (std::int32_t i = 0; i < repCount; ++i) NavigateStep(type);
  if (type == sbNone || type > sbUpLevel) Relink();
}

bool TCustomButtonPanel::NavigateObject(TServiceButtonType type) {
  if (type <= sbUpLevel) return false;
  TObject* parent = CurrentParent();
  TObject* next = GetNeighbourObject(parent, type);
  if (!next || next == parent) return false;
  TPathItem* item = CurrentPathItem();
  item->Object = next;
  item->PageStart = type == sbPgUp ? kLastPageStart : 0;
  item->Focus = 0;
  NewLevel();
  return true;
}

void TCustomButtonPanel::NavigateStep(TServiceButtonType type) {
  const auto g = static_cast<std::int32_t>(buttons_.size());
  const std::int32_t l = LevelObjectCount();
  const int stood = (placedService_.Contains(sbUpLevel) ? 1 : 0) + (placedService_.Contains(sbStartLevel) ? 1 : 0);
  switch (type) {
    case sbStartLevel:
      ResetPath(false);
      break;
    case sbUpLevel:
      if (path_.size() > 1) path_.pop_back();
      NewLevel();
      break;
    case sbPgUp:
      if (!InFormMode() && pageStart_ > 0) {
        std::int32_t start = pageStart_ - g + stood;
        if (ServiceButtonNeeded(sbPgDn, true)) ++start;
        // The page-up cell counts only when the page gone back to still has one:
        // the first page holds everything before the current start when it fits.
        if (start > 0 && ServiceButtonNeeded(sbPgUp, true)) ++start;
        pageStart_ = std::max(start, 0);
      } else if (NavigateObject(sbPgUp)) {
        std::int32_t start = l - g + 1 + stood;
        if (start >= 0 && ServiceButtonNeeded(sbPgUp, true)) ++start;
        pageStart_ = std::max(start, 0);
        focused_ = std::max(g - 1, 0);
      }
      break;
    case sbPgDn:
      if (!InFormMode() && pageStart_ + placed_ < l)
        pageStart_ += placed_;
      else
        NavigateObject(sbPgDn);
      break;
    case sbHome:
      if (pageStart_ != 0) {
        pageStart_ = 0;
        focused_ = 0;
      } else if (!NavigateObject(sbHome)) {
        SetFocusedIndex(0);
      }
      break;
    case sbEnd:
      if ((!InFormMode() && pageStart_ + placed_ < l) || !NavigateObject(sbEnd)) {
        if (InFormMode()) {
          SetFocusedIndex(static_cast<std::int32_t>(ActiveButtons().size()) - 1);
        } else {
          std::int32_t start = l - g;
          if (start > 0) start += (ServiceButtonNeeded(sbPgUp, true) ? 1 : 0) + stood;
          pageStart_ = std::max(start, 0);
          focused_ = std::max(g - 1, 0);
        }
      }
      break;
    default:
      break;
  }
}

// --- focus and selection

const std::vector<TGCustomButton*>& TCustomButtonPanel::ActiveButtons() const {
  return form_ ? formButtons_ : gridView_;
}

int TCustomButtonPanel::ActiveIndexOf(const TGCustomButton* button) const {
  const auto& list = ActiveButtons();
  const auto it = std::find(list.begin(), list.end(), button);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TGCustomButton* TCustomButtonPanel::FocusedButton() const {
  const auto& list = ActiveButtons();
  return focused_ >= 0 && focused_ < static_cast<std::int32_t>(list.size()) ? list[static_cast<size_t>(focused_)]
                                                                            : nullptr;
}

TObject* TCustomButtonPanel::GetFocusedData() const {
  auto* b = ObjectAs<TBPButton>(FocusedButton());
  return b ? b->Data() : nullptr;
}

TGCustomButton* TCustomButtonPanel::FindButtonByData(TObject* object) const {
  for (TGCustomButton* b : ActiveButtons())
    if (auto* bp = ObjectAs<TBPButton>(b); bp && bp->Data() == object) return b;
  return nullptr;
}

void TCustomButtonPanel::FocusItemByData(TObject* object) {
  hideSelection_ = savedHideSelection_ || !object;
  if (!FindButtonByData(object) && level_) {
    const int i = level_->IndexOf(object);
    if (i >= 0) SetFirstIndex(i);
  }
  if (TGCustomButton* b = FindButtonByData(object)) FocusButton(b);
}

bool TCustomButtonPanel::PanelFocused() const { return Host() && Host()->ActiveControl() == this; }

bool TCustomButtonPanel::CanChangeSelection() {
  bool allow = focused_ >= 0 && (focused_ < ButtonCount() || InFormMode());
  if (allow && !Designing()) {
    if (OnCanChangeSelection) OnCanChangeSelection(this, allow);
    if (OnCanChangeSelectionScript) OnCanChangeSelectionScript(this, allow);
  }
  return allow;
}

bool TCustomButtonPanel::SetFocusedIndex(std::int32_t index) {
  const auto& list = ActiveButtons();
  if (index < 0 || index >= static_cast<std::int32_t>(list.size()) || !list[static_cast<size_t>(index)]->Enabled())
    return false;
  if (index == focused_) return true;
  if (TGCustomButton* old = FocusedButton()) SetButtonSelected(old, false);
  focused_ = index;
  SelectionChanged();
  return true;
}

void TCustomButtonPanel::SelectionChanged() {
  if (TPathItem* item = CurrentPathItem()) item->Focus = focused_;
  TGCustomButton* b = FocusedButton();
  if (!b) return;
  if (!hideSelection_ || PanelFocused()) SetButtonSelected(b, true);
  if (OnSelectItemNotify) OnSelectItemNotify(b);
  if (OnSelectItemNotifyScript) OnSelectItemNotifyScript(b);
  if (OnSelectItem) OnSelectItem(b);
  if (OnSelectItemScript) OnSelectItemScript(b);
}

void TCustomButtonPanel::FocusButton(TGCustomButton* button) {
  if (!CanChangeSelection()) return;
  const int i = ActiveIndexOf(button);
  if (i >= 0) SetFocusedIndex(i);
}

void TCustomButtonPanel::MoveFocusStep(int direction) {
  const auto& list = ActiveButtons();
  const auto count = static_cast<std::int32_t>(list.size());
  if (count == 0) return;
  const std::int32_t before = focused_;
  std::int32_t index = focused_;
  const std::int32_t c = effCols_, r = effRows_;
  for (;;) {
    std::int32_t next = index;
    int dir = direction;
    if (InFormMode() && dir == 2) dir = 0;
    if (InFormMode() && dir == 3) dir = 1;
    switch (dir) {
      case 0:
        if (index > 0) next = index - 1;
        break;
      case 1:
        if (index < count - 1) next = index + 1;
        break;
      case 2:
        if (index / c > 0)
          next = index - c;
        else if (index > 0)
          next = (r - 1) * c + index - 1;
        break;
      case 3:
        if (index / c < r - 1)
          next = index + c;
        else if (index % c < c - 1)
          next = index % c + 1;
        break;
    }
    next = std::clamp(next, 0, count - 1);
    if (next == index) break;
    index = next;
    TGCustomButton* b = list[static_cast<size_t>(index)];
    if (b->Enabled() && (!InFormMode() || b->TabStop())) break;
  }
  TGCustomButton* landed = list[static_cast<size_t>(index)];
  focused_ = landed->Enabled() && (!InFormMode() || landed->TabStop()) ? index : before;
}

void TCustomButtonPanel::MoveFocus(int direction, int count) {
  if (!CanChangeSelection()) return;
  const std::int32_t old = focused_;
  for (int i = 0; i < count; ++i) MoveFocusStep(direction);
  const auto& list = ActiveButtons();
  const bool oldInside = old >= 0 && old < static_cast<std::int32_t>(list.size());
  TGCustomButton* now = FocusedButton();
  if (focused_ != old && oldInside && now && now->Enabled()) {
    SetButtonSelected(list[static_cast<size_t>(old)], false);
    SelectionChanged();
  } else {
    focused_ = old;
  }
}

void TCustomButtonPanel::SetButtonSelected(TGCustomButton* button, bool selected) {
  button->BeginUpdate();
  ScopeExit end([button] { button->EndUpdate(); });
  std::int32_t face, border, width;
  if (selected) {
    face = selectedButtonColor_;
    border = selectedBorderColor_;
    width = selectedBorderWidth_;
  } else {
    button->SetColor(buttonColor_);
    button->SetBorderColor(screen::TColor(buttonBorderColor_));
    button->SetBorderWidth(buttonBorderWidth_);
    if (auto* bp = ObjectAs<TBPButton>(button); bp && bp->Data()) ConnectButton(bp->Data(), button);
    face = kNoneColor;
    border = buttonBorderColor_;
    width = buttonBorderWidth_;
  }
  if (face != kNoneColor) button->SetColor(face);
  if (border != kNoneColor) button->SetBorderColor(screen::TColor(border));
  button->SetBorderWidth(width);
  button->SetShadowColor(selected ? border : 0);
  if (redrawOnChangeSelect_) button->Repaint();
}

void TCustomButtonPanel::RefreshButton(TGCustomButton* button) {
  button->BeginUpdate();
  ScopeExit end([button] { button->EndUpdate(); });
  auto* bp = ObjectAs<TBPButton>(button);
  TObject* object = bp ? bp->Data() : nullptr;
  if (!InFormMode()) {
    button->SetText("");
    button->SetDisplayedPicture(nullptr);
    button->SetColor(buttonColor_);
    button->SetFontColor(screen::TColor(buttonFontColor_));
    button->SetButtonStyle(bsPictureLeft);
    button->SetBorderColor(screen::TColor(buttonBorderColor_));
    button->SetBorderWidth(buttonBorderWidth_);
    button->SetShadowWidth(buttonShadowWidth_);
    button->SetFontType(buttonFontType_);
    button->SetGradColor(screen::TColor(buttonGradColor_));
  }
  if (object && object == GetFocusedData() && (!hideSelection_ || PanelFocused())) SetButtonSelected(button, true);
  ConnectButton(object, button);
}

bool TCustomButtonPanel::PressButtonByNumber(std::int32_t number) {
  if (InFormMode()) {
    for (TGCustomButton* b : formButtons_)
      if (b->Enabled() && b->BLabel()->Visible() && b->BLabel()->Number() == number) {
        b->PressButton();
        return true;
      }
    return false;
  }
  if (number < 0 || number >= ButtonCount() || !buttons_[static_cast<size_t>(number)]->Enabled()) return false;
  buttons_[static_cast<size_t>(number)]->PressButton();
  return true;
}

// --- messages and keys

void TCustomButtonPanel::WndProc(TScreenMessage& m) {
  switch (m.Msg) {
    case CN_KEYDOWN:
      HandleKeyMessage(m);
      return;
    case BCM_ALTCODE:
      if (!label_->Visible()) break;
      PressButtonByNumber(static_cast<std::int32_t>(m.LParam));
      m.Result = 1;
      return;
    case BCM_FOCUSCHANGED:
      TBasePanel::WndProc(m);
      FocusChanged();
      return;
    case BPM_RELINK:
      RelinkMessage(m);
      return;
    default:
      break;
  }
  TBasePanel::WndProc(m);
}

void TCustomButtonPanel::HandleKeyMessage(TScreenMessage& m) {
  const auto keyData = static_cast<std::uint32_t>(m.LParam);
  const bool alt = keyData & kKeyDataAlt;
  if (alt && (PanelFocused() || hideSelection_)) {
    TBasePanel::WndProc(m);
    return;
  }
  const int repeat = std::max(1, static_cast<int>(keyData & 0xFFFF));
  const auto key = static_cast<int>(m.WParam);
  bool handled = true;
  switch (key) {
    case kBack:
      PageNavigation(sbUpLevel, 1);
      break;
    case kEnter:
      if (TGCustomButton* b = FocusedButton()) b->PressButton();
      break;
    case kPageUp:
      PageNavigation(sbPgUp, repeat);
      break;
    case kPageDown:
      PageNavigation(sbPgDn, repeat);
      break;
    case kEnd:
      PageNavigation(sbEnd, 1);
      break;
    case kHome:
      PageNavigation(sbHome, 1);
      break;
    case kLeft:
      MoveFocus(0, repeat);
      break;
    case kUp:
      MoveFocus(2, repeat);
      break;
    case kRight:
      MoveFocus(1, repeat);
      break;
    case kDown:
      MoveFocus(3, repeat);
      break;
    default:
      if (key >= '0' && key <= '9' && processDigits_) {
        if (CanChangeSelection()) SetFocusedIndex(key - '0');
      } else {
        handled = false;
      }
  }
  if (!handled) {
    TBasePanel::WndProc(m);
    return;
  }
  NoteUserActivity();
  m.Result = 1;
}

void TCustomButtonPanel::RelinkMessage(TScreenMessage& m) {
  // The object travels in the message's object slot; WParam flags it.
  if (m.WParam != 0 && m.Object) {
    TObject* object = m.Object;
    if (TGCustomButton* b = FindButtonByData(object)) {
      RefreshButton(b);
      m.Result = 1;
      return;
    }
    if (level_ && level_->IndexOf(object) >= 0) return;
  }
  TObject* focusedData = GetFocusedData();
  if (m.LParam != 0) CurrentPathItem()->PageStart = pageStart_;
  RedrawLevel();
  if (m.LParam != 0 && FindButtonByData(focusedData) != FocusedButton()) FocusItemByData(focusedData);
  m.Result = 1;
}

void TCustomButtonPanel::FocusChanged() {
  if (selectedBorderColor_ == kNoneColor || (!hideSelection_ && !PanelFocused())) return;
  TGCustomButton* b = FocusedButton();
  if (!b) return;
  const bool focused = PanelFocused();
  if (focused && !b->Enabled()) {
    const std::int32_t before = focused_;
    MoveFocus(1, 1);
    if (focused_ != before) return;
  }
  SetButtonSelected(b, focused);
}

// --- painting, geometry, scaling

void TCustomButtonPanel::DrawSpecLabels(TGCustomButton* sender, std::int32_t x, std::int32_t y, std::int32_t w,
                                        std::int32_t) {
  auto* bp = ObjectAs<TBPButton>(sender);
  if (!bp) return;
  const std::int32_t band = label_->BandHeight();
  const std::int32_t s = band / 3;
  const std::int32_t colour = label_->Font()->ColorValue();
  const TSetOfLabels markers = bp->Markers();
  if (markers.Contains(slPgDn) && showSpecLabels_.Contains(slPgDn))
    for (std::int32_t i = 0; i <= s; ++i)
      sender->FillRectClipped(x + 1 + i, y + band / 2 - 1 + i, 2 * (s - i) + 1, 1, colour);
  if (markers.Contains(slPgUp) && showSpecLabels_.Contains(slPgUp))
    for (std::int32_t i = 0; i <= s; ++i) sender->FillRectClipped(x + s + 1 - i, y + i, 2 * i + 1, 1, colour);
  if (markers.Contains(slSubItems) && showSpecLabels_.Contains(slSubItems))
    for (std::int32_t i = 0; i <= s; ++i) sender->FillRectClipped(x + w - 4 - i, y + s - i + 1, 1, 2 * i + 1, colour);
}

void TCustomButtonPanel::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  if (width == Width() && height == Height()) {
    TBasePanel::SetBounds(left, top, width, height);
    return;
  }
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  TBasePanel::SetBounds(left, top, width, height);
  LayoutGrid();
}

void TCustomButtonPanel::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  TBasePanel::ScaleBounds(divY, mulY, divX, mulX);
  label_->Font()->SetFontType(ScaleFontType(label_->Font()->FontType(), divY, mulY));
  buttonFontType_ = ScaleFontType(buttonFontType_, divY, mulY);
  for (TBPButton* b : buttons_) b->SetFontType(buttonFontType_);
  FitForm(nullptr);
}

void TCustomButtonPanel::PaintContent() {
  TBasePanel::PaintContent();
  if (!Enabled() && !Designing()) ShadeWithColor(buttonColor_);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TBPButton)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPathItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCustomButtonPanel)
VQ_PROP(ColCount, &Self::ColCount, &Self::SetColCount);
VQ_PROP(RowCount, &Self::RowCount, &Self::SetRowCount);
VQ_PROP(MinColCount, &Self::MinColCount, &Self::SetMinColCount);
VQ_PROP(MinRowCount, &Self::MinRowCount, &Self::SetMinRowCount);
VQ_PROP(ButtonLayout, &Self::ButtonLayout, &Self::SetButtonLayout);
VQ_PROP(ButtonBorderWidth, &Self::ButtonBorderWidth, &Self::SetButtonBorderWidth);
VQ_PROP(ButtonShadowWidth, &Self::ButtonShadowWidth, &Self::SetButtonShadowWidth).Default(2);
VQ_PROP(ButtonBorderColor, &Self::ButtonBorderColor, &Self::SetButtonBorderColor);
VQ_PROP(ButtonColor, &Self::ButtonColor, &Self::SetButtonColor);
VQ_PROP(ButtonFontColor, &Self::ButtonFontColor, &Self::SetButtonFontColor);
VQ_PROP(ButtonFontType, &Self::ButtonFontType, &Self::SetButtonFontType);
VQ_PROP(ButtonFontCharset, &Self::ButtonFontCharset, &Self::SetButtonFontCharset).Default(1);
VQ_PROP(ButtonGradColor, &Self::ButtonGradColor, &Self::SetButtonGradColor);
VQ_PROP(Interval, &Self::Interval, &Self::SetInterval);
VQ_PROP(BLabel, &Self::BLabel, &Self::SetBLabel);
VQ_PROP(ShowAllButtons, &Self::ShowAllButtons, &Self::SetShowAllButtons);
VQ_PROP(ShowSpecLabels, &Self::ShowSpecLabels, &Self::SetShowSpecLabels);
VQ_PROP(SelectedButtonColor, &Self::SelectedButtonColor, &Self::SetSelectedButtonColor);
VQ_PROP(SelectedButtonBorderColor, &Self::SelectedButtonBorderColor, &Self::SetSelectedButtonBorderColor);
VQ_PROP(SelectedButtonBorderWidth, &Self::SelectedButtonBorderWidth, &Self::SetSelectedButtonBorderWidth);
VQ_PROP(ProcessDigits, &Self::ProcessDigits, &Self::SetProcessDigits);
VQ_PROP(RedrawOnChangeSelect, &Self::RedrawOnChangeSelect, &Self::SetRedrawOnChangeSelect);
VQ_PROP(ShowServiceButtons, &Self::ShowServiceButtons, &Self::SetShowServiceButtons);
VQ_PROP(HideSelection, &Self::HideSelection, &Self::SetHideSelection);
VQ_PROP(SecondsToRefresh, &Self::SecondsToRefresh, &Self::SetSecondsToRefresh);
VQ_PROP(AfterConnectObject, &Self::AfterConnectObject, &Self::AfterConnectObject);
VQ_PROP(AfterConnectObjectScript, &Self::AfterConnectObjectScript, &Self::AfterConnectObjectScript);
VQ_PROP(GoDownOnOne, &Self::GoDownOnOne, &Self::SetGoDownOnOne);
VQ_PROP(OnNewPath, &Self::OnNewPath, &Self::OnNewPath);
VQ_PROP(OnNewPathScript, &Self::OnNewPathScript, &Self::OnNewPathScript);
VQ_PROP(AfterLinkButtons, &Self::AfterLinkButtons, &Self::AfterLinkButtons);
VQ_PROP(AfterLinkButtonsScript, &Self::AfterLinkButtonsScript, &Self::AfterLinkButtonsScript);
VQ_PROP(OnCanChangeSelection, &Self::OnCanChangeSelection, &Self::OnCanChangeSelection);
VQ_PROP(OnCanChangeSelectionScript, &Self::OnCanChangeSelectionScript, &Self::OnCanChangeSelectionScript);
VQ_PROP(OnGetPanelSize, &Self::OnGetPanelSize, &Self::OnGetPanelSize);
VQ_PROP(OnGetPanelSizeScript, &Self::OnGetPanelSizeScript, &Self::OnGetPanelSizeScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(TButtonPanel)
VQ_PROP(OnGetChilds, &Self::OnGetChilds, &Self::OnGetChilds);
VQ_PROP(AfterGetChilds, &Self::AfterGetChilds, &Self::AfterGetChilds);
VQ_PROP(OnHaveChilds, &Self::OnHaveChilds, &Self::OnHaveChilds);
VQ_PROP(OnContainChilds, &Self::OnContainChilds, &Self::OnContainChilds);
VQ_PROP(OnContainChildsScript, &Self::OnContainChildsScript, &Self::OnContainChildsScript);
VQ_PROP(OnConnectObject, &Self::OnConnectObject, &Self::OnConnectObject);
VQ_PROP(OnServiceButton, &Self::OnServiceButton, &Self::OnServiceButton);
VQ_PROP(OnGetForm, &Self::OnGetForm, &Self::OnGetForm);
VQ_PROP(OnButtonPressed, &Self::OnButtonPressed, &Self::OnButtonPressed);
VQ_PROP(OnButtonPressedScript, &Self::OnButtonPressedScript, &Self::OnButtonPressedScript);
VQ_PROP(OnButtonPressedNotify, &Self::OnButtonPressedNotify, &Self::OnButtonPressedNotify);
VQ_PROP(OnButtonPressedNotifyScript, &Self::OnButtonPressedNotifyScript, &Self::OnButtonPressedNotifyScript);
VQ_PROP(OnSelectItem, &Self::OnSelectItem, &Self::OnSelectItem);
VQ_PROP(OnSelectItemScript, &Self::OnSelectItemScript, &Self::OnSelectItemScript);
VQ_PROP(OnSelectItemNotify, &Self::OnSelectItemNotify, &Self::OnSelectItemNotify);
VQ_PROP(OnSelectItemNotifyScript, &Self::OnSelectItemNotifyScript, &Self::OnSelectItemNotifyScript);
VQ_PROP(OnSuitableObject, &Self::OnSuitableObject, &Self::OnSuitableObject);
VQ_PROP(OnSuitableObjectScript, &Self::OnSuitableObjectScript, &Self::OnSuitableObjectScript);
VQ_PROP(OnGetPanelSize, &Self::OnGetPanelSize, &Self::OnGetPanelSize);
VQ_PROP(OnGetPanelSizeScript, &Self::OnGetPanelSizeScript, &Self::OnGetPanelSizeScript);
VQ_END_CLASS

}  // namespace vq
