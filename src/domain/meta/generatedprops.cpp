#include "domain/meta/generatedprops.h"

#include <cstring>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/model/editstate.h"
#include "domain/model/itemedit.h"
#include "refs/items/childreferent.h"
#include "refs/items/custprops.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eGenValueTooLong{.Code = 5098, .Raise = 1, .NoLastError = 1, .Format = "Length must not exceed %d symbols"};
tErrorDescr eGenIllegalTypeName{.Code = 4132,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format =
                                    "Property '%s' has illegal system name '%s' (system name must be alphanumerical in "
                                    "english charset with first character in letters)"};
tErrorDescr eGenDataDupe{
    .Code = 4120, .NoLastError = 1, .Format = "Generated prop data dupe found (%d, %d, %d): dupe deleted"};

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A letter or underscore first, then letters, digits and underscores (English letters only).
bool IsSystemName(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  for (char c : text)
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// The collection, waited for; null while the program has none (nothing to
// enumerate before the reference manager starts or without the collection).
TReferentCollection* GenCollection(int32_t refNo) {
  return CollectionByRefNo(refNo) ? GetCollectionByRefNo(refNo, true, false) : nullptr;
}

TGeneratedPropType* GenPropTypeOf(int32_t ident, bool wait) {
  return ObjectAs<TGeneratedPropType>(FindItemByRefNo(kGeneratedPropTypesRefNo, ident, wait));
}

}  // namespace

void TGeneratedPropGroup::SetParent(TLinkToGeneratedPropGroup value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TGeneratedPropGroup)
VQ_PROP(GroupKind, &Self::FGroupKind, &Self::FGroupKind);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS

TGeneratedPropGroups::TGeneratedPropGroups() : TClassifier(TGeneratedPropGroup::StaticClass(), 16, 16) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

VQ_BEGIN_CLASS(TGeneratedPropGroups)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGeneratedPropTypeClassInfo)
VQ_END_CLASS

TGeneratedPropTypeClassInfos::TGeneratedPropTypeClassInfos()
    : TFieldedSortCollection(TGeneratedPropTypeClassInfo::StaticClass(), 4, 4) {
  Duplicates = dupIgnore;
}

std::string TGeneratedPropTypeClassInfos::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "CLASSINFOS", "VQPROPTYPE");
}

VQ_BEGIN_CLASS(TGeneratedPropTypeClassInfos)
VQ_END_CLASS

TGeneratedPropType::TGeneratedPropType() : TGeneratedPropType(0) {}
TGeneratedPropType::TGeneratedPropType(int32_t ident)
    : TCustomNamedClassifierItem(ident), FClassInfos(std::make_unique<TGeneratedPropTypeClassInfos>()) {}
TGeneratedPropType::~TGeneratedPropType() = default;

TClass TGeneratedPropType::GetRealClass() const {
  auto* group = ObjectAs<TGeneratedPropGroup>(FindItemByRefNo(kGeneratedPropGroupsRefNo, FParent, false));
  return group && group->FGroupKind == gpkOrderProps ? TOrderGeneratedPropType::StaticClass()
                                                     : TRefGeneratedPropType::StaticClass();
}

