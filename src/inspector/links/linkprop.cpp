#include "inspector/links/linkprop.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <memory>

#include "core/text/localize.h"
#include "domain/staff/access.h"
#include "inspector/base/propreg.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "ui/editorhooks.h"

namespace vq {

namespace {

std::vector<std::unique_ptr<TRefPropInfo>>& RefPropInfos() {
  static std::vector<std::unique_ptr<TRefPropInfo>> infos;
  return infos;
}

bool LinkClassIsOrInherits(TClass ancestor, TClass cls) { return cls != nullptr && cls->InheritsFrom(ancestor); }

TReferentItem* LinkClassifierRoot(TReferentCollection* collection) {
  auto* classifier = dynamic_cast<TClassifier*>(collection);
  return classifier != nullptr ? classifier->GetRoot() : nullptr;
}

}  // namespace

void RegisterRefProperty(const TTypeInfo* typeInfo, TClass ownerClass, const std::string& propName, uint32_t flags,
                         TRefItemFilter itemFilter, TClass itemClass) {
  if (typeInfo == nullptr || itemClass == nullptr) return;
  auto info = std::make_unique<TRefPropInfo>();
  info->TypeInfo = typeInfo;
  info->OwnerClass = ownerClass;
  info->PropName = propName;
  info->RefNo = std::max(0, GetRefNoForItemClass(itemClass));
  if ((flags & 1) == 0) info->EditFormClass = RefEditFormForClassHook(itemClass);
  info->ItemFilter = itemFilter;
  info->ItemClass = itemClass;
  RefPropInfos().push_back(std::move(info));
  RegisterPropertyEditor(typeInfo, ownerClass, propName, TRefProperty::StaticEditorClass());
}

void RegisterRefPropertyType(const TTypeInfo* typeInfo, TClass itemClass, uint32_t flags) {
  RegisterRefProperty(typeInfo, nullptr, "", flags, nullptr, itemClass);
}

void RegisterRefPropertyByRefNo(const TTypeInfo* typeInfo, TClass ownerClass, const std::string& propName,
                                TvqPropertyEditorClass editorClass, TRefItemFilter itemFilter,
                                const void* editFormClass, int32_t refNo) {
  if (typeInfo == nullptr || refNo < 0) return;
  auto info = std::make_unique<TRefPropInfo>();
  info->TypeInfo = typeInfo;
  info->OwnerClass = ownerClass;
  info->PropName = propName;
  info->RefNo = refNo;
  info->EditFormClass = editFormClass;
  info->ItemFilter = itemFilter;
  TReferentCollection* collection = CollectionByRefNo(refNo);
  info->ItemClass = collection != nullptr ? collection->GetItemClass() : nullptr;
  RefPropInfos().push_back(std::move(info));
  RegisterPropertyEditor(typeInfo, ownerClass, propName,
                         editorClass != nullptr ? editorClass : TRefProperty::StaticEditorClass());
}

const TRefPropInfo* FindRefPropInfo(const TTypeInfo* typeInfo, TClass cls, const std::string& propName) {
  auto& infos = RefPropInfos();
  for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
    const TRefPropInfo& info = **it;
    if (info.TypeInfo != typeInfo) continue;
    if (cls != nullptr && info.OwnerClass != nullptr && !LinkClassIsOrInherits(info.OwnerClass, cls)) continue;
    if (!info.PropName.empty() && !SameText(info.PropName, propName)) continue;
    return &info;
  }
  return nullptr;
}

const TRefPropInfo* FindRefPropInfoForClass(TClass cls, int32_t refNo) {
  if (cls == nullptr) return nullptr;
  auto& infos = RefPropInfos();
  for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
    const TRefPropInfo& info = **it;
    if (info.OwnerClass == nullptr || !LinkClassIsOrInherits(info.OwnerClass, cls) || info.RefNo != refNo) continue;
    const TPropInfo* prop = cls->FindProperty(info.PropName);
    if (prop != nullptr && prop->PropType != nullptr && prop->PropType->Kind == tkInteger) return &info;
  }
  return nullptr;
}

void EnumRefPropInfos(const std::function<void(const TRefPropInfo& info, int index)>& proc) {
  auto& infos = RefPropInfos();
  for (size_t i = 0; i < infos.size(); ++i) proc(*infos[i], static_cast<int>(i));
}

