// The check view: the cash-screen component that shows a list of check items
// one under the other, each drawn by its view item with the line formats of
// the view's format. It scrolls, keeps a current item that keys, taps and
// drags move, may show a blinking caption line above the items, fills the
// space under the last item with empty lines, and offers events through which
// a screen form changes colours, hides items and vetoes a change of the
// current item. GUI thread only: the move counter and blink phase are shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checkview/formatpanel.h"
#include "domain/halls/screenforms.h"

namespace vq {

class TCheckItemList;
class TEmptyLine;
class TCaptionLine;

VQ_ENUM(TEditType, etInsert, etRemove, etChange);
VQ_ENUM(TVerifyType, vtBeforeSave, vtBill, vtFirstPay, vtPrintReceipt, vtDeleteReceipt, vtNewQuickCheck, vtAfterReceipt,
        vtAfterPay);

VQ_EVENT(TBeforeCurItemChanged, void(TObject* Sender, std::int32_t NewItem, bool& Allow));
VQ_EVENT(TOnGetColors,
         void(TObject* Sender, TObject* CheckItem, bool Selected, std::uint32_t& Color, std::uint32_t& FontColor));
VQ_EVENT(TOnSuitableObject, void(TBasePanel* Sender, TObject* Obj, bool& Suitable));
VQ_EVENT(TOnBeforeCheckViewEdit, void(TObject* Sender, TEditType AEditType, TObject* AObjectBef, TObject* AObjectAft,
                                      bool& AAllow, std::string& AMessage));
VQ_EVENT(TOnAfterCheckViewEdit, void(TObject* Sender, TEditType AEditType, TObject* AObjectBef, TObject* AObjectAft));
VQ_EVENT(TOnOrderVerify, void(TObject* Sender, TVerifyType AVerifyType, std::int32_t oper, bool& AContinue));

// The window timer of the caption blink and its period.
inline constexpr int kCaptionBlinkTimer = 12;
inline constexpr int kCaptionBlinkPeriod = 1000;

// The row of one item in the unscrolled column.
struct TItemPosition {
  std::int32_t Top = 0;
  std::int32_t Height = 0;
};

class TCheckView : public TFormatPanelBase {
  VQ_OBJECT(TCheckView, TFormatPanelBase)

 public:
  explicit TCheckView(TComponent* owner = nullptr);
  ~TCheckView() override;