void TGeneratedPropType::SetParent(TLinkToGeneratedPropGroup value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

const std::vector<TClass>& TGeneratedPropType::ItemClasses() {
  if (classesResolved_) return classes_;
  classes_.clear();
  for (int32_t i = 0; i < FClassInfos->GetCount(); ++i) {
    auto* entry = static_cast<TGeneratedPropTypeClassInfo*>(FClassInfos->GetItem(i));
    auto* info = ObjectAs<TClassInfoItem>(FindItemByRefNo(kClassInfosRefNo, entry->GetIdent(), false));
    // A collection's own info names no class; an unknown name is no class either.
    if (TClass cls = info != nullptr ? GetClass(info->FNameOfClass.Value()) : nullptr) classes_.push_back(cls);
  }
  classesResolved_ = true;
  return classes_;
}

bool TGeneratedPropType::AppliesToClassOrDescendant(TClass cls) {
  if (cls == nullptr || !IsItemAccessible(this)) return false;
  for (TClass listed : ItemClasses())
    if (listed != nullptr && (listed == cls || listed->InheritsFrom(cls))) return true;
  return false;
}

bool TGeneratedPropType::AppliesToClass(TClass cls, TClass& matched) {
  matched = nullptr;
  if (cls == nullptr || !IsItemAccessible(this)) return false;
  for (TClass listed : ItemClasses())
    if (listed == cls) {
      matched = listed;
      return true;
    }
  if (GetRealClass() == TOrderGeneratedPropType::StaticClass() && SameText(cls->ClassName(), "TOrder")) return true;
  for (TClass listed : ItemClasses())
    if (listed != nullptr && cls->InheritsFrom(listed)) {
      matched = listed;
      return true;
    }
  return false;
}

void TGeneratedPropType::SetVQTypeName(const dynstr040& value) {
  if (IsLiveItem(this) && !IsSystemName(value.Value()))
    ProcessErrorDescr(eGenIllegalTypeName, {GetVQPropName().Value(), value.Value()});
  FVQTypeName = value;
}

void TGeneratedPropType::Validate() {
  inherited::Validate();
  if (FStatus != rsActive) return;
  if (FVQTypeName.Value().empty())
    throw Exception(
        Format(Translate("Can not activate item '%s': system name can not be empty"), {TVarRec(GetItemName())}));
  TReferentCollection* types = GenCollection(kGeneratedPropTypesRefNo);
  if (types == nullptr) return;
  for (int32_t i = 0; i < types->GetCount(); ++i) {
    auto* other = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->GetItem(i)));
    if (other == nullptr || other == this || other->HasFlag(rfNew) || other->FStatus != rsActive) continue;
    if (SameText(other->FVQTypeName.Value(), FVQTypeName.Value()))
      throw Exception(Format(Translate("Can not activate item '%s': active item with same system name already exists"),
                             {TVarRec(GetItemName())}));
  }
}

void TGeneratedPropType::Assign(TPersistent* source) {
  inherited::Assign(source);
  if (ObjectAs<TGeneratedPropType>(source) != nullptr && FStatus == rsActive) FStatus = rsDraft;
  classesResolved_ = false;
}

dynstr020 TGeneratedPropType::GetVQPropName() const {
  return FName.Value().empty() ? FVQPropName : dynstr020(FName.Value());
}

VQ_BEGIN_CLASS(TGeneratedPropType)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(ClassInfos, &Self::GetClassInfos, &Self::SetClassInfos);
VQ_PROP(VQPropName, &Self::GetVQPropName, &Self::FVQPropName);
VQ_PROP(VQPropComm, &Self::FVQPropComm, &Self::FVQPropComm);
VQ_PROP(VQPropKind, &Self::FVQPropKind, &Self::FVQPropKind);
VQ_PROP(VQTypeName, &Self::FVQTypeName, &Self::SetVQTypeName);
VQ_PROP(VQEnumLink, &Self::FVQEnumLink, &Self::FVQEnumLink);
VQ_PROP(VQPropRefID, &Self::FVQPropRefID, &Self::FVQPropRefID);
VQ_PROP(ShowOnForm, &Self::FShowOnForm, &Self::FShowOnForm);
VQ_PROP(ShowOnSearchForm, &Self::FShowOnSearchForm, &Self::FShowOnSearchForm);
VQ_PROP(AllowChangesAfterBill, &Self::FAllowChangesAfterBill, &Self::FAllowChangesAfterBill);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(StringMask, &Self::FStringMask, &Self::FStringMask);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRefGeneratedPropType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TOrderGeneratedPropType)
VQ_END_CLASS

TGeneratedPropTypes::TGeneratedPropTypes() : TReferentCollection(TRefGeneratedPropType::StaticClass(), 16, 16) {}

