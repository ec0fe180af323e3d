#include "inspector/links/linklists.h"

#include <algorithm>
#include <vector>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/generatedprops.h"
#include "domain/olap/reportitems.h"
#include "domain/staff/employees.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/xsdlinks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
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
  if (!XsdItemListFormHook(caption, {kClassInfosRefNo}, infos, Dialogs())) RaisePropertyUnchanged();
  // The item is saved at once unless an edit of it is already open; the
  // list changes inside that edit so a refused save restores it.
  const bool open = item->IsEditing();
  if (!open) item->BeginEdit();
  {
    ScopeFail cancel([&] {
      if (!open) item->Cancel();
    });
    list->FreeAll();
    for (TReferentItem* info : infos) list->CreateItem(info->GetIdent());
    if (open) return;
    item->Post();
  }
  RaisePropertyUnchanged();
}

namespace {

// The report's recipients in child order.
std::vector<TScheduledReportRecipient*> RecipientsOf(TScheduledReport* report) {
  std::vector<TScheduledReportRecipient*> recipients;
  TReferentCollection* all = GetCollectionByRefNo(kScheduledReportRecipientsRefNo, true, false);
  for (int32_t i = 0; all != nullptr && i < all->GetCount(); ++i)
    if (auto* r = ObjectAs<TScheduledReportRecipient>(static_cast<TObject*>(all->Item(i))))
      if (r->FParent == report->GetIdent()) recipients.push_back(r);
  return recipients;
}

}  // namespace

bool TPropEditScheduledReportRecipients::HasAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly) return true;
  if (attribute == paMultiSelect) return false;
  return TvqStringProperty::HasAttribute(attribute);
}

void TPropEditScheduledReportRecipients::GetValueText(std::string& text) {
  auto* report = PropCount > 0 ? ObjectAs<TScheduledReport>(GetComponent(0)) : nullptr;
  const auto count = report ? int32_t(RecipientsOf(report).size()) : 0;
  text = Format(Translate("[%d items]"), {count});
}

void TPropEditScheduledReportRecipients::ButtonClick(TEditInfo&) {
  if (PropCount > 1)
    throw Exception("TPropEditScheduledReportRecipients.internalEditValue: single instance editing supported only");
  auto* report = PropCount > 0 ? ObjectAs<TScheduledReport>(GetComponent(0)) : nullptr;
  if (report == nullptr) return;
  const std::vector<TScheduledReportRecipient*> recipients = RecipientsOf(report);
  std::vector<TReferentItem*> items;
  for (TScheduledReportRecipient* r : recipients)
    if (TReferentItem* target = r->GetTarget()) items.push_back(target);
  const std::string caption = Format(Translate("Scheduled report '%s' recipients list"), {report->GetName()});
  if (!XsdItemListFormHook(caption, {kRolesRefNo, kEmployeesRefNo}, items, Dialogs())) RaisePropertyUnchanged();
  // A recipient whose item is no longer listed goes; one whose item is
  // missing here cannot have been shown, so it stays.
  for (auto it = recipients.rbegin(); it != recipients.rend(); ++it) {
    TReferentItem* target = (*it)->GetTarget();
    if (target == nullptr) continue;
    auto kept = std::find(items.begin(), items.end(), target);
    if (kept == items.end())
      (*it)->Delete(0, false);
    else
      items.erase(kept);
  }
  TReferentCollection* all = GetCollectionByRefNo(kScheduledReportRecipientsRefNo, true, false);
  for (TReferentItem* item : items) {
    auto* r = ObjectAs<TScheduledReportRecipient>(static_cast<TObject*>(all->CreateNewItem(0)));
    r->FRefNo = item->GetCollection()->GetRefID();
    r->FRefName = item->GetCollection()->GetNameText();
    r->FObjID = item->GetIdent();
    r->FParent = report->GetIdent();
    r->Post();
  }
  RaisePropertyUnchanged();
}

void RegisterLinkListEditors() {
  TClass type = GetClass("TGeneratedPropType");
  const TPropInfo* prop = type ? type->FindProperty("ClassInfos") : nullptr;
  if (prop != nullptr)
    RegisterPropertyEditor(prop->PropType, GetClass("TReferentItem"), "", TClassInfosListProperty::StaticEditorClass());
  RegisterPropertyEditor(VQ_TYPEINFO(TScheduledRecipients), nullptr, "",
                         TPropEditScheduledReportRecipients::StaticEditorClass());
}

}  // namespace vq
