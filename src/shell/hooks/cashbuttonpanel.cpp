#include "shell/hooks/cashbuttonpanel.h"

#include <vector>

#include "cashscreen/buttonpanelwidget.h"
#include "refedit/views/buttonsview.h"
#include "refs/items/referent.h"

namespace vq {

namespace {

// The buttons view's interface over the cash-screen panel widget.
class TCashScreenButtonPanel : public TButtonPanelWidget, public IButtonPanel {
 public:
  explicit TCashScreenButtonPanel(QWidget* parent) : TButtonPanelWidget(parent) {
    OnGetObjects = [this] {
      std::vector<TObject*> objects;
      if (IButtonPanel::OnGetChilds)
        for (TReferentItem* item : IButtonPanel::OnGetChilds()) objects.push_back(item);
      return objects;
    };
    OnGetFace = [this](TObject* object, TButtonPanelFace& face) {
      auto* item = ObjectAs<TReferentItem>(object);
      if (!item || (IButtonPanel::OnConnectObject && !IButtonPanel::OnConnectObject(item))) return false;
      TButtonFace itemFace;
      if (!ButtonFaceOf(item, itemFace)) return false;
      face.Caption = itemFace.Caption;
      face.BackColor = itemFace.BackColor;
      face.TextColor = itemFace.TextColor;
      return true;
    };
    OnSelect = [this](TObject* object) {
      if (IButtonPanel::OnSelectItem) IButtonPanel::OnSelectItem(ObjectAs<TReferentItem>(object));
    };
    TButtonPanelWidget::OnCanChangeSelection = [this] {
      return !IButtonPanel::OnCanChangeSelection || IButtonPanel::OnCanChangeSelection();
    };
    OnPressed = [this](TObject* object) {
      if (IButtonPanel::OnButtonPressed) IButtonPanel::OnButtonPressed(ObjectAs<TReferentItem>(object));
    };
  }

  QWidget* Widget() override { return this; }
  // The view asks for a row per item; the panel pages instead, so only the columns count.
  void SetGrid(int columns, int) override { SetGridLimit(columns, 0); }
  void SetHeight(int) override {}
  void BeginUpdate() override { ++updating_; }
  void EndUpdate() override {
    if (updating_ > 0) --updating_;
  }
  void Rebuild() override { TButtonPanelWidget::Rebuild(); }
  TReferentItem* FocusedItem() const override { return ObjectAs<TReferentItem>(FocusedObject()); }
  bool FocusItem(TReferentItem* item) override { return FocusObject(item); }
  void RepaintItem(TReferentItem* item) override { RepaintObject(item); }

 private:
  int updating_ = 0;
};

}  // namespace

void InstallCashScreenButtonPanels() {
  MakeButtonPanelHook.Set([](QWidget* parent) -> IButtonPanel* { return new TCashScreenButtonPanel(parent); });
}

}  // namespace vq