std::string LinkItemCaption(TReferentItem* item, bool showCodes) {
  if (item == nullptr) return {};
  std::string caption = item->GetItemName();
  if (showCodes && item->ClassType()->FindProperty("Code") != nullptr)
    caption = std::to_string(GetItemCode(item)) + " " + caption;
  return caption;
}

int LinkItemImageIndex(TReferentItem* item) {
  if (item == nullptr || !HasItemStatus(item)) return -1;
  if (IsItemUsable(item)) return 0;
  switch (GetItemStatus(item)) {
    case rsActive:
      return 1;
    case rsInactive:
      return 2;
    case rsDraft:
      return 3;
    default:
      return 4;
  }
}

// --- TRefProperty

TRefProperty::TRefProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TvqPropertyEditor(owner, count, parent) {
  NoAnyValueCaption = IsAnyValueCaptionEmpty();
}

void TRefProperty::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TvqPropertyEditor::SetPropEntry(index, instance, propInfo);
  TObject* first = GetComponent(0);
  const TPropInfo* prop = GetPropInfo();
  if (prop == nullptr) return;
  const TRefPropInfo* found =
      FindRefPropInfo(prop->PropType, first != nullptr ? first->ClassType() : nullptr, prop->Name);
  filterFound_ = false;
  if (found != info_) {
    info_ = found;
    refNoResolved_ = false;
    InfoChanged();
  }
}

std::string TRefProperty::PropPath() {
  const TPropInfo* prop = GetPropInfo();
  return prop != nullptr ? prop->Name : std::string();
}

int32_t TRefProperty::GetRefName() {
  if (TClass cls = GetItemClass()) {
    // Asked once per candidate of a drop-down: a found number is kept for
    // the binding (a collection keeps its number), a miss is asked again.
    if (classRefNoFor_ == cls && classRefNo_ > 0) return classRefNo_;
    const int32_t refNo = GetRefNoForItemClass(cls);
    if (refNo > 0) {
      classRefNoFor_ = cls;
      classRefNo_ = refNo;
      return refNo;
    }
  }
  if (info_ == nullptr) return 0;
  if (info_->RefNo != 0) return info_->RefNo;
  if (!refNoResolved_) {
    cachedRefNo_ = static_cast<int16_t>(std::max(0, GetRefNoForItemClass(info_->ItemClass)));
    refNoResolved_ = true;
  }
  return cachedRefNo_;
}

TClass TRefProperty::GetItemClass() { return info_ != nullptr ? info_->ItemClass : nullptr; }

const void* TRefProperty::GetEditFormClass() { return info_ != nullptr ? info_->EditFormClass : nullptr; }

bool TRefProperty::SuitableItem(const TSuitableItemInfo& info) {
  if (PropCount == 0) return false;
  TReferentCollection* collection = CollectionByRefNo(GetRefName());
  if (collection == nullptr || info.Item == nullptr) return false;
  if (IsItemDeleted(info.Item) || !ItemAllowedHook(info.Item)) return false;
  if (info.Item == LinkClassifierRoot(collection)) return false;
  if (info_ != nullptr && info_->ItemFilter != nullptr && !info_->ItemFilter(info.Item, this)) return false;
  TClass itemClass = info_ != nullptr ? info_->ItemClass : GetItemClass();
  if (itemClass != nullptr && !info.Item->GetRealClass()->InheritsFrom(itemClass)) return false;
  if (!filterFound_) {
    TObject* first = GetComponent(0);
    const TPropInfo* prop = GetPropInfo();
    filter_ = first != nullptr && prop != nullptr ? FindSuitableFilter(first->ClassType(), prop->Name, prop->PropType)
                                                  : nullptr;
    filterFound_ = true;
  }
  return filter_ == nullptr || filter_->IsSuitable(info);
}

bool TRefProperty::CanSelectItem() {
  return GetEditFormClass() != nullptr && CollectionByRefNo(GetRefName()) != nullptr;
}

int32_t TRefProperty::GetValueAt(int index) { return static_cast<int32_t>(GetOrdValueAt(index)); }

void TRefProperty::SetRefValue(int32_t value) { SetOrdValue(value); }

std::string TRefProperty::FlagsChar(TReferentItem* item) {
  return std::string(1, static_cast<char>(1 | LinkPropFlagsHook(GetComponent(0), item)));
}

