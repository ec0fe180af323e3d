#include "inspector/editors/bitmapprop.h"

#include "core/text/localize.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/editors/graphicprop.h"
#include "kernel/programcontext.h"
#include "rtl/typinfo.h"

namespace vq {

bool DefaultBitmapEditor(TUserDialogs& dialogs, TBitmap& picture) {
  TvqPictureDialogData data;
  data.Caption = Translate("Picture Editor");
  data.ClipboardFormat = "bitmap";
  data.Filter = "Bitmaps|*.bmp";
  data.Graphic.Data = picture.Data;
  if (!dialogs.RunModal(&ExecPictureDialog, data, dialogs)) return false;
  picture.Data = data.Graphic.Data;
  return true;
}

bool TBitmapProperty::IsObjectProperty() {
  return PropCount > 0 && Entry(0).PropInfo != nullptr && Entry(0).PropInfo->Kind == tkClass;
}

std::string TBitmapProperty::ValueAt(int index) {
  if (!IsObjectProperty()) return GetStrValueAt(index);
  // A bitmap object's value is its picture.
  const TGraphic* graphic = GetGraphic(index);
  return graphic != nullptr ? graphic->Data : std::string();
}

bool TBitmapProperty::AllEqual() {
  if (PropCount < 2) return true;
  const std::string first = ValueAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (ValueAt(i) != first) return false;
  return true;
}

bool TBitmapProperty::GetAttribute(int attribute) { return PropCount > 0 && attribute == paDialog; }

void TBitmapProperty::GetValueText(std::string& text) {
  if (IsObjectProperty()) {
    const TGraphic* graphic = GetGraphic(0);
    text = graphic != nullptr && !graphic->Empty() ? Translate("(Picture)") : Translate("(None)");
    return;
  }
  text = GetStrValue().empty() ? Translate("(None)") : std::string();
}

void TBitmapProperty::LoadGraphic(TGraphic& graphic) {
  if (PropCount == 0 || Entry(0).PropInfo == nullptr) return;
  if (IsObjectProperty()) {
    if (TGraphic* source = GetGraphic(0)) graphic.Assign(source);
    return;
  }
  if (auto* source = ObjectAs<TPersistent>(GetComponent(0))) graphic.Assign(source);
}

void TBitmapProperty::StorvAdavoic(const TGraphic& graphic) {
  if (IsObjectProperty()) {
    SetGraphic(graphic.Empty() ? nullptr : &graphic);
    return;
  }
  for (int i = 0; i < PropCount; ++i)
    if (auto* object = ObjectAs<TPersistent>(GetComponent(i))) object->Assign(const_cast<TGraphic*>(&graphic));
}

void TBitmapProperty::Edit(bool /*readOnly*/) {
  TBitmap picture;
  LoadGraphic(picture);
  if (!BitmapEditorHook(Dialogs(), picture)) RaisePropertyUnchanged();
  StorvAdavoic(picture);
}

}  // namespace vq
