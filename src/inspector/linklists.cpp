#include "inspector/linklists.h"

#include <vector>

#include "core/localize.h"
#include "domain/classinfos.h"
#include "domain/generatedprops.h"
#include "inspector/propreg.h"
#include "inspector/xsdlinks.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

TGeneratedPropTypeClassInfos* TClassInfosListProperty::List() const {
  if (PropCount == 0 || GetPropInfo() == nullptr) return nullptr;
  return ObjectAs<TGeneratedPropTypeClassInfos>(GetObjectProp(GetComponent(0), GetPropInfo()));
}

void TClassInfosListProperty::GetValueText(std::string& text) {
  TGeneratedPropTypeClassInfos* list = List();
  text = list ? Format(Translate("%d item types"), {list->GetCount()}) : std::string();
}

void TClassInfosListProperty::ButtonClick(TEditInfo&) {
  if (PropCount > 1) throw Exception("TClassInfosListProperty.Edit: single instance editing supported only");
  auto* item = ObjectAs<TReferentItem>(GetComponent(0));
  TGeneratedPropTypeClassInfos* list = List();
  if (item == nullptr || list == nullptr) return;
  std::vector<TReferentItem*> infos;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (TReferentItem* info = FindItemByRefNo(kClassInfosRefNo, list->GetItem(i)->GetIdent(), false))
      infos.push_back(info);
  const std::string caption = Format(Translate("Extended property '%s' types list"), {item->GetName()});
  if (!XsdItemListFormHook(caption, {kClassInfosRefNo}, infos)) RaisePropertyUnchanged();
  // The item is saved at once unless an edit of it is already open; the
  // list changes inside that edit so a refused save restores it.
  const bool open = item->IsEditing();
  if (!open) item->BeginEdit();
  try {
    list->FreeAll();
    for (TReferentItem* info : infos) list->CreateItem(info->GetIdent());
    if (open) return;
    item->Post();
  } catch (...) {
    if (!open) item->Cancel();
    throw;
  }
  RaisePropertyUnchanged();
}

void RegisterLinkListEditors() {
  TClass type = GetClass("TGeneratedPropType");
  const TPropInfo* prop = type ? type->FindProperty("ClassInfos") : nullptr;
  if (prop != nullptr)
    RegisterPropertyEditor(prop->PropType, GetClass("TReferentItem"), "", TClassInfosListProperty::StaticEditorClass());
}

}  // namespace vq
