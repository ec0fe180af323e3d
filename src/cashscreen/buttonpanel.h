// The button panel: the objects of one level of a hierarchy (menu groups and
// dishes, selector entries, reference items) as a grid of equal buttons.
// A level with more objects than cells is shown page by page; a press on an
// object with children descends; service buttons go back to the start, up
// one level and page up or down; small markers show where more objects are.
// A level may instead be shown on a designed form whose buttons are bound to
// the level's objects by ident. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bbuttons.h"
#include "rtl/list.h"

namespace vq {

class TCustomButtonPanel;

VQ_ENUM(TServiceButtonType, sbNone, sbStartLevel, sbUpLevel, sbPgUp, sbPgDn, sbHome, sbEnd);
VQ_SET(TSetOfButtons, TServiceButtonType);
VQ_ENUM(TSpecLabels, slPgUp, slPgDn, slSubItems);
VQ_SET(TSetOfLabels, TSpecLabels);

// Posted to the panel: rebuild the page (WParam an object to refresh, or 0;
// LParam keeps the position), and to a grid button: free yourself.
inline constexpr std::uint32_t BPM_RELINK = 1285;
inline constexpr std::uint32_t BPM_FREEBUTTON = 1286;
// A saved page start that means "the last page".
inline constexpr std::int32_t kLastPageStart = 1000000000;

// One step of the way down: the level's object, an interface a handler may
// attach, and the page and focus to return to.
class TPathItem : public TObject {
  VQ_OBJECT(TPathItem, TObject)

 public:
  TPathItem(TObject* object = nullptr, std::int32_t pageStart = 0) : Object(object), PageStart(pageStart) {}
  TObject* Object = nullptr;
  IPtr<IInterface> Intf;
  std::int32_t PageStart = 0;
  std::int32_t Focus = 0;
};

VQ_EVENT(TOnGetChilds, TList*(TObject* ParentObject));
VQ_EVENT(TOnHaveChilds, bool(TObject* Obj));
VQ_EVENT(TOnContainChilds, void(TCustomButtonPanel* Sender, TObject* Obj, bool& res));
VQ_EVENT(tAfterGetChilds, void(TCustomButtonPanel* Sender, TList*& ChildList, TObject* ParentObject));
VQ_EVENT(TOnConnectObject, bool(TObject* Obj, TGCustomButton* Button));
VQ_EVENT(TAfterConnectObject, void(TObject* Obj, TGCustomButton* Button));
VQ_EVENT(TOnServiceButtons, void(TServiceButtonType ServiceButtonType, TGCustomButton* Button));
VQ_EVENT(TOnGetForm, TGPanel*(TObject* ParentObject, bool& Changed));
VQ_EVENT(tOnSuitableObject, void(TBasePanel* Sender, TObject* Obj, bool& Suitable));
VQ_EVENT(tOnNewPath, void(TPathItem* PathItem));
VQ_EVENT(tOnCanChangeSelection, void(TCustomButtonPanel* Sender, bool& Allow));
VQ_EVENT(TOnGetPanelSize, void(TCustomButtonPanel* Sender, std::int32_t& RowCount, std::int32_t& ColCount,
                               std::int32_t& MinRowCount, std::int32_t& MinColCount));

// A cell of the grid (or a button of a designed form the panel binds).
class TBPButton : public TGButton {
  VQ_OBJECT(TBPButton, TGButton)

 public:
  explicit TBPButton(TComponent* owner = nullptr) : TGButton(owner) {}
  // The name is set before and after the creation.
  TBPButton(TComponent* owner, const std::string& name);

  // The object the button shows (not owned), null for none.
  TObject* Data() const { return data_; }
  void SetData(TObject* object) { data_ = object; }
  TSetOfLabels Markers() const { return markers_; }
  void SetMarkers(TSetOfLabels value) { markers_ = value; }
  TServiceButtonType ServiceType() const { return serviceType_; }
  void SetServiceType(TServiceButtonType value) { serviceType_ = value; }
  bool PendingFree() const { return pendingFree_; }
  void SetPendingFree(bool value) { pendingFree_ = value; }
  const std::string& SavedText() const { return savedText_; }
  void SetSavedText(const std::string& value) { savedText_ = value; }
  bool RepaintPending() const { return repaintPending_; }
  void SetRepaintPending(bool value) { repaintPending_ = value; }

  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  bool IsPressable() const override;
  void DoLabelDraw(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  void PaintFrame() override;
  void Loaded() override;
  void PaintContent() override;

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  TObject* data_ = nullptr;
  TSetOfLabels markers_;
  TServiceButtonType serviceType_ = sbNone;
  bool pendingFree_ = false;
  std::string savedText_;
  bool repaintPending_ = false;
};

class TCustomButtonPanel : public TBasePanel {
  VQ_OBJECT(TCustomButtonPanel, TBasePanel)