void TGeneratedPropTypes::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TRefGeneratedPropType::StaticClass());
  list.push_back(TOrderGeneratedPropType::StaticClass());
}

std::string TGeneratedPropTypes::GetFieldName(std::string_view propName) const {
  if (propName == "ClassInfos") return "GeneratedPropInfos";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TGeneratedPropTypes)
VQ_END_CLASS

std::string GeneratedPropDataKey(int32_t type, int16_t refNo, int32_t object) {
  std::string key(10, '\0');
  std::memcpy(key.data(), &type, 4);
  std::memcpy(key.data() + 4, &refNo, 2);
  std::memcpy(key.data() + 6, &object, 4);
  return key;
}

void TGeneratedPropData::SetPropertyVal(const std::string& value) {
  if (IsLiveItem(this)) {
    TGeneratedPropType* type = GenPropTypeOf(FVQTypeIdent, true);
    if (type == nullptr) throw Exception(Format("Generated property type %d not found", {TVarRec(FVQTypeIdent)}));
    const int limit = type->FVQPropKind.Value() == kGenKindUnicode ? kGenUnicodeValueLimit : kGenValueLimit;
    if (static_cast<int64_t>(value.size()) > limit) ProcessErrorDescr(eGenValueTooLong, {TVarRec(limit)});
  }
  FPropertyVal = value;
}

void TGeneratedPropData::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = GeneratedPropDataKey(FVQTypeIdent, FObjectRefNo, FObjectIdent);
}

VQ_BEGIN_CLASS(TGeneratedPropData)
VQ_PROP(VQTypeIdent, &Self::FVQTypeIdent, &Self::FVQTypeIdent);
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_PROP(PropertyVal, &Self::FPropertyVal, &Self::SetPropertyVal);
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &Self::GetGUIDStringIfStored, &Self::SetGUIDString).Stored(false);
VQ_END_CLASS

TGeneratedPropDatas::TGeneratedPropDatas() : TReferentCollection(TGeneratedPropData::StaticClass(), 64, 64) {
  Indexes().SetSecondaryOrderCount(1);
}

TGeneratedPropData* TGeneratedPropDatas::FindValue(int32_t type, int16_t refNo, int32_t object) {
  return ObjectAs<TGeneratedPropData>(FindBySecondaryKey(GeneratedPropDataKey(type, refNo, object), 0, INT32_MIN));
}

void TGeneratedPropDatas::AddToIndexes(TReferentItem* item) {
  // An item inserted by a load has no fields yet: its empty key would match
  // the previous loaded item, still indexed under the same empty key.
  if (auto* data = ObjectAs<TGeneratedPropData>(item);
      data && !data->HasFlag(TReferentItem::rfNew) && data->FVQTypeIdent != 0) {
    auto* held = ObjectAs<TGeneratedPropData>(FindBySecondaryKey(
        GeneratedPropDataKey(data->FVQTypeIdent, data->FObjectRefNo, data->FObjectIdent), 0, data->GetIdent()));
    // The key search may answer a neighbour: only the same (type, item) is a duplicate.
    if (held != nullptr && held != data && held->FVQTypeIdent == data->FVQTypeIdent &&
        held->FObjectRefNo == data->FObjectRefNo && held->FObjectIdent == data->FObjectIdent) {
      ProcessErrorDescr(eGenDataDupe, {TVarRec(data->FVQTypeIdent), TVarRec(int32_t(data->FObjectRefNo)),
                                       TVarRec(data->FObjectIdent)});
      held->Delete(0, HasExternalSource());
    }
  }
  inherited::AddToIndexes(item);
}

VQ_BEGIN_CLASS(TGeneratedPropDatas)
VQ_END_CLASS

