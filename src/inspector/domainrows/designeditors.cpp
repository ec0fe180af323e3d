#include "inspector/domainrows/designeditors.h"

#include <QApplication>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/screenforms.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/requiredhook.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

int FormLayoutType(const std::vector<TObject*>& objects) {
  if (CollectionByRefNo(kFormsRefNo) == nullptr) return ftUnknown;
  int type = ftUnknown;
  for (TObject* object : objects) {
    auto* detail = ObjectAs<TVQ7FormDetail>(object);
    TVQ7Form* form = detail != nullptr ? detail->GetFormClassItem() : nullptr;
    if (form == nullptr) return ftUnknown;
    const int own = form->FFormType;
    if (own == ftUnknown) continue;
    if (type != ftUnknown && own != type) return ftUnknown;
    type = own;
  }
  return type;
}

Hook<bool(TLayoutDesigner, TVQ7FormDetail*, std::string&, bool)> EditFormDetailLayoutHook{
    [](TLayoutDesigner designer, TVQ7FormDetail*, std::string&, bool) -> bool {
      throw Exception(Translate(designer == TLayoutDesigner::Notes ? "The notes designer is not available yet."
                                                                   : "The screen-form designer is not available yet."));
    }};

Hook<void(TVQ7FormDetail*, const std::string&)> StoreFormDetailLayoutHook{[](TVQ7FormDetail*, const std::string&) {
  throw Exception(Translate("Screen-form layouts can not be stored yet."));
}};

namespace {
// Without the program's designers a layout row could only say that its
// designer is not available: the start-up must set them.
const TRequiredHook kEditFormDetailLayoutRequired{"EditFormDetailLayoutHook", EditFormDetailLayoutHook};
const TRequiredHook kStoreFormDetailLayoutRequired{"StoreFormDetailLayoutHook", StoreFormDetailLayoutHook};
const TRequiredHook kEditReceiptFormatRequired{"EditReceiptFormatHook", EditReceiptFormatHook};
const TRequiredHook kEditMaketLayoutRequired{"EditMaketLayoutHook", EditMaketLayoutHook};
const TRequiredHook kEditGraphMaketLayoutRequired{"EditGraphMaketLayoutHook", EditGraphMaketLayoutHook};
}  // namespace

bool DefaultEditFormDetailLayout(TLayoutDesigner designer, TVQ7FormDetail* detail, std::string& text, bool readOnly) {
  return EditFormDetailLayoutHook(designer, detail, text, readOnly);
}

bool ReceiptFormatDesignerNotAvailable(TVQ7FormDetail*, std::string&, TUserDialogs&) {
  throw Exception(Translate("The receipt-format designer is not available yet."));
}

bool DefaultEditReceiptFormat(TVQ7FormDetail* detail, std::string& text, TUserDialogs& dialogs) {
  return EditReceiptFormatHook(detail, text, dialogs);
}

void DefaultStoreFormDetailLayout(TVQ7FormDetail* detail, const std::string& text) {
  StoreFormDetailLayoutHook(detail, text);
}

namespace {
std::vector<TObject*> Inspected(TvqPropertyEditor& editor) {
  std::vector<TObject*> objects;
  for (int i = 0; i < editor.PropCount; ++i) objects.push_back(editor.GetComponent(i));
  return objects;
}
}  // namespace

bool DesignerRowReadOnly(const TvqPropertyEditor& editor, const TEditInfo& info) {
  if (!info.ReadOnly || info.Inspector == nullptr) return info.ReadOnly;
  if (info.Inspector->ReadOnly) return true;
  for (TvqInspectorRow* row : info.Inspector->Rows()) {
    if (row->Editor != &editor) continue;
    for (TvqInspectorRow* r = row; r != nullptr; r = r->Parent)
      if (r->Kind != TvqRowKind::Category && r->ReadOnly) return true;
    return false;
  }
  return true;
}

bool TFormLayoutEditor::GetAttribute(int attribute) {
  if (attribute == paReadOnly) return true;
  if (attribute == paDialog || attribute == paRevertable || attribute == paActsWhenReadOnly)
    return FormLayoutType(Inspected(*this)) != ftUnknown;
  return TvqDialogStringProperty::GetAttribute(attribute);
}

void TFormLayoutEditor::ButtonClick(TEditInfo& info) { Edit(DesignerRowReadOnly(*this, info)); }

void TFormLayoutEditor::GetValueText(std::string& text) {
  if (FormLayoutType(Inspected(*this)) == ftUnknown)
    text = Translate("<Unknown>");
  else
    TvqDialogStringProperty::GetValueText(text);
}

void TFormLayoutEditor::Edit(bool readOnly) {
  const std::vector<TObject*> objects = Inspected(*this);
  const int type = FormLayoutType(objects);
  auto* first = objects.empty() ? nullptr : ObjectAs<TVQ7FormDetail>(objects.front());
  std::string text;
  bool changed = false;
  if (type == ftForm || type == ftUserForm)
    changed = Dialogs().RunModal(&DefaultEditFormDetailLayout, TLayoutDesigner::Form, first, text, readOnly);
  else if (type == ftScreenSaverNote)
    changed = Dialogs().RunModal(&DefaultEditFormDetailLayout, TLayoutDesigner::Notes, first, text, readOnly);
  else if (type == ftUnknown || type == ftDishRestFormat || type > ftReserveChartFormat)
    throw Exception("Unknown Form Type");
  else if (!readOnly)
    changed = Dialogs().RunModal(&DefaultEditReceiptFormat, first, text, Dialogs());
  if (!changed) RaisePropertyUnchanged();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit restore([] { QApplication::restoreOverrideCursor(); });
  for (TObject* object : objects)
    Dialogs().RunModal(&DefaultStoreFormDetailLayout, ObjectAs<TVQ7FormDetail>(object), text);
}

