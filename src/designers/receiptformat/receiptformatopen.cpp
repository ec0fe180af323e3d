#include "designers/receiptformat/receiptformatopen.h"

#include "core/text/localize.h"
#include "designers/forms/formeditoropen.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/designeditors.h"
#include "kernel/programcontext.h"
#include "rtl/classes.h"

namespace vq {

namespace {

class TCheckViewFormatEditor : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TCheckViewFormatEditor, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

}  // namespace

bool TCheckViewFormatEditor::GetAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly || attribute == paRevertable) return true;
  return TvqDialogStringProperty::GetAttribute(attribute);
}

void TCheckViewFormatEditor::GetValueText(std::string& text) { text = "[" + Translate("Format") + "]"; }

void TCheckViewFormatEditor::Edit(bool readOnly) {
  TObject* view = PropCount > 0 ? GetComponent(0) : nullptr;
  if (view == nullptr || readOnly) return;
  std::string text = GetStrValue();
  if (!Dialogs().RunModal(&EditCheckViewFormat, view, text, Dialogs())) RaisePropertyUnchanged();
  SetStrValue(text);
}

void InstallReceiptFormatDesigner() {
  RegisterScreenColourRows();
  EditReceiptFormatHook.Set(&EditDetailReceiptFormat);
  static bool registered = false;
  if (registered) return;
  registered = true;
  TClass view = GetClass("TCheckView");
  if (const TPropInfo* prop = view != nullptr ? view->FindProperty("Format") : nullptr)
    RegisterPropertyEditor(prop->PropType, view, "Format", TCheckViewFormatEditor::StaticEditorClass());
}

}  // namespace vq