 public:
  explicit TCustomButtonPanel(TComponent* owner = nullptr);
  ~TCustomButtonPanel() override;
  void BeforeDestruction() override;
  void Loaded() override;

  // --- published values
  std::int32_t ColCount() const { return colCount_; }
  void SetColCount(std::int32_t value);
  std::int32_t RowCount() const { return rowCount_; }
  void SetRowCount(std::int32_t value);
  std::int32_t MinColCount() const { return minColCount_; }
  void SetMinColCount(std::int32_t value);
  std::int32_t MinRowCount() const { return minRowCount_; }
  void SetMinRowCount(std::int32_t value);
  std::int32_t EffectiveColCount() const { return effCols_; }
  std::int32_t EffectiveRowCount() const { return effRows_; }
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t value);
  void SetBorderWidth(std::int32_t value) override;
  void SetColor(std::int32_t value) override;
  TButtonLayout ButtonLayout() const { return buttonLayout_; }
  void SetButtonLayout(TButtonLayout value);
  std::int32_t ButtonBorderWidth() const { return buttonBorderWidth_; }
  void SetButtonBorderWidth(std::int32_t value);
  std::int32_t ButtonShadowWidth() const { return buttonShadowWidth_; }
  void SetButtonShadowWidth(std::int32_t value);
  screen::TColor ButtonBorderColor() const { return screen::TColor(buttonBorderColor_); }
  void SetButtonBorderColor(screen::TColor value);
  screen::TColor ButtonColor() const { return screen::TColor(buttonColor_); }
  void SetButtonColor(screen::TColor value);
  screen::TColor ButtonFontColor() const { return screen::TColor(buttonFontColor_); }
  void SetButtonFontColor(screen::TColor value);
  TFontType ButtonFontType() const { return buttonFontType_; }
  void SetButtonFontType(TFontType value) { buttonFontType_ = value; }
  std::uint8_t ButtonFontCharset() const { return buttonFontCharset_; }
  void SetButtonFontCharset(std::uint8_t value) { buttonFontCharset_ = value; }
  screen::TColor ButtonGradColor() const { return screen::TColor(buttonGradColor_); }
  void SetButtonGradColor(screen::TColor value) { buttonGradColor_ = value.Value(); }
  TButtonLabel* BLabel() const { return label_.get(); }
  void SetBLabel(TButtonLabel* value);
  bool ShowAllButtons() const { return showAllButtons_; }
  void SetShowAllButtons(bool value);
  TSetOfLabels ShowSpecLabels() const { return showSpecLabels_; }
  void SetShowSpecLabels(TSetOfLabels value) { showSpecLabels_ = value; }
  screen::TColor SelectedButtonColor() const { return screen::TColor(selectedButtonColor_); }
  void SetSelectedButtonColor(screen::TColor value) { selectedButtonColor_ = value.Value(); }
  screen::TColor SelectedButtonBorderColor() const { return screen::TColor(selectedBorderColor_); }
  void SetSelectedButtonBorderColor(screen::TColor value) { selectedBorderColor_ = value.Value(); }
  std::int32_t SelectedButtonBorderWidth() const { return selectedBorderWidth_; }
  void SetSelectedButtonBorderWidth(std::int32_t value) { selectedBorderWidth_ = value; }
  bool ProcessDigits() const { return processDigits_; }
  void SetProcessDigits(bool value) { processDigits_ = value; }
  bool RedrawOnChangeSelect() const { return redrawOnChangeSelect_; }
  void SetRedrawOnChangeSelect(bool value) { redrawOnChangeSelect_ = value; }
  TSetOfButtons ShowServiceButtons() const { return showServiceButtons_; }
  void SetShowServiceButtons(TSetOfButtons value) { showServiceButtons_ = value; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  std::int32_t SecondsToRefresh() const { return secondsToRefresh_; }
  // Arms the refresh timer; SecondsToRefresh x 1000 beyond 32 bits raises EIntOverflow.
  void SetSecondsToRefresh(std::int32_t value);
  bool GoDownOnOne() const { return goDownOnOne_; }
  void SetGoDownOnOne(bool value) { goDownOnOne_ = value; }

  // --- the grid
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TBPButton* Buttons(int index) const { return buttons_.at(static_cast<size_t>(index)); }
  std::int32_t CellWidth() const { return cellWidth_; }
  std::int32_t CellHeight() const { return cellHeight_; }
  std::int32_t GridLeft() const { return gridLeft_; }
  std::int32_t GridTop() const { return gridTop_; }
  void BuildGrid();
  void LayoutGrid();
  // Shrinks the grid toward the minimums while needed cells still fit; true when it changed.
  bool FitGridToItems(std::int32_t needed);
  void FreeButtons();
  // Frees a grid button now, or once its press action is over.
  void DeferredFree(TBPButton* button);
  void BeginButtonsUpdate();
  void EndButtonsUpdate();
  void EndUpdate() override;
  void Relink();
  void LinkButtons();

  // --- levels and pages
  std::int32_t PageStart() const { return pageStart_; }
  std::int32_t PlacedObjects() const { return placed_; }
  TSetOfButtons PlacedServiceButtons() const { return placedService_; }
  int PathCount() const { return static_cast<int>(path_.size()); }
  TPathItem* CurrentPathItem() const { return path_.empty() ? nullptr : path_.back().get(); }
  TObject* CurrentParent() const;
  TObject* LevelObject(int index) const;
  int LevelObjectCount() const { return level_ ? level_->Count() : 0; }
  bool InFormMode() const { return form_ != nullptr; }
  TGPanel* CurrentForm() const { return form_; }
  void AddPath(TObject* object);
  void ResetPath(bool force);
  void SetFirstIndex(std::int32_t index);
  void PageNavigation(TServiceButtonType type, std::int32_t repCount);

  // --- focus
  std::int32_t FocusedIndex() const { return focused_; }
  TGCustomButton* FocusedButton() const;
  TObject* GetFocusedData() const;
  void FocusItemByData(TObject* object);
  TGCustomButton* FindButtonByData(TObject* object) const;
  bool CanChangeSelection();
  bool SetFocusedIndex(std::int32_t index);
  void FocusButton(TGCustomButton* button);
  void MoveFocus(int direction, int count);
  void SetButtonSelected(TGCustomButton* button, bool selected);
  void RefreshButton(TGCustomButton* button);
  bool PressButtonByNumber(std::int32_t number);
  bool PanelFocused() const;

  // --- virtual operations
  virtual TList* GetChilds(TObject* parentObject, bool callAfter);
  virtual TGPanel* GetForm(TObject* parentObject, bool& changed);
  virtual TObject* FindButtonObject(TGCustomButton* button);
  virtual void EnterLevel(TGCustomButton* button);
  virtual void ConnectObject(TObject* object, TGCustomButton* button);
  virtual void NewLevel();
  virtual void SelectionChanged();
  virtual TObject* GetNeighbourObject(TObject* object, TServiceButtonType type);
  virtual bool ServiceButtonNeeded(TServiceButtonType type, bool checkSet);
  virtual bool HasChilds(TObject* object);
  virtual bool SuitableItem(TObject* object, bool forEnable);
  virtual void RedrawLevel();
  virtual void SetServiceButtonLook(TServiceButtonType type, TGCustomButton* button);

  // The marker painter every grid and form button draws its badge band with.
  void DrawSpecLabels(TGCustomButton* sender, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  void PaintContent() override;
  void LanguageChanged() override { RedrawLevel(); }
  void Timer(int id) override;

  // --- events
  TOnGetChilds OnGetChilds;
  tAfterGetChilds AfterGetChilds;
  TOnHaveChilds OnHaveChilds;
  TOnContainChilds OnContainChilds, OnContainChildsScript;
  TOnConnectObject OnConnectObject;
  TAfterConnectObject AfterConnectObject, AfterConnectObjectScript;
  TOnServiceButtons OnServiceButton;
  TOnGetForm OnGetForm;
  // Form mode: may change the object a designed button is bound to.
  std::function<void(TGCustomButton* button, TObject*& object)> OnButtonObject;
  TOnButtonPress OnSelectItem, OnSelectItemScript, OnSelectItemNotify, OnSelectItemNotifyScript;
  tOnSuitableObject OnSuitableObject, OnSuitableObjectScript;
  tOnNewPath OnNewPath, OnNewPathScript;
  TOnButtonPress OnButtonPressed, OnButtonPressedScript, OnButtonPressedNotify, OnButtonPressedNotifyScript;
  tOnCanChangeSelection OnCanChangeSelection, OnCanChangeSelectionScript;
  TOnGetPanelSize OnGetPanelSize, OnGetPanelSizeScript;
  TNotifyEvent AfterLinkButtons, AfterLinkButtonsScript;

 protected:
  void WndProc(TScreenMessage& message) override;
  // The buttons focus and keys work on: the form's in form mode, else the grid.
  const std::vector<TGCustomButton*>& ActiveButtons() const;
  // The page's button for an object (ConnectObject, then markers and saved text).
  void ConnectButton(TObject* object, TGCustomButton* button);
  void ResetButton(TBPButton* button);

 private:
  void ApplyPanelSize();
  void ApplyLabelToButtons();
  void RearmRefreshTimer();
  bool UseForm();
  // Fits the control (the current form when null) inside the border, scaling what is on it.
  void FitForm(TVisualComponent* control);
  void InstallServiceButton(TServiceButtonType type, TBPButton* button);
  void MakeServiceButton(TServiceButtonType type, TBPButton* button);
  void ServicePress(TGCustomButton* sender);
  void EnterLevelPress(TGCustomButton* sender);
  bool NavigateObject(TServiceButtonType type);
  void NavigateStep(TServiceButtonType type);
  void MoveFocusStep(int direction);
  void HandleKeyMessage(TScreenMessage& message);
  void RelinkMessage(TScreenMessage& message);
  void FocusChanged();
  void PostToSelf(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam);
  int ActiveIndexOf(const TGCustomButton* button) const;
  void RebuildActiveList();

  std::int32_t interval_ = 0;
  std::int32_t effCols_ = 2, effRows_ = 2;
  std::int32_t colCount_ = 2, rowCount_ = 2, minColCount_ = 2, minRowCount_ = 2;
  bool processDigits_ = true;
  std::int32_t cellWidth_ = 0, cellHeight_ = 0, gridLeft_ = 0, gridTop_ = 0;
  TButtonLayout buttonLayout_ = blDefault;
  std::int32_t buttonBorderWidth_ = 0;
  std::int32_t buttonColor_, buttonFontColor_;
  std::uint8_t buttonFontCharset_ = 1;
  std::int32_t buttonBorderColor_;
  TFontType buttonFontType_ = ftProp8;
  std::int32_t buttonGradColor_, selectedBorderColor_;
  std::int32_t selectedBorderWidth_ = 0;
  std::unique_ptr<TButtonLabel> label_;
  TList defaultList_;
  std::int32_t pageStart_ = 0;
  bool showAllButtons_ = false;
  TSetOfButtons placedService_;
  TSetOfButtons showServiceButtons_;
  TSetOfLabels showSpecLabels_;
  bool hideSelection_ = false;
  bool goDownOnOne_ = false;
  std::int32_t secondsToRefresh_ = 0;
  bool timerArmed_ = false;
  std::int32_t selectedButtonColor_;
  std::int32_t buttonShadowWidth_ = 2;
  bool savedHideSelection_ = false;
  TList* level_ = nullptr;
  std::vector<TBPButton*> buttons_;
  std::vector<std::unique_ptr<TPathItem>> path_;
  std::vector<TGCustomButton*> formButtons_;
  std::vector<TGCustomButton*> gridView_;
  std::int32_t focused_ = 0;
  std::int32_t placed_ = 0;
  int ownUpdate_ = 0;
  bool pendingRelayout_ = false, pendingRedrawLevel_ = false, pendingRelink_ = false, pendingRebuild_ = false;
  bool redrawOnChangeSelect_ = false;
  TGPanel* form_ = nullptr;
};

// Scales the panels inside root from the old to the new size; each panel's
// own children then scale with that panel's size before and after.
void ScaleChildren(TVisualComponent* root, std::int32_t oldHeight, std::int32_t newHeight, std::int32_t oldWidth,
                   std::int32_t newWidth);

// The panel the designers place.
class TButtonPanel : public TCustomButtonPanel {
  VQ_OBJECT(TButtonPanel, TCustomButtonPanel)

 public:
  explicit TButtonPanel(TComponent* owner = nullptr) : TCustomButtonPanel(owner) {}
};

}  // namespace vq
