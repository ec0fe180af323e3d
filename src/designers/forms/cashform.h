// The classes a cash-station screen form is made of: the registered ancestor,
// and the cash form that runs its operation, reference-object and card events
// and closes itself on the OK and Cancel operations. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cashscreen/bpanels.h"
#include "refs/items/referent.h"
#include "script/scripttypes.h"

namespace vq {

// Takes card input read by a station's card reader.
class ICardInputReceiver {
 public:
  VQ_INTERFACE_GUID("{8B91FEF8-2B4C-48CC-841B-03422523D1C3}");
  virtual std::int32_t ReceiveCardInput(const std::string& data) = 0;

 protected:
  ~ICardInputReceiver() = default;
};

VQ_EVENT(TOnRefObject, void(TReferentItem* Item, std::int32_t param, std::int32_t& res));
VQ_EVENT(TOnAfterOperation, void(TObject* Sender, std::int32_t Operation, std::int32_t Param));
VQ_EVENT(TOnProcessCard, void(std::int32_t InterfaceIdent, std::int32_t EntranceCardType, const std::string& CardCode,
                              script::TVQCardInfo* VQCardInfo, std::int32_t& res));

// Operations of message 11035 that close a cash form.
inline constexpr std::int32_t kOperationCloseOk = 119;
inline constexpr std::int32_t kOperationCloseCancel = 127;
// Modal results of a closed cash form.
inline constexpr std::int32_t kFormResultNone = 0, kFormResultOk = 1, kFormResultCancel = 2;

// The ancestor every cash-station form class is registered under: a container
// of screen components.
class TAncestorForm : public TVisualComponent {
  VQ_OBJECT(TAncestorForm, TVisualComponent)

 public:
  explicit TAncestorForm(TComponent* owner = nullptr);
};

class Tvq7CashForm : public TAncestorForm, public ICardInputReceiver {
  VQ_OBJECT(Tvq7CashForm, TAncestorForm)

 public:
  explicit Tvq7CashForm(TComponent* owner = nullptr);

  // The control that takes the focus when the form is shown: a control on
  // this form, or null; forgotten when it goes. Another form's control
  // raises EInvalidOperation.
  TVisualComponent* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TVisualComponent* control);

  std::int32_t BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(std::int32_t value) { borderWidth_ = value; }
  std::int32_t ClientWidth() const { return Width() - 2 * borderWidth_; }
  void SetClientWidth(std::int32_t value) { SetWidth(value + 2 * borderWidth_); }
  std::int32_t ClientHeight() const { return Height() - 2 * borderWidth_; }
  void SetClientHeight(std::int32_t value) { SetHeight(value + 2 * borderWidth_); }

  // Meaning not settled for the manager station: always false here.
  virtual bool FirstQuery(std::int32_t) { return false; }
  // Hands the data to every owned component that takes card input, in component order; answers 0.
  std::int32_t ReceiveCardInput(const std::string& data) override;

  // The inherited OnCreate, then OnCreateScript; run once the form is loaded.
  void DoCreate();
  // The form became visible on its screen: OnShow, then OnShowScript, then
  // the active control takes the focus (not while the form is designed).
  void DoShow();
  // The form was hidden: OnHide, then OnHideScript.
  void DoHide();
  // Hides the form with that modal result and tells OnCloseForm.
  void Close(std::int32_t modalResult);
  std::int32_t ModalResult() const { return modalResult_; }

  // Not streamed: the ident of the form detail the form was loaded from.
  std::int32_t FormIdent = 0;
  // Told when the form closes itself (the station's window closes then).
  std::function<void(Tvq7CashForm*)> OnCloseForm;

  TNotifyEvent OnClick, OnCreate, OnDestroy, OnHide, OnShow;
  TNotifyEvent OnCreateScript, OnDestroyScript, OnShowScript, OnHideScript;
  TOnRefObject OnRefObject;
  TOnOperation OnOperation;
  TOnAfterOperation OnAfterOperation;
  TOnProcessCard OnProcessCard;

 protected:
  void WndProc(TScreenMessage& message) override;
  void PaintFrame() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TVisualComponent* activeControl_ = nullptr;
  std::int32_t borderWidth_ = 0;
  std::int32_t modalResult_ = kFormResultNone;
};

}  // namespace vq
