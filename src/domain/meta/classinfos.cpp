#include "domain/meta/classinfos.h"

#include <algorithm>
#include <cstring>

#include "core/text/localize.h"
#include "domain/settings/parameters.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string ClassKey(const std::string& className) { return UpperCase(className).substr(0, 32); }

TClassInfos* ClassInfosCollection() { return ObjectAs<TClassInfos>(CollectionByRefNo(kClassInfosRefNo)); }

// The path up to and including its first "^".
std::string LogKey(const std::string& path) {
  const size_t caret = path.find('^');
  return caret == std::string::npos ? path : path.substr(0, caret + 1);
}

bool Holds(const TStringList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list[i], name)) return true;
  return false;
}

}  // namespace

// --- nested lists

std::string THideItems::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "ITEMIDENT", "CLASSINFO");
}

std::string TItemPropertyRestrictions::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "PROPIDENT", "CLASSINFO");
}

std::string TSQLProps::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "EXTBASECONF", "CLASSINFO");
}

TSQLProp::TSQLProp(int32_t ident) : TIntegerID(ident), help_(std::make_unique<TStringList>()) {}
TSQLProp::~TSQLProp() = default;

void TSQLProp::SetSQLPropHelp(TStringList* value) {
  if (value != help_.get()) help_->Assign(value);
}

// --- class infos

TClassInfoItem::TClassInfoItem() : TClassInfoItem(0) {}

TClassInfoItem::TClassInfoItem(int32_t ident)
    : TReferentItem(ident),
      hideItems_(std::make_unique<THideItems>()),
      restricts_(std::make_unique<TItemPropertyRestrictions>()),
      sqlProps_(std::make_unique<TSQLProps>()) {
  for (auto& list : lists_) list = std::make_unique<TStringList>();
  for (int sorted : {ciplHideLogVals, ciplReq, ciplLog}) lists_[sorted]->SetSorted(true);
}

TClassInfoItem::~TClassInfoItem() = default;

int32_t TClassInfoItem::GetRefNo() const {
  if (Ident >= 65536) throw ERangeError("Range check error");
  return Ident / 256;
}

void TClassInfoItem::SetNameOfClass(const String32& value) { FNameOfClass = String32(ClassKey(value.Value())); }

void TClassInfoItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = FNameOfClass.Value();
}

std::string TClassInfoItem::GetCaption(bool) { return Translate(FUserName.Value()); }

TStringList& TClassInfoItem::GetPropList(int index) {
  TStringList& list = *lists_[size_t(index)];
  if (merged_[index] || !InLoadedCollection()) return list;
  merged_[index] = true;
  const int32_t refNo = GetRefNo();
  if (refNo == 0) return list;
  TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, true, true);
  for (int32_t i = 0; i < infos->GetCount(); ++i) {
    auto* other = ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->GetItem(i)));
    if (other == nullptr || other == this) continue;
    bool related = other->Ident == kGlobalClassInfo;
    if (!related && (other->GetRefNo() == refNo || other->GetRefNo() == 0))
      related = (other->Ident == refNo * 256 || other->FConditionParameter != 0) &&
                ClassInfoConditionHolds(other->FConditionParameter);
    if (!related) continue;
    const TStringList& theirs = *other->lists_[size_t(index)];
    for (int k = 0; k < theirs.Count(); ++k) list.Add(theirs[k]);
  }
  return list;
}

bool TClassInfoItem::IsPropertyLogged(const std::string& path) {
  const std::string key = LogKey(path);
  return Holds(GetPropList(ciplCompLog), key) || !Holds(*lists_[ciplLog], key);
}

void TClassInfoItem::SetPropertyLogged(const std::string& path, bool logged) {
  const std::string key = LogKey(path);
  TStringList& log = *lists_[ciplLog];
  if (logged) {
    for (int i = log.Count() - 1; i >= 0; --i)
      if (SameText(log[i], key)) log.Delete(i);
  } else if (!Holds(log, key)) {
    log.Add(key);
  }
}

void TClassInfoItem::SetHideItems(THideItems* value) {
  if (value != hideItems_.get()) hideItems_->Assign(value);
}

void TClassInfoItem::SetPropRestricts(TItemPropertyRestrictions* value) {
  if (value != restricts_.get()) restricts_->Assign(value);
}

