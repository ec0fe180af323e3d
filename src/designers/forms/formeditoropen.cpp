#include "designers/forms/formeditoropen.h"

#include <functional>
#include <mutex>

#include "cashscreen/gfonts.h"
#include "designers/forms/cashform.h"
#include "domain/halls/screenforms.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/fixedlists.h"
#include "rtl/typinfo.h"

namespace vq {

// A cash form's ActiveControl row: the control's name, chosen among the
// controls placed on the form (empty: none).
class TActiveControlProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TActiveControlProperty, TvqPropertyEditor);
  bool GetAttribute(int attribute) override {
    return attribute == paValueList || attribute == paSortList || TvqPropertyEditor::GetAttribute(attribute);
  }
  TTypeKind GetPropKind() override { return tkString; }
  bool AllEqual() override {
    for (int i = 1; i < PropCount; ++i)
      if (GetObjectProp(Entry(i).Instance, Entry(i).PropInfo) != GetObjectProp(Entry(0).Instance, Entry(0).PropInfo))
        return false;
    return true;
  }
  void GetValueText(std::string& text) override {
    auto* control = PropCount > 0 ? ObjectAs<TComponent>(GetObjectProp(Entry(0).Instance, Entry(0).PropInfo)) : nullptr;
    text = control != nullptr ? control->Name() : std::string();
  }
  void GetValues(const TvqGetValueProc& proc) override {
    auto* form = PropCount > 0 ? ObjectAs<TVisualComponent>(Entry(0).Instance) : nullptr;
    if (form == nullptr) return;
    proc("", nullptr);
    const std::function<void(TVisualComponent*)> walk = [&](TVisualComponent* parent) {
      for (int i = 0; i < parent->ControlCount(); ++i) {
        TVisualComponent* control = parent->Controls(i);
        if (!control->Name().empty()) proc(control->Name(), control);
        walk(control);
      }
    };
    walk(form);
  }
  void internalSetValue(const std::string& value) override {
    for (int i = 0; i < PropCount; ++i) {
      auto* form = ObjectAs<TComponent>(Entry(i).Instance);
      TComponent* control = value.empty() || form == nullptr ? nullptr : form->FindComponent(value);
      if (!value.empty() && ObjectAs<TVisualComponent>(control) == nullptr)
        throw EPropertyError("Control " + value + " is not on the form");
      SetObjectProp(Entry(i).Instance, Entry(i).PropInfo, control);
    }
  }
};

void RegisterScreenColourRows() { RegisterNamedColourType(screen::TypeInfo_TColor()); }

void InstallFormDesigner() {
  RegisterScreenColourRows();
  static std::once_flag once;
  std::call_once(once, [] {
    const TPropInfo* prop = Tvq7CashForm::StaticClass()->FindProperty("ActiveControl");
    RegisterPropertyEditor(prop->PropType, Tvq7CashForm::StaticClass(), "ActiveControl",
                           TActiveControlProperty::StaticEditorClass());
    RegisterEditPropertiesMapper(TActiveControlProperty::StaticEditorClass(), TvqComboBoxProperties());
  });
  EditFormDetailLayoutHook.Set([](TLayoutDesigner designer, TVQ7FormDetail* detail, std::string& text, bool readOnly) {
    return EditFormInstance(detail, text, readOnly, designer == TLayoutDesigner::Notes ? kNotesDesignOptions : 0);
  });
  StoreFormDetailLayoutHook.Set([](TVQ7FormDetail* detail, const std::string& text) {
    if (detail) detail->SetBlobString("Form", text);
  });
  CheckFormCharsetsHook.Set([](TReferentItem* item, bool replace) {
    auto* detail = ObjectAs<TVQ7FormDetail>(item);
    return detail != nullptr && FormHasForeignCharsets(detail, replace);
  });
}

}  // namespace vq