void TRefProperty::GetValue(std::string& value) {
  value.clear();
  const int32_t link = GetValueAt(0);
  if (NoAnyValueCaption && link == -1) {
    value = GetAnyValueCaption();
    if (value.empty()) value = Translate("[Any value]");
    return;
  }
  TReferentCollection* collection = CollectionByRefNo(GetRefName());
  if (collection == nullptr) {
    value = Translate("[Classified]");
    return;
  }
  if (!collection->IsLoaded()) {
    value = Translate("[Not Loaded]");
    return;
  }
  if (link == 0) return;
  auto* item = collection->Find(link);
  if (item == nullptr) {
    value = std::to_string(link);
  } else if (SuitableItem({GetComponent(0), item, PropPath()})) {
    value = std::to_string(link);
  } else {
    value = LinkItemCaption(item, ShowCodes);
  }
}

void TRefProperty::GetValues(const TvqGetValueProc& proc) {
  proc(FlagsChar(nullptr), nullptr);
  if (!Trim(GetAnyValueCaption()).empty()) proc(FlagsChar(nullptr) + "-1", nullptr);
  LinkBeforeListHook(this);
  TReferentCollection* collection = CollectionByRefNo(GetRefName());
  if (collection == nullptr || !collection->IsLoaded()) return;
  TSuitableItemInfo info{GetComponent(0), nullptr, PropPath()};
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    info.Item = collection->Item(i);
    if (SuitableItem(info)) proc(FlagsChar(info.Item) + std::to_string(info.Item->GetIdent()), info.Item);
  }
}

void TRefProperty::GetCurrentEntry(const TvqGetValueProc& proc) {
  const std::string text = Value();
  int32_t ident = -1;
  if (!text.empty() && !TryStrToInt(text, ident)) return;
  TReferentCollection* collection = CollectionByRefNo(GetRefName());
  auto* item = collection != nullptr ? collection->Find(ident) : nullptr;
  proc(FlagsChar(item) + std::to_string(ident), item);
}

void TRefProperty::internalSetValue(const std::string& value) {
  int32_t ident = 0;
  const std::string any = Trim(GetAnyValueCaption());
  if (TryStrToInt(value, ident))
    SetRefValue(ident);
  else if (!any.empty() && SameText(any, Trim(value)))
    SetRefValue(-1);
  else
    SetRefValue(DefaultValue());
}

void TRefProperty::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex == 0)
    SelectFromForm();
  else if (info.ButtonIndex == 1)
    ShowCodes = !ShowCodes;
}

void TRefProperty::SelectFromForm() {
  int32_t value = GetValueAt(0);
  if (!SelectItem(value)) RaisePropertyUnchanged();
  if (value == -1) {
    Edit(false);
  } else if (value != GetValueAt(0)) {
    SetRefValue(value);
  } else {
    RaisePropertyUnchanged();
  }
}

bool TRefProperty::SelectItem(int32_t& value) {
  if (!CanSelectItem()) return false;
  TRefChooseRequest request;
  request.Collection = CollectionByRefNo(GetRefName());
  request.FormClass = GetEditFormClass();
  request.ItemClass = GetItemClass() != nullptr ? GetItemClass() : request.Collection->GetItemClass();
  request.Current = request.Collection->Find(value);
  const std::string path = PropPath();
  request.Accept = [this, path](TReferentItem* item) { return SuitableItem({nullptr, item, path}); };
  TReferentItem* chosen = RefChooseItemHook(request);
  if (chosen == nullptr) return false;
  value = chosen->GetIdent();
  return true;
}

bool TRefProperty::HasSuitableItems() {
  TReferentCollection* collection = CollectionByRefNo(GetRefName());
  if (collection == nullptr || !collection->IsLoaded()) return false;
  TSuitableItemInfo info{nullptr, nullptr, PropPath()};
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    info.Item = collection->Item(i);
    if (SuitableItem(info)) return true;
  }
  return false;
}

