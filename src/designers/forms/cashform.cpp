#include "designers/forms/cashform.h"

#include "rtl/sysutils.h"

namespace vq {

TAncestorForm::TAncestorForm(TComponent* owner) : TVisualComponent(owner) { SetAcceptsControls(true); }

Tvq7CashForm::Tvq7CashForm(TComponent* owner) : TAncestorForm(owner) {}

void Tvq7CashForm::SetActiveControl(TVisualComponent* control) {
  if (control == activeControl_) return;
  if (control != nullptr) {
    const TVisualComponent* up = control->Parent();
    while (up != nullptr && up != this) up = up->Parent();
    if (up == nullptr) throw EInvalidOperation("Cannot focus a control of another form");
  }
  if (activeControl_ != nullptr) activeControl_->RemoveFreeNotification(this);
  activeControl_ = control;
  if (activeControl_ != nullptr) activeControl_->FreeNotification(this);
}

void Tvq7CashForm::Notification(TComponent* component, TOperation operation) {
  TAncestorForm::Notification(component, operation);
  if (operation == opRemove && component == activeControl_) activeControl_ = nullptr;
}

void Tvq7CashForm::DoShow() {
  if (OnShow) OnShow(this);
  if (OnShowScript) OnShowScript(this);
  if (Designing() || activeControl_ == nullptr || !activeControl_->CanFocus()) return;
  if (TScreenHost* host = Host()) host->SetActiveControl(activeControl_);
}

void Tvq7CashForm::DoHide() {
  if (OnHide) OnHide(this);
  if (OnHideScript) OnHideScript(this);
}

std::int32_t Tvq7CashForm::ReceiveCardInput(const std::string& data) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* receiver = dynamic_cast<ICardInputReceiver*>(Components(i))) receiver->ReceiveCardInput(data);
  return 0;
}

void Tvq7CashForm::DoCreate() {
  if (OnCreate) OnCreate(this);
  if (OnCreateScript) OnCreateScript(this);
}

void Tvq7CashForm::Close(std::int32_t modalResult) {
  modalResult_ = modalResult;
  SetVisible(false);
  if (OnCloseForm) OnCloseForm(this);
}

void Tvq7CashForm::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_TRADEOBJECT && OnRefObject) {
    std::int32_t res = static_cast<std::int32_t>(m.Result);
    OnRefObject(ObjectAs<TReferentItem>(m.Object), static_cast<std::int32_t>(m.WParam), res);
    m.Result = res;
    if (res != 0) return;
  }
  if (m.Msg == BCM_SHOWINGCHANGED) {
    TAncestorForm::WndProc(m);
    if (m.WParam != 0)
      DoShow();
    else
      DoHide();
    return;
  }
  if (m.Msg == BCM_OPERATION && OnOperation) {
    std::int32_t res = static_cast<std::int32_t>(m.Result);
    OnOperation(nullptr, static_cast<std::int32_t>(m.WParam), static_cast<std::int32_t>(m.LParam), res);
    m.Result = res;
    if (res != 0) return;
  }
  if (m.Msg != BCM_OPERATION) {
    TAncestorForm::WndProc(m);
    return;
  }
  const auto operation = static_cast<std::int32_t>(m.WParam);
  if (operation == kOperationCloseOk || operation == kOperationCloseCancel) {
    Close(operation == kOperationCloseOk ? kFormResultOk : kFormResultCancel);
    m.Result = 1;
  } else {
    m.Result = 0;
    TAncestorForm::WndProc(m);
  }
  if (m.Result != 0 && OnAfterOperation)
    OnAfterOperation(this, static_cast<std::int32_t>(m.WParam), static_cast<std::int32_t>(m.LParam));
}

// Only the part being painted: children already drawn stay.
void Tvq7CashForm::PaintFrame() { FillRectClipped(0, 0, Width(), Height(), ColorValue()); }

VQ_BEGIN_CLASS(TAncestorForm)
VQ_END_CLASS

VQ_BEGIN_CLASS(Tvq7CashForm)
VQ_PROP(ActiveControl, &Self::ActiveControl, &Self::SetActiveControl);
VQ_PROP(BorderWidth, &Self::BorderWidth, &Self::SetBorderWidth).Default(0);
VQ_PROP(ClientHeight, &Self::ClientHeight, &Self::SetClientHeight);
VQ_PROP(ClientWidth, &Self::ClientWidth, &Self::SetClientWidth);
VQ_PROP(Color, &Self::Color, &Self::SetColorProp);
VQ_PROP(Enabled, &Self::Enabled, &Self::SetEnabled).Default(true);
VQ_PROP(OnClick, &Self::OnClick, &Self::OnClick);
VQ_PROP(OnCreate, &Self::OnCreate, &Self::OnCreate);
VQ_PROP(OnDestroy, &Self::OnDestroy, &Self::OnDestroy);
VQ_PROP(OnHide, &Self::OnHide, &Self::OnHide);
VQ_PROP(OnShow, &Self::OnShow, &Self::OnShow);
VQ_PROP(OnCreateScript, &Self::OnCreateScript, &Self::OnCreateScript);
VQ_PROP(OnDestroyScript, &Self::OnDestroyScript, &Self::OnDestroyScript);
VQ_PROP(OnShowScript, &Self::OnShowScript, &Self::OnShowScript);
VQ_PROP(OnHideScript, &Self::OnHideScript, &Self::OnHideScript);
VQ_PROP(OnRefObject, &Self::OnRefObject, &Self::OnRefObject);
VQ_PROP(OnOperation, &Self::OnOperation, &Self::OnOperation);
VQ_PROP(OnAfterOperation, &Self::OnAfterOperation, &Self::OnAfterOperation);
VQ_PROP(OnProcessCard, &Self::OnProcessCard, &Self::OnProcessCard);
VQ_END_CLASS

}  // namespace vq