void TClassInfoItem::SetSQLProps(TSQLProps* value) {
  if (value != sqlProps_.get()) sqlProps_->Assign(value);
}

TClassInfos::TClassInfos() : TReferentCollection(TClassInfoItem::StaticClass(), 256, 256) {
  Indexes().SetSecondaryOrderNames({"ciNameOfClass"});
}

std::string TClassInfos::GetFieldName(std::string_view propName) const {
  if (propName == "HideItems") return "ClassInfoHideItems";
  if (propName == "PropRestricts") return "ClassInfoPropRestricts";
  if (propName == "SQLProps") return "ClassInfoSQLProps";
  return inherited::GetFieldName(propName);
}

bool ClassInfoConditionHolds(int32_t parameter) { return parameter == 0 || !GetParamBool(parameter, true); }

TClassInfoItem* FindClassInfo(TClass cls) {
  TClassInfos* infos = cls ? ClassInfosCollection() : nullptr;
  if (infos == nullptr) return nullptr;
  // The stored names are cut to 32 characters; the lookup is not, so a
  // longer class name finds nothing.
  const std::string key = UpperCase(cls->ClassName());
  if (infos->IsLoaded())
    return ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->FindBySecondaryKey(key, 0, IllegalIdent)));
  // The order answers only once the infos have loaded; until then, a scan.
  for (int32_t i = 0; i < infos->GetCount(); ++i) {
    auto* info = static_cast<TClassInfoItem*>(infos->GetItem(i));
    if (info->FNameOfClass.Value() == key) return info;
  }
  return nullptr;
}

TClassInfoItem* FindClassInfo(const TObject* object) { return object ? FindClassInfo(object->ClassType()) : nullptr; }

TClassInfoItem* CollectionInfo(int32_t refNo) {
  return ObjectAs<TClassInfoItem>(FindItemByRefNo(kClassInfosRefNo, refNo * 256, false));
}

bool ClassHasParentPowCode(TClass cls) {
  TClassInfoItem* info = FindClassInfo(cls);
  return info && info->FParentPowCode;
}

void AddStandardLogging() {
  TClassInfos* infos = ClassInfosCollection();
  for (int32_t i = 0; infos && i < infos->GetCount(); ++i) {
    auto* info = static_cast<TClassInfoItem*>(infos->GetItem(i));
    // Each name once: a copy served by a server that added them already
    // must not get them twice.
    for (const char* name : {"Name", "AltName", "Code", "Status"})
      if (!Holds(info->List(ciplCompLog), name)) info->List(ciplCompLog).Add(name);
    if (!Holds(info->List(ciplLog), "AssignChildsOnServer")) info->List(ciplLog).Add("AssignChildsOnServer");
  }
}

namespace {

// The class info of the class or of its nearest ancestor that names it.
TClassInfoItem* NearestCaptionedInfo(TClass cls) {
  for (; cls != nullptr; cls = cls->ClassParent())
    if (TClassInfoItem* info = FindClassInfo(cls); info && !info->FUserName.Value().empty()) return info;
  return nullptr;
}

}  // namespace

void InitClassInfos() {
  // A class without a class info of its own is named by its nearest
  // described ancestor's; without any it reads as words (GetClassCaption). A
  // missing plural takes the singular name.
  ClassCaptionHook.Set([](TClass cls, std::string& text) {
    TClassInfoItem* info = NearestCaptionedInfo(cls);
    text = info ? info->FUserName.Value() : std::string();
  });
  ClassCaptionPluralHook.Set([](TClass cls, std::string& text) {
    TClassInfoItem* info = NearestCaptionedInfo(cls);
    text = info ? info->FUserPlName.Value() : std::string();
    if (text.empty() && info) text = info->FUserName.Value();
  });
  // Names are made unique only while system parameter 81 is on, and only
  // where the class info asks for it.
  NamesUniqueHook.Set([](int32_t refNo) {
    if (!GetParamBool(kParamCheckItemNameUnique, false)) return false;
    TClassInfoItem* info = ObjectAs<TClassInfoItem>(
        CollectionByRefNo(kClassInfosRefNo) ? FindItemByRefNo(kClassInfosRefNo, refNo * 256, false) : nullptr);
    return info && info->FNamesUnique;
  });
}