bool TRefProperty::HasAttribute(int attribute) {
  TReferentCollection* collection = CollectionByRefNo(GetRefName());
  const bool available = collection != nullptr && collection->IsLoaded() && UserHasCollectionPrivilege(collection, 0);
  if (!available) return attribute == paReadOnly || attribute == paHidden;
  switch (attribute) {
    case paValueList:
    case paDialog:
    case paMultiSelect:
    case paSortList:
    case paRevertable:
      return true;
    default:
      return TvqPropertyEditor::HasAttribute(attribute);
  }
}

bool TRefProperty::AllEqual() {
  if (PropCount <= 1) return true;
  const int32_t first = GetValueAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (GetValueAt(i) != first) return false;
  return true;
}

void TRefProperty::GetEditorKey(std::string& key) {
  key = "[" + std::to_string(GetRefName()) + "]";
  if (Parent != nullptr) key += "[" + Parent->Value() + "]";
}

// --- the drop-down

TRefComboItems BuildRefComboItems(const std::vector<std::pair<std::string, TObject*>>& raw, bool showCodes,
                                  const std::string& anyValueCaption, const std::string& rootText) {
  TRefComboItems out;
  const std::string any = Translate(anyValueCaption);
  out.Entries.reserve(raw.size());
  for (const auto& [text, object] : raw) {
    TRefComboEntry entry;
    entry.Tag = text.empty() ? 1 : static_cast<unsigned char>(text[0]);
    entry.Value = text.empty() ? std::string() : text.substr(1);
    entry.Item = dynamic_cast<TReferentItem*>(object);
    if (entry.Item != nullptr)
      entry.Description = LinkItemCaption(entry.Item, showCodes);
    else if (entry.Value == "-1" || entry.Value == any)
      entry.Description = any;
    else if (!entry.Value.empty())
      entry.Description = entry.Value;
    else
      entry.Description = rootText;
    entry.Image = LinkItemImageIndex(entry.Item);
    out.Entries.push_back(std::move(entry));
  }
  // One collation key per entry, not one conversion per comparison; the
  // text is case-folded first because a collator of the C locale ignores
  // the case setting.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<std::pair<QCollatorSortKey, size_t>> sortKeys;
  sortKeys.reserve(out.Entries.size());
  for (size_t i = 0; i < out.Entries.size(); ++i)
    sortKeys.emplace_back(collator.sortKey(QString::fromStdString(out.Entries[i].Description).toCaseFolded()), i);
  std::stable_sort(sortKeys.begin(), sortKeys.end(),
                   [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
  // Put the entries in that order in place, one cycle at a time, instead of
  // building a second vector of them.
  std::vector<size_t> order(sortKeys.size());
  for (size_t i = 0; i < sortKeys.size(); ++i) order[i] = sortKeys[i].second;
  sortKeys.clear();
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    TRefComboEntry held = std::move(out.Entries[start]);
    size_t at = start;
    while (order[at] != start) {
      const size_t from = order[at];
      out.Entries[at] = std::move(out.Entries[from]);
      order[at] = at;
      at = from;
    }
    out.Entries[at] = std::move(held);
    order[at] = at;
  }
  out.UseStatusImages = raw.empty() || std::any_of(out.Entries.begin(), out.Entries.end(),
                                                   [](const auto& e) { return e.Image >= 0 && e.Image <= 4; });
  return out;
}

std::string RefShownText(TRefProperty& editor, const std::string& value) {
  if (value.empty()) return value;
  TReferentItem* item = nullptr;
  editor.GetCurrentEntry([&item](const std::string&, TObject* object) { item = dynamic_cast<TReferentItem*>(object); });
  if (item != nullptr) return LinkItemCaption(item, editor.ShowCodes);
  if (value == "-1") {
    const std::string any = editor.GetAnyValueCaption();
    return Translate(any.empty() ? "[Any value]" : any);
  }
  return value;
}

TRefComboItems RefComboItemsOf(TRefProperty& editor) {
  std::vector<std::pair<std::string, TObject*>> raw;
  if (TReferentCollection* collection = CollectionByRefNo(editor.GetRefName()))
    raw.reserve(size_t(collection->GetCount()) + 2);
  editor.GetValues([&](const std::string& text, TObject* object) { raw.emplace_back(text, object); });
  const std::string any = editor.GetAnyValueCaption();
  TRefComboItems items = BuildRefComboItems(raw, editor.ShowCodes, any.empty() ? "[Any value]" : any);
  editor.AdjustComboItems(items);
  return items;
}

}  // namespace vq