TGeneratedPropData* FindGenPropData(int32_t type, TReferentItem* item, bool create) {
  auto* datas = ObjectAs<TGeneratedPropDatas>(GenCollection(kGeneratedPropDatasRefNo));
  if (datas == nullptr || item == nullptr || item->GetCollection() == nullptr) return nullptr;
  const auto refNo = static_cast<int16_t>(item->GetCollection()->GetRefID());
  if (TGeneratedPropData* found = datas->FindValue(type, refNo, item->GetIdent())) return found;
  if (!create || datas->HasExternalSource()) return nullptr;
  auto* data = static_cast<TGeneratedPropData*>(datas->CreateNewItem(0));
  ScopeFail cancel([data] { data->Cancel(); });
  data->FVQTypeIdent = type;
  data->FObjectRefNo = refNo;
  data->FObjectIdent = item->GetIdent();
  data->Post();
  return data;
}

std::string ReadGenPropValue(const TReferentItem* item, int32_t type) {
  TGeneratedPropData* data = FindGenPropData(type, const_cast<TReferentItem*>(item), false);
  return data ? data->FPropertyVal : std::string();
}

void WriteGenPropValue(TReferentItem* item, int32_t type, const std::string& text) {
  if (type == 0) return;
  TGeneratedPropData* data = FindGenPropData(type, item, false);
  if (data == nullptr && text.empty()) return;
  if (data == nullptr) data = FindGenPropData(type, item, true);
  if (data == nullptr) return;
  EditAndPost(data, [&] { data->SetPropertyVal(text); });
}

namespace {

template <bool RuleA>
bool FindGenPropType(std::string_view name, TClass cls, TClass& matched, TGeneratedPropType*& type) {
  matched = nullptr;
  type = nullptr;
  if (name.size() < 3 || !SameText(name.substr(0, 3), "gen")) return false;
  TReferentCollection* types = GenCollection(kGeneratedPropTypesRefNo);
  if (types == nullptr || types->GetCount() == 0) return false;
  for (int32_t i = 0; i < types->GetCount(); ++i) {
    auto* t = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->GetItem(i)));
    if (t == nullptr || !IsItemUsable(t) || !SameText(t->PropertyName(), name)) continue;
    if (RuleA ? t->AppliesToClassOrDescendant(cls) : t->AppliesToClass(cls, matched)) {
      type = t;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindGenPropValue(std::string_view name, TClass cls, TClass& matched, TGeneratedPropType*& type) {
  return FindGenPropType<false>(name, cls, matched, type);
}

bool FindGenPropForPath(std::string_view name, TClass cls, TGeneratedPropType*& type) {
  TClass matched = nullptr;
  return FindGenPropType<true>(name, cls, matched, type);
}

// --- the enumerator

namespace {

TReferentItem* GenItemOf(const TObject* object) { return ObjectAs<TReferentItem>(const_cast<TObject*>(object)); }

void GetGenText(const TObject* o, const TPropInfo* p, std::string& value) {
  value = ReadGenPropValue(GenItemOf(o), p->Index);
}
void SetGenText(TObject* o, const TPropInfo* p, const std::string& value) {
  WriteGenPropValue(GenItemOf(o), p->Index, value);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Unicode values read with the byte-order mark in front and are written only with it.
void GetGenUnicode(const TObject* o, const TPropInfo* p, std::string& value) {
  value = std::string(kByteOrderMark) + ReadGenPropValue(GenItemOf(o), p->Index);
}
void SetGenUnicode(TObject* o, const TPropInfo* p, const std::string& value) {
  if (value.compare(0, kByteOrderMark.size(), kByteOrderMark) != 0) return;
  WriteGenPropValue(GenItemOf(o), p->Index, value.substr(kByteOrderMark.size()));
}

int64_t GetGenInt(const TObject* o, const TPropInfo* p) {
  return StrToInt64Def(ReadGenPropValue(GenItemOf(o), p->Index), 0);
}
void SetGenInt(TObject* o, const TPropInfo* p, int64_t value) {
  WriteGenPropValue(GenItemOf(o), p->Index, std::to_string(value));
}

// Dates are stored as the date part at midnight: "yyyy-mm-ddT00:00:00".
double GetGenDate(const TObject* o, const TPropInfo* p) {
  const std::string text = ReadGenPropValue(GenItemOf(o), p->Index);
  int year = 0, month = 0, day = 0;
  TDateTime date(0);
  if (std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) == 3 && TryEncodeDate(year, month, day, date))
    return date.Value();
  return 0;
}
void SetGenDate(TObject* o, const TPropInfo* p, double value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(TDateTime(value), year, month, day);
  WriteGenPropValue(GenItemOf(o), p->Index,
                    Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d",
                           {TVarRec(year), TVarRec(month), TVarRec(day), TVarRec(0), TVarRec(0), TVarRec(0)}));
}

// The alias lines of every property the enumerator gave, for the whole run of the program.
TStringList& GenAliasLines() {
  static TStringList lines = [] {
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(dupIgnore);
    return l;
  }();
  return lines;
}

class TPropEnumGenProps : public TCustPropEnumerator {
 public:
  void Enumerate(TClass aClass, TObject* instance, TStrings* captions, TPropList& list) override {
    const TClass cls = aClass ? aClass : (instance ? instance->ClassType() : nullptr);
    TReferentCollection* types = GenCollection(kGeneratedPropTypesRefNo);
    // Asking whether a type is usable looks its own properties up, which
    // asks this enumerator again: that inner round adds nothing.
    static thread_local bool enumerating = false;
    if (cls != nullptr && types != nullptr && !enumerating) {
      enumerating = true;
      ScopeExit done([] { enumerating = false; });
      for (int32_t i = 0; i < types->GetCount(); ++i) {
        auto* t = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->GetItem(i)));
        if (t == nullptr || t->FVQTypeName.Value().empty() || !IsItemUsable(t) || !t->AppliesToClassOrDescendant(cls))
          continue;
        if (!Add(list, *t)) continue;
        GenAliasLines().Add(Format("%s=%s//%s", {TVarRec(t->PropertyName()), TVarRec(t->GetVQPropName().Value()),
                                                 TVarRec(t->FVQPropComm.Value())}));
      }
    }
    if (captions == nullptr) return;
    captions->Add("[Extended=Extended]//");
    for (int i = 0; i < GenAliasLines().Count(); ++i) captions->Add(GenAliasLines()[i]);
  }