// --- history

int64_t TLogValue::AsInt64() const {
  int64_t v = 0;
  std::memcpy(&v, FValue.data(), std::min<size_t>(FValue.size(), 8));
  return v;
}

int32_t TLogValue::AsInteger() const {
  int32_t v = 0;
  std::memcpy(&v, FValue.data(), std::min<size_t>(FValue.size(), 4));
  return v;
}

void TLogValue::SetInt64(int64_t value) { FValue.assign(reinterpret_cast<const char*>(&value), 8); }
void TLogValue::SetInteger(int32_t value) { FValue.assign(reinterpret_cast<const char*>(&value), 4); }

void TLogValue::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TLogValue>(source)) {
    FValue = other->FValue;
    return;
  }
  inherited::Assign(source);
}

THistoryEntry::THistoryEntry(int32_t ident)
    : TIntegerID(ident), value1_(std::make_unique<TLogValue>()), value2_(std::make_unique<TLogValue>()) {}
THistoryEntry::~THistoryEntry() = default;

void THistoryEntry::SetProp(const String32& value) {
  FProp = String32(value.Value().substr(0, 32));
  FUserProp = value.Value();
}

THistoryItem::THistoryItem() : THistoryItem(0) {}
THistoryItem::THistoryItem(int32_t ident) : TReferentItem(ident), entries_(std::make_unique<THistoryEntries>()) {}
THistoryItem::~THistoryItem() = default;

std::string HistoryModeCaption(int mode) {
  static const char* const kCaptions[] = {"Inserted",
                                          "Updated",
                                          "Deleted",
                                          "Item Destroied",
                                          "Blob Changed",
                                          "Other Info Changed",
                                          "Unlocked On Login",
                                          "Parent Changed",
                                          "Tree Child Added",
                                          "Leaf Child Added",
                                          "Tree Child Removed",
                                          "Leaf Child Removed",
                                          "Collection Loaded",
                                          "Collection Destroied",
                                          "Priority Changed",
                                          "Added As Child",
                                          "",
                                          "",
                                          "Deleted From Parent",
                                          "",
                                          ""};
  return mode >= 0 && mode < int(std::size(kCaptions)) ? kCaptions[mode] : std::string();
}

void THistoryItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  const std::string when = FloatToStr(FWhen.Value());
  switch (orderType) {
    case 0:
      key = when;
      return;
    case 1: {
      TReferentItem* user = FUser ? FindItemByRefNo(63, FUser, false) : nullptr;
      key = (user ? user->GetCaption(false) : std::string()) + when;
      return;
    }
    case 2:
      key = HistoryModeCaption(FMode) + when;
      return;
    default:
      inherited::GetSecondaryKey(orderType, key);
  }
}

TItemHistory::TItemHistory() : TReferentCollection(THistoryItem::StaticClass(), 64, 64) {}

void TItemHistory::Assign(TPersistent* source) {
  inherited::Assign(source);
  if (auto* other = ObjectAs<TItemHistory>(source)) {
    FVersion = other->FVersion;
    FUpdated = other->FUpdated;
  }
}

// --- registrations

VQ_BEGIN_CLASS(TClassInfoGroup)
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS
VQ_BEGIN_CLASS(THideItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(THideItems)
VQ_END_CLASS
VQ_BEGIN_CLASS(TItemPropertyRestriction)
VQ_PROP(UsageFlags, &Self::FUsageFlags, &Self::FUsageFlags);
VQ_PROP(ItemIdent, &Self::FItemIdent, &Self::FItemIdent);
VQ_PROP(PropertyName, &Self::FPropertyName, &Self::FPropertyName);
VQ_PROP(MinPropValue, &Self::FMinPropValue, &Self::FMinPropValue);
VQ_PROP(MaxPropValue, &Self::FMaxPropValue, &Self::FMaxPropValue);
VQ_PROP(PropsWarning, &Self::FPropsWarning, &Self::FPropsWarning);
VQ_END_CLASS
VQ_BEGIN_CLASS(TItemPropertyRestrictions)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSQLProp)
VQ_PROP(SQLPropHelp, &Self::GetSQLPropHelp, &Self::SetSQLPropHelp);
VQ_END_CLASS
VQ_BEGIN_CLASS(TSQLProps)
VQ_END_CLASS

