// Stored cash-station forms: the design form class every stored form is rooted
// in, the non-visual keeper of the form's event scripts, the in-place caption
// typing of buttons while designing, and reading and writing a stored form's
// text. Reading creates only registered cash-screen classes (and the event
// storage); a child naming any other class is skipped. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "designers/forms/cashform.h"
#include "rtl/stringlist.h"

namespace vq {

class tEventList;

// The root class of the design form and of every stored form. Only its
// published properties are streamed: nothing is written beside them.
VQ_ENUM(TScrollBarStyle, ssRegular, ssFlat, ssHotTrack);

// A form's scroll bar as the stored text keeps it ("HorzScrollBar.Range =
// 800"): the values are kept and written again; the manager draws no scroll
// bars of a stored form.
class TControlScrollBar : public TPersistent {
  VQ_OBJECT(TControlScrollBar, TPersistent)

 public:
  void Assign(TPersistent* source) override;
  std::int32_t ButtonSize = 0;
  screen::TColor Color{static_cast<std::int32_t>(0xFF000014)};  // clBtnHighlight
  std::int32_t Increment = 8;
  std::int32_t Margin = 0;
  bool ParentColor = true;
  std::int32_t Position = 0;
  std::int32_t Range = 0;
  bool Smooth = false;
  std::int32_t Size = 0;
  TScrollBarStyle Style = ssRegular;
  std::int32_t ThumbSize = 0;
  bool Tracking = false;
  bool Visible = true;
};

class TvqStoredForm : public Tvq7CashForm {
  VQ_OBJECT(TvqStoredForm, Tvq7CashForm)

 public:
  explicit TvqStoredForm(TComponent* owner = nullptr);
  ~TvqStoredForm() override;

  TControlScrollBar* HorzScrollBar() const { return horzScrollBar_.get(); }
  void SetHorzScrollBar(TControlScrollBar* value) { horzScrollBar_->Assign(value); }
  TControlScrollBar* VertScrollBar() const { return vertScrollBar_.get(); }
  void SetVertScrollBar(TControlScrollBar* value) { vertScrollBar_->Assign(value); }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value) { autoScroll_ = value; }
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value) { ctl3D_ = value; }

  TNotifyEvent OnActivate, OnDeactivate, OnDblClick, OnPaint, OnResize;
  TNotifyEvent OnKeyDown, OnKeyPress, OnKeyUp, OnMouseDown, OnMouseMove, OnMouseUp;
  // The rest of the form's events: only their bindings are kept, nothing in
  // the manager raises them.
  TNotifyEvent OnCanResize, OnClose, OnCloseQuery, OnConstrainedResize, OnContextPopup, OnDockDrop, OnDockOver;
  TNotifyEvent OnDragDrop, OnDragOver, OnEndDock, OnGetSiteInfo, OnHelp, OnMouseWheel, OnMouseWheelDown;
  TNotifyEvent OnMouseWheelUp, OnShortCut, OnStartDock, OnUnDock;

 private:
  std::unique_ptr<TControlScrollBar> horzScrollBar_, vertScrollBar_;
  std::string caption_;
  bool autoScroll_ = true;
  bool ctl3D_ = true;
};

// Keeps the script source of all of a form's event handlers.
class TCashFormEventStorage : public TComponent {
  VQ_OBJECT(TCashFormEventStorage, TComponent)

 public:
  explicit TCashFormEventStorage(TComponent* owner = nullptr);
  TStringList* EventHandlers() const { return eventHandlers_.get(); }
  void SetEventHandlers(TStringList* value) { eventHandlers_->Assign(*value); }

 private:
  std::unique_ptr<TStringList> eventHandlers_;
};

// Typing on a component being designed: a button's caption takes the keys.
class TFormEditInPlaceDesigner : public TBCompsInPlaceDesigner {
 public:
  // False when the flag is set or the component is not being designed;
  // otherwise true, and a button's caption loses its last character on
  // Backspace (8) or gains the key's text.
  bool HandleKey(TBasePanel* component, std::int32_t& key, bool flag) override;
  // The text the key produces under the keyboard's state and layout (the Qt
  // view answers its key event's text); none by default.
  std::function<std::string(std::int32_t key)> KeyText;
};
// The process-wide instance, installed as the cash-screen components' in-place designer.
TFormEditInPlaceDesigner& FormEditInPlaceDesigner();
void InstallFormEditInPlaceDesigner();

// Registers the stored-form classes (and the cash-screen classes) for streaming.
void RegisterStoredFormClasses();

// Frees every component of form, then reads the stored text (binary or text
// component stream) into it, handler names going to events when given.
// Raises EComponentStreamError for a malformed stream.
void LoadStoredForm(TvqStoredForm* form, const std::string& text, tEventList* events);
// Makes a TvqStoredForm from the text; raises Exception when the text is rooted in another class.
std::unique_ptr<TvqStoredForm> CreateStoredForm(const std::string& text, tEventList* events);
// Whether the stream (binary or text) is rooted in TvqStoredForm; false for garbage.
bool IsStoredFormStream(const std::string& text);
// The text form of the form and its components.
std::string SaveStoredForm(TvqStoredForm* form, tEventList* events);

// The form's event storage, or null.
TCashFormEventStorage* FindEventStorage(TComponent* form);

}  // namespace vq