 private:
  static bool Add(TPropList& list, TGeneratedPropType& t) {
    const std::string name = t.PropertyName();
    const int32_t index = t.GetIdent();
    auto add = [&](const TTypeInfo* info, auto getter, auto setter) {
      AddIndexedProp(list, info, nullptr, reinterpret_cast<TPropThunk>(setter), reinterpret_cast<TPropThunk>(getter),
                     index, name);
    };
    switch (t.FVQPropKind.Value()) {
      case kGenKindANSI:
      case kGenKindANSIWithList:
        add(VQ_TYPEINFO(TGeneratedANSIPropValue), &GetGenText, &SetGenText);
        return true;
      case kGenKindWide:
        add(VQ_TYPEINFO(TGeneratedWIDEPropValue), &GetGenText, &SetGenText);
        return true;
      case kGenKindUnicode:
        add(VQ_TYPEINFO(TGeneratedUTF8PropValue), &GetGenUnicode, &SetGenUnicode);
        return true;
      case kGenKindValueList:
        add(VQ_TYPEINFO(TGeneratedLstPropValue), &GetGenText, &SetGenText);
        return true;
      case kGenKindReferent:
        return false;
      case kGenKindDate:
        add(VQ_TYPEINFO(TvqDate), &GetGenDate, &SetGenDate);
        return true;
      default:
        add(VQ_TYPEINFO(TGeneratedI64PropValue), &GetGenInt, &SetGenInt);
        return true;
    }
  }
};

}  // namespace

void RegisterGeneratedPropsEnumerator() {
  UnregisterEnumerator<TPropEnumGenProps>(TReferentItem::StaticClass());
  RegisterEnumerator<TPropEnumGenProps>(TReferentItem::StaticClass());
}

}  // namespace vq
