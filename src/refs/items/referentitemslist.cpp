#include "refs/items/referentitemslist.h"

#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_BEGIN_CLASS(TRefsItemsListIntf)
VQ_IMPLEMENTS(IReferentItemsList);
VQ_END_CLASS

TReferentItemsListPtr TRefsItemsListTool::CreateList() { return TReferentItemsListPtr(new TRefsItemsListIntf()); }

TReferentItemsListPtr TRefsItemsListTool::CopyList(IReferentItemsList* source) {
  TReferentItemsListPtr result = CreateList();
  if (source == nullptr) return result;
  TList& from = source->GetList();
  TList& to = result->GetList();
  for (int32_t i = 0; i < from.Count(); ++i) to.Add(from.Items(i));
  return result;
}

TReferentItemsListPtr TRefsItemsListTool::CollectionItems(int32_t refNo) {
  TReferentCollection* collection = GetCollectionByRefNo(refNo, true, true);
  TReferentItemsListPtr result = CreateList();
  if (collection == nullptr) return result;
  for (int32_t i = 0; i < collection->GetCount(); ++i) result->Add(collection->Item(i));
  return result;
}

IReferentItemsList* TRefsItemsListTool::FilterByClass(IReferentItemsList* list, TClass cls) {
  if (list == nullptr) return list;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TReferentItem* item = list->GetItem(i);
    if (item != nullptr && !item->GetRealClass()->InheritsFrom(cls)) list->Delete(i);
  }
  return list;
}

void TRefsItemsListTool::FilterByFunction(IReferentItemsList* list, TItemTest test, void* data) {
  if (list == nullptr) return;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i)
    if (!test(data, list->GetItem(i))) list->Delete(i);
}

void TRefsItemsListTool::FilterByOrdinalProperty(IReferentItemsList* list, std::string_view propName, int64_t value) {
  if (list == nullptr) return;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TReferentItem* item = list->GetItem(i);
    if (item == nullptr) continue;
    const TPropInfo* prop = item->ClassType()->FindProperty(propName);
    if (prop == nullptr || !(prop->Kind == tkInteger || prop->Kind == tkChar || prop->Kind == tkEnumeration))
      throw Exception(Format("Unable to find property '%s' (classname: %s)", {propName, item->ClassName()}));
    if (GetOrdProp(item, prop) != value) list->Delete(i);
  }
}

}  // namespace vq