  // --- published
  std::int32_t ScrollBarWidth() const { return scrollBarWidth_; }
  void SetScrollBarWidth(std::int32_t value);
  TVQ7FormType FormType() const { return formType_; }
  // Also the format key of the view's format (54, 74, 101, else 7).
  void SetFormType(TVQ7FormType value);
  bool CaptionBlink() const { return captionBlink_; }
  void SetCaptionBlink(bool value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  const std::string& Caption() const { return caption_; }
  // Also the caption line's text.
  void SetCaption(const std::string& value);
  const std::string& Format() const { return format_; }
  // A changed text loads the format panel from it.
  void SetFormat(const std::string& value);

  TNotifyEvent CurItemChanged, CurItemChangedScript;
  TBeforeCurItemChanged BeforeCurItemChanged, BeforeCurItemChangedScript;
  TNotifyEvent OnCaptionClick, OnCaptionClickScript;
  TOnGetColors OnGetColors;
  TOnSuitableObject OnSuitableObject, OnSuitableObjectScript;
  TOnBeforeCheckViewEdit OnBeforeCheckViewEdit;
  TOnAfterCheckViewEdit OnAfterCheckViewEdit;
  TOnOrderVerify OnOrderVerify;

  // --- state
  TDfmFormat* FormatPanel() const { return formatPanel_; }
  TCheckItemList* Items() const { return items_; }
  TEmptyLine* EmptyLine() const { return emptyLine_.get(); }
  TCaptionLine* CaptionLine() const { return captionLine_.get(); }
  std::int32_t ItemIndex() const { return itemIndex_; }
  bool ShowCaption() const { return showCaption_; }
  std::int32_t CaptionHeight() const { return captionHeight_; }
  std::int32_t ScrollPos() const { return scrollPos_; }
  const std::vector<TItemPosition>& Positions() const { return positions_; }
  bool BlinkTimerRunning() const { return blinkTimer_; }

  // Shows another list; the view owns it from now on (detaching its items when it goes).
  void SetItems(TCheckItemList* List);
  void CalcItemPositions();
  // Loads the format panel when it has no first line yet; true when it has one.
  bool EnsureFormat();
  void Renumber(std::int32_t Index);
  void SetItemIndex(std::int32_t Index);
  void SetShowCaption(bool Value);
  void PaintCaption();
  void InvalidateScrollBar();
  TCheckItem* GetCurItem() const;
  // 0 up, 1 down, 2 first, 3 last, 4 page down, 5 page up.
  std::int32_t GetMoveTarget(int Direction);
  void MoveSelection(int Direction, bool Repaint);
  void SelectIndex(std::int32_t Index);
  void SelectItem(TCheckItem* Item);
  void SelectNearestOfClass(TClass Class);
  void FireCurItemChanged();
  bool AskBeforeCurItemChanged(std::int32_t NewIndex);
  void RepaintItem(std::int32_t Index, bool Selected);
  std::int32_t ItemAtY(std::int32_t Y) const;
  std::int32_t ItemTop(std::int32_t Index) const;
  bool CanScrollUp() const { return scrollPos_ > 0; }
  bool CanScrollDown() const;
  void ClickElementAt(std::int32_t Index, std::int32_t X, std::int32_t Y);

  // --- panel operations
  TScreenRect GetClientRect() const override;
  void Repaint() override;
  void PaintFrame() override;
  void PaintContent() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void DoMouseMove(std::int32_t x, std::int32_t y) override;
  void DoMouseUp(std::int32_t x, std::int32_t y) override;
  void DoMouseLeave(std::int32_t x, std::int32_t y) override;
  // Holds repaints and current-item events back until the matching EndUpdate.
  void BeginUpdate();
  void EndUpdate() override;
  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  void Timer(int id) override;
  bool IsEmpty() const override { return false; }

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  std::int32_t ItemHeightOf(std::int32_t index);
  std::int32_t ClientHeightNow() const;
  std::int32_t ContentHeight() const;
  bool Updating() const;
  void StartBlinkTimer();
  void StopBlinkTimer();
  void UpdateCaptionHeight();
  void ScrollBy(std::int32_t dy, std::int32_t index);
  void EndDrag(std::int32_t y);

  std::int32_t scrollBarWidth_ = 7;
  TVQ7FormType formType_ = ftUnknown;
  bool captionBlink_ = false;
  bool hideSelection_ = false;
  std::string caption_;
  std::string format_;
  TDfmFormat* formatPanel_ = nullptr;
  TCheckItemList* items_ = nullptr;
  std::unique_ptr<TEmptyLine> emptyLine_;
  std::unique_ptr<TCaptionLine> captionLine_;
  std::int32_t itemIndex_ = 0;
  bool showCaption_ = false;
  std::int32_t captionHeight_ = 0;
  std::int32_t scrollPos_ = 0;
  std::vector<TItemPosition> positions_;
  bool blinkTimer_ = false;
  bool changePending_ = false;
  bool repaintPending_ = false;
  int updateDepth_ = 0;
  bool paintingCaption_ = false;
  bool paintingScrollBar_ = false;
  bool pressed_ = false;
  std::int32_t pressScroll_ = 0, pressY_ = 0, pressIndex_ = -1;
  bool takesDoubleClicks_ = true;
};

// Registers TCheckView and TDfmFormat (with the format classes) for streaming.
void RegisterCheckViewClasses();
// The program setting that names the folder of relative picture file names
// of formats (empty: the working folder).
inline constexpr const char* kPicturesFolderSetting = "CheckViewPicturesFolder";
// A program's start-up: the classes above, the pictures folder from the
// program's settings, and the filter by which the field-name rows offer only
// the properties that the view items of an item class admit. The rows
// themselves (RegisterFormatFieldEditors) belong to programs with an
// inspector, so that a program showing screens does not link one.
void InstallCheckView();
// Whether the view item of items of itemClass admits the property (true for
// classes no view item renders).
bool ViewAdmitsProperty(TClass itemClass, const TPropInfo* prop);

}  // namespace vq
