// Tabbed areas in the screens' own style: the tabs are a one- or three-row
// menu panel over the control's items, the pages are tab sheets. A tab
// control shares one sheet between its tabs (the screen reacts to OnChange);
// a page control has a sheet per tab and shows the selected one. Both switch
// by operation codes. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/menupanel.h"

namespace vq {

class TGCustomTabControl;
class TGPageControl;

VQ_ENUM(TTabPosition, tpTop, tpBottom);
VQ_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons);
VQ_EVENT(TTabChangingEvent, void(TObject* Sender, bool& AllowChange));

// Operations that step a page control to its next and previous visible page.
inline constexpr std::int32_t kOpNextPage = 143;
inline constexpr std::int32_t kOpPreviousPage = 144;

class TGTabSheet : public TGPanel {
  VQ_OBJECT(TGTabSheet, TGPanel)

 public:
  explicit TGTabSheet(TComponent* owner = nullptr);
  ~TGTabSheet() override;

  TGPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TGPageControl* control);
  std::int32_t PageIndex() const;
  // Moves the sheet in its control's pages; beyond the last page raises EListError.
  void SetPageIndex(std::int32_t value);
  // The tab's place among the shown tabs, -1 when its tab is not shown.
  std::int32_t TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);
  bool TabShown() const { return tabShown_; }
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool value);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  std::int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(std::int32_t value);
  // Set by the control on creation, without passing the value to the items.
  void InitFromItem(const std::string& caption, std::int32_t imageIndex) {
    caption_ = caption;
    imageIndex_ = imageIndex;
  }
  std::int32_t Operation = 0;

  void Loaded() override;
  void DoShow() override;
  void DoHide() override;

  TNotifyEvent SheetOnShow, SheetOnShowScript, SheetOnHide, SheetOnHideScript;

 private:
  friend class TGCustomTabControl;
  friend class TGPageControl;
  void UpdateTabShown();
  TGPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  bool tabShown_ = false;
  bool highlighted_ = false;
  std::string caption_;
  std::int32_t imageIndex_ = 0;
};

// The tab row: a menu panel over a copy of the control's items.
class TTabMenuPanel : public tMenuPanel {
  VQ_OBJECT(TTabMenuPanel, tMenuPanel)

 public:
  explicit TTabMenuPanel(TComponent* owner = nullptr);
  void ConnectObject(TObject* object, TGCustomButton* button) override;
  void SelectionChanged() override;
  void PaintFrame() override;
  void TabPress(TGCustomButton* button);

 private:
  TGCustomTabControl* Control() const;
};

class TGCustomTabControl : public TBasePanel {
  VQ_OBJECT(TGCustomTabControl, TBasePanel)

 public:
  explicit TGCustomTabControl(TComponent* owner = nullptr);
  ~TGCustomTabControl() override;

  TMenuItems* Items() const { return items_.get(); }
  void SetItems(TMenuItems* value) { items_->Assign(value); }
  std::int16_t TabHeight() const { return tabHeight_; }
  void SetTabHeight(std::int16_t value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle value);
  TTabPosition TabPosition() const { return tabPosition_; }
  // A bottom position needs the tab style: raises EInvalidOperation otherwise.
  void SetTabPosition(TTabPosition value);
  std::int32_t TabIndexValue() const { return tabIndex_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TGTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
  TTabMenuPanel* TabRow() const { return row_; }

  virtual TGTabSheet* GetSheet(TGMenuItem* item);
  virtual void RemoveSheet(TGTabSheet* sheet);
  virtual bool IsPageEnabled(int index) { return true; }
  virtual void SetActiveSheet(TGTabSheet* sheet);
  virtual void UpdateActivePage() {}
  virtual void Change();
  bool CanChange();

  TGTabSheet* CreateSheet(TGMenuItem* item);
  void BuildTabRow();
  void ItemsChanged(int kind, TGMenuItem* item);
  void Loaded() override;
  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  void PaintFrame() override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  TNotifyEvent OnChange, OnChangeScript;
  TTabChangingEvent OnChanging;

 protected:
  void WndProc(TScreenMessage& message) override;

  std::vector<TGTabSheet*> pages_;
  std::int32_t tabIndex_ = -1;
  TGTabSheet* sheet_ = nullptr;

 private:
  friend class TGTabSheet;
  std::unique_ptr<TMenuItems> items_;
  std::int16_t tabHeight_ = 32;
  bool multiLine_ = false;
  TTabStyle style_ = tsTabs;
  TTabPosition tabPosition_ = tpTop;
  TTabMenuPanel* row_ = nullptr;
};

class TGTabControl : public TGCustomTabControl {
  VQ_OBJECT(TGTabControl, TGCustomTabControl)

 public:
  explicit TGTabControl(TComponent* owner = nullptr) : TGCustomTabControl(owner) {}
};

class TGPageControl : public TGCustomTabControl {
  VQ_OBJECT(TGPageControl, TGCustomTabControl)

 public:
  explicit TGPageControl(TComponent* owner = nullptr);
  ~TGPageControl() override;

  TGTabSheet* ActivePage() const { return activePage_; }
  std::int32_t ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }
  void SetActivePageIndex(std::int32_t value);
  void SetActivePage(TGTabSheet* page);

  TGTabSheet* GetSheet(TGMenuItem* item) override;
  void RemoveSheet(TGTabSheet* sheet) override;
  bool IsPageEnabled(int index) override { return Pages(index)->Enabled(); }
  void SetActiveSheet(TGTabSheet* sheet) override { ChangeActivePage(sheet); }
  void UpdateActivePage() override;
  void Change() override;
  void Loaded() override;
  // The sheets in page order.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  void ChangeActivePage(TGTabSheet* page);
  // Steps to the next (+1) or previous (-1) page with a visible tab, wrapping.
  void StepPage(int direction);

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  friend class TGTabSheet;
  void AdoptChildSheets();
  TGTabSheet* activePage_ = nullptr;
  std::int32_t pendingIndex_ = -1;
  bool changing_ = false;
};

}  // namespace vq