VQ_BEGIN_CLASS(TClassInfoItem)
VQ_PROP(Group, &Self::FGroup, &Self::FGroup);
VQ_PROP(ciNameOfClass, &Self::FNameOfClass, &Self::SetNameOfClass);
VQ_PROP(ciUserName, &Self::FUserName, &Self::FUserName);
VQ_PROP(ciUserPlName, &Self::FUserPlName, &Self::FUserPlName);
VQ_PROP(ciDefaultProp, &Self::FDefaultProp, &Self::FDefaultProp);
VQ_PROP(ciFocusOnProp, &Self::FFocusOnProp, &Self::FFocusOnProp);
VQ_PROP(ciNamesUnique, &Self::FNamesUnique, &Self::FNamesUnique);
VQ_PROP(ciParentPowCode, &Self::FParentPowCode, &Self::FParentPowCode);
VQ_PROP(ciUpdateRight, &Self::FUpdateRight, &Self::FUpdateRight);
VQ_PROP(ciOptions, &Self::FOptions, &Self::FOptions);
VQ_PROP(ciHiddenProps, &Self::GetListText<ciplHidden>, &Self::SetListText<ciplHidden>);
VQ_PROP(ciRepOnlyProps, &Self::GetListText<ciplRepOnly>, &Self::SetListText<ciplRepOnly>);
VQ_PROP(ciEngPrefProps, &Self::GetListText<ciplEngPref>, &Self::SetListText<ciplEngPref>);
VQ_PROP(ciSpecEditProps, &Self::GetListText<ciplSpecEdit>, &Self::SetListText<ciplSpecEdit>);
VQ_PROP(ciCompLogProps, &Self::GetListText<ciplCompLog>, &Self::SetListText<ciplCompLog>);
VQ_PROP(ciReadOnlyProps, &Self::GetListText<ciplReadOnly>, &Self::SetListText<ciplReadOnly>);
VQ_PROP(ciHideLogVals, &Self::GetListText<ciplHideLogVals>, &Self::SetListText<ciplHideLogVals>);
VQ_PROP(ciReqProps, &Self::GetListText<ciplReq>, &Self::SetListText<ciplReq>);
VQ_PROP(ciDontCheckProps, &Self::GetListText<ciplDontCheck>, &Self::SetListText<ciplDontCheck>);
VQ_PROP(ciMaskLogProps, &Self::GetListText<ciplMaskLog>, &Self::SetListText<ciplMaskLog>);
VQ_PROP(HideItems, &Self::GetHideItems, &Self::SetHideItems);
VQ_PROP(PropRestricts, &Self::GetPropRestricts, &Self::SetPropRestricts);
VQ_PROP(SQLProps, &Self::GetSQLProps, &Self::SetSQLProps);
VQ_PROP(ConditionParameter, &Self::FConditionParameter, &Self::FConditionParameter);
VQ_PROP(ciLogProps, &Self::GetListText<ciplLog>, &Self::SetListText<ciplLog>);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS
VQ_BEGIN_CLASS(TClassInfos)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLogValue)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(THistoryEntry)
VQ_PROP(LogPartType, &Self::FLogPartType, &Self::FLogPartType);
VQ_PROP(Prop, &Self::FProp, &Self::SetProp);
VQ_PROP(Value1, &Self::GetValue1, &Self::SetValue1);
VQ_PROP(Value2, &Self::GetValue2, &Self::SetValue2);
VQ_PROP(UserProp, &Self::FUserProp, &Self::FUserProp);
VQ_END_CLASS
VQ_BEGIN_CLASS(THistoryEntries)
VQ_END_CLASS
VQ_BEGIN_CLASS(THistoryItem)
VQ_PROP(Mode, &Self::FMode, &Self::FMode);
VQ_PROP(User, &Self::FUser, &Self::FUser);
VQ_PROP(When, &Self::FWhen, &Self::FWhen);
VQ_PROP(Entries, &Self::GetEntries, &Self::SetEntries);
VQ_END_CLASS
VQ_BEGIN_CLASS(TItemHistory)
VQ_PROP(Version, &Self::FVersion, &Self::FVersion);
VQ_PROP(Updated, &Self::FUpdated, &Self::FUpdated);
VQ_END_CLASS

}  // namespace vq