tErrorDescr eMaketVersionTooLow{
    .Code = 5077, .Raise = 1, .NoLastError = 1, .Format = "Maket version %d is less than required (%d)"};

bool DefaultEditMaketLayout(TMaket* layout, bool readOnly, TUserDialogs& dialogs) {
  return EditMaketLayoutHook(layout, readOnly, dialogs);
}

bool MaketDesignerNotAvailable(TMaket*, bool, TUserDialogs&) {
  throw Exception(Translate("The receipt-layout designer is not available yet."));
}

bool GraphMaketDesignerNotAvailable(TMaket*, TUserDialogs&) {
  throw Exception(Translate("The graphic-layout designer is not available yet."));
}

bool DefaultEditGraphMaketLayout(TMaket* layout, TUserDialogs& dialogs) {
  return EditGraphMaketLayoutHook(layout, dialogs);
}

bool TMaketDesigner::GetAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly || attribute == paActsWhenReadOnly) return true;
  return TvqDialogStringProperty::GetAttribute(attribute);
}

void TMaketDesigner::ButtonClick(TEditInfo& info) { Edit(DesignerRowReadOnly(*this, info)); }

void TMaketDesigner::Edit(bool readOnly) {
  auto* layout = PropCount > 0 ? ObjectAs<TMaket>(GetComponent(0)) : nullptr;
  if (layout == nullptr) return;
  if (TVQ7Document* document = layout->GetDocumentItem(); document && layout->FMakVersion < document->FMinMakVersion)
    ProcessErrorDescr(eMaketVersionTooLow, {TVarRec(layout->FMakVersion), TVarRec(document->FMinMakVersion)});
  const bool changed = layout->GetMaketFlag(mfGraphMaket)
                           ? Dialogs().RunModal(&DefaultEditGraphMaketLayout, layout, Dialogs())
                           : Dialogs().RunModal(&DefaultEditMaketLayout, layout, readOnly, Dialogs());
  if (!changed) RaisePropertyUnchanged();
}

void DefaultOpenItemBarCodes(TReferentItem*, TUserDialogs&) {
  throw Exception(Translate("The bar-codes window is not available yet."));
}

bool TBarCodesEdit::GetAttribute(int attribute) {
  if (attribute == paDialog) return true;
  if (attribute == paReadOnly) return PropCount > 0 && !GetStrValue().empty();
  return TvqStringProperty::GetAttribute(attribute);
}

void TBarCodesEdit::ButtonClick(TEditInfo&) {
  if (auto* item = PropCount > 0 ? ObjectAs<TReferentItem>(GetComponent(0)) : nullptr)
    OpenItemBarCodesHook(item, Dialogs());
  // The window edits the bar codes' own collection and saves them itself:
  // the item is left as it was.
  RaisePropertyUnchanged();
}

uint8_t FormulaScopeClass(int scope) {
  switch (scope) {
    case fsClassifier:
      return 1;
    case fsConsumClassifier:
      return 2;
    case fsBonusClassifier:
      return 3;
    case fsModifier:
    case fsModiGroup:
      return 4;
    case fsModifierCombo:
    case fsModiGroupCombo:
      return 5;
    case fsLoLimitClassifier:
      return 6;
    default:
      return 0;
  }
}

TPriceFormulaFields PriceFormulaFields(const std::vector<TObject*>& objects) {
  auto* first = objects.empty() ? nullptr : ObjectAs<TPriceFormula>(objects.front());
  if (first == nullptr) return {};
  const TPriceFormulaFields fields{first->FPriceType, first->GetIdent(), FormulaScopeClass(first->FScope)};
  for (size_t i = 1; i < objects.size(); ++i) {
    auto* other = ObjectAs<TPriceFormula>(objects[i]);
    if (other == nullptr || other->FPriceType != fields.PriceType ||
        FormulaScopeClass(other->FScope) != fields.ScopeClass)
      return {};
  }
  return fields;
}

void RegisterDesignEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  if (const TPropInfo* prop = TVQ7FormDetail::StaticClass()->FindProperty("Form"))
    RegisterPropertyEditor(prop->PropType, TVQ7FormDetail::StaticClass(), "Form",
                           TFormLayoutEditor::StaticEditorClass());
  if (const TPropInfo* prop = TMaket::StaticClass()->FindProperty("Maket"))
    RegisterPropertyEditor(prop->PropType, TMaket::StaticClass(), "Maket", TMaketDesigner::StaticEditorClass());
  if (const TPropInfo* prop = TVQ7MenuItem::StaticClass()->FindProperty("BarCodes"))
    RegisterPropertyEditor(prop->PropType, TVQ7MenuItem::StaticClass(), "BarCodes", TBarCodesEdit::StaticEditorClass());
}

}  // namespace vq
