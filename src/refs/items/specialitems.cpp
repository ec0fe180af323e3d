#include "refs/items/specialitems.h"

#include <algorithm>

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

// --- TGeneratedPropsNotifier

namespace {

std::unique_ptr<TGeneratedPropsNotifier>& NotifierSlot() {
  static std::unique_ptr<TGeneratedPropsNotifier> notifier;
  return notifier;
}

}  // namespace

TGeneratedPropsNotifier::TGeneratedPropsNotifier() {
  // A notifier made again at the address of one gone must not be called
  // twice by collections the old one still stood in.
  RemoveNotifyProcsOfObject(this);
}

TGeneratedPropsNotifier::~TGeneratedPropsNotifier() { RemoveNotifyProcsOfObject(this); }

TGeneratedPropsNotifier& TGeneratedPropsNotifier::Instance() {
  std::unique_ptr<TGeneratedPropsNotifier>& slot = NotifierSlot();
  if (!slot) slot = std::make_unique<TGeneratedPropsNotifier>();
  return *slot;
}

void TGeneratedPropsNotifier::Release() { NotifierSlot().reset(); }

void TGeneratedPropsNotifier::Watch(int32_t refNo) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) return;
  const TRefNotifyProc proc = NotifyMethod<&TGeneratedPropsNotifier::Changed>(this);
  // A collection made again under a watched number has to be watched anew.
  if (c->Notifications().Contains(kNotifyAfter, proc)) return;
  c->Notifications().Add(false, proc);
  if (std::find(WatchedCollections.begin(), WatchedCollections.end(), refNo) == WatchedCollections.end())
    WatchedCollections.push_back(refNo);
}

void TGeneratedPropsNotifier::RegisterDependency(int32_t dependent, int32_t source, int32_t valueSource) {
  TGeneratedPropsNotifier& n = Instance();
  auto add = [&](std::vector<std::pair<int32_t, int32_t>>& pairs, int32_t from) {
    if (from == 0 || CollectionByRefNo(from) == nullptr) return;
    const std::pair<int32_t, int32_t> pair{from, dependent};
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    n.Watch(from);
  };
  add(n.RefPropsSources, source);
  add(n.RefPropsValueSources, valueSource);
}

void TGeneratedPropsNotifier::UnregisterDependency(int32_t dependent) {
  if (!NotifierSlot()) return;
  TGeneratedPropsNotifier& n = *NotifierSlot();
  auto of = [dependent](const std::pair<int32_t, int32_t>& pair) { return pair.second == dependent; };
  std::erase_if(n.RefPropsSources, of);
  std::erase_if(n.RefPropsValueSources, of);
}

void TGeneratedPropsNotifier::Changed(const TNotifyArgs& args) {
  const TNotifyChangeType type = args.ChangeType;
  if ((type != nInserted && type != nUpdated && type != nDeleted && type != nCollectionLoaded) || args.Origin >= 2 ||
      args.Collection == nullptr)
    return;
  const int32_t source = args.Collection->GetRefID();
  auto tell = [&](const std::vector<std::pair<int32_t, int32_t>>& pairs, TNotifyChangeType change) {
    // A copy: a dependent that hears it may register or unregister.
    const std::vector<std::pair<int32_t, int32_t>> now = pairs;
    for (const auto& [from, dependent] : now)
      if (from == source)
        if (TReferentCollection* c = CollectionByRefNo(dependent))
          c->NotifyAfter(IllegalIdent, nullptr, 0, nullptr, args.Origin, change);
  };
  tell(RefPropsSources, nRefPropsChanged);
  tell(RefPropsValueSources, nRefPropsValuesChanged);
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
