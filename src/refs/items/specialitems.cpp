#include "refs/items/specialitems.h"

#include "core/values/varrecut.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"

namespace vq {

VQ_BEGIN_CLASS(TRestrictedReferentItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDummyReferentItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCreatingReferentItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TFindItemFilter)
VQ_IMPLEMENTS(IItemFilter);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFindByGUID)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLoadIf)
VQ_IMPLEMENTS(ILoadIf);
VQ_END_CLASS

void TRestrictedReferentItem::AfterLoad() {
  TReferentItem::AfterLoad();
  if (ClassType()->FindProperty("EditRight") == nullptr) return;
  RestrictionHook(this, EditRight);
}

TDummyReferentItem::~TDummyReferentItem() {
  OwnerCollection = nullptr;
  ItemClass = nullptr;
}

TSortCollection* TDummyReferentItem::GetOwnerCollection() const { return OwnerCollection; }

bool TFindItemFilter::Accepts(TReferentItem* item) {
  if (item == nullptr) return false;
  if (ActiveOnly && !RefItemIsUsable(item)) return false;
  return Matches(item);
}

void TFindByGUID::Init(bool activeOnly, std::span<const TVarRec> args) {
  TFindItemFilter::Init(activeOnly, args);
  GUIDText.clear();
  if (!args.empty()) GUIDText = UpperCase(VarRecToStr(args[0]));
}

bool TFindByGUID::Matches(TReferentItem* item) { return item->GetGUIDString() == GUIDText; }

TReferentItem* findItemWithFilter(TReferentCollection* collection, IItemFilter* filter) {
  if (filter == nullptr)
    AssertFailed("referent.findItemWithFilter: filter item is empty", "STANDART/referent", __LINE__);
  if (collection == nullptr) return nullptr;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* item = collection->Item(i);
    if (filter->Accepts(item)) return item;
  }
  return nullptr;
}

TReferentItem* FindItemWithFilterByRefNo(int32_t refNo, IItemFilter* filter) {
  return findItemWithFilter(GetCollectionByRefNo(refNo, true, true), filter);
}

TLoadIf::TLoadIf(std::span<const std::string> names, std::span<const TVarRec> values)
    : Conditions(std::make_unique<TStringList>()) {
  if (names.size() != values.size())
    AssertFailed("TLoadIf.Create: names and values differ in number", "STANDART/referent", __LINE__);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const TVarRec& v = values[i];
    std::string text;
    switch (v.VType) {
      case vtString:
      case vtPChar:
      case vtAnsiString:
        text = v.VString();
        break;
      case vtPWideChar:
      case vtWideString:
        text = VarRecToStr(v);
        break;
      case vtInteger:
        text = std::to_string(v.VInteger());
        break;
      case vtInt64:
        text = std::to_string(v.VInt64());
        break;
      default:
        throw EReferentError(
            Format("TLoadIf.Create: unable to read data (data type: %d)", {static_cast<int32_t>(v.VType)}));
    }
    Conditions->Add(names[i] + "=" + text);
  }
}

TLoadIf::TLoadIf() : Conditions(std::make_unique<TStringList>()) {}

TLoadIf::~TLoadIf() = default;

void TLoadIf::AddCondition(std::string_view name, std::string_view value) {
  Conditions->Add(std::string(name) + "=" + std::string(value));
}

void TLoadIf::SetTranslator(const std::string& name, IPtr<ILoadIfTranslator> translator) {
  TranslatorName = name;
  Translator = std::move(translator);
}

bool TLoadIf::Apply(ILoadIfLoader& loader) {
  loader.SetConditions(*Conditions);
  if (Translator && !TranslatorName.empty()) loader.AddCondition(Translator->GetConditionText(TranslatorName));
  return loader.Execute();
}

void FilterItemsListByClass(IReferentItemsList* list, TClass cls) { TRefsItemsListTool::FilterByClass(list, cls); }

TReferentItem* ItemsListAt(IReferentItemsList* list, int32_t index) { return list->GetItem(index); }

TClass ClassListAt(IReferentItemsList* list, int32_t index) {
  TReferentItem* item = list->GetItem(index);
  return item ? item->GetRealClass() : nullptr;
}

void ItemsListPut(IReferentItemsList* list, int32_t index, TReferentItem* item) { list->SetItem(index, item); }

void ItemsListToNames(IReferentItemsList* list, TStrings& strings) {
  strings.Clear();
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TReferentItem* item = list->GetItem(i);
    strings.Add(item ? item->GetItemName() : std::string());
  }
}

void ForEachListItem(IReferentItemsList* list, void* data, TListItemProc proc, void* procData) {
  if (list == nullptr || proc == nullptr) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) proc(procData, list->GetItem(i), data);
}

}  // namespace vq
