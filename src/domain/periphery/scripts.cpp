#include "domain/periphery/scripts.h"

#include "core/text/localize.h"
#include "domain/model/editstate.h"
#include "domain/model/itemsof.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr eOneCardScript{.Code = 5510,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Only one active script allowed for script type 'Other systems card processing'"};

// --- scripts

VQ_BEGIN_CLASS(TVQ7PasScriptType)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_END_CLASS

TVQ7PasScript::TVQ7PasScript() : TVQ7PasScript(0) {}

TVQ7PasScript::TVQ7PasScript(int32_t ident)
    : TNamedClassifierItem(ident), FSomeScript(std::make_unique<TStringList>()) {}

TVQ7PasScript::~TVQ7PasScript() = default;

void TVQ7PasScript::SetSomeScript(TStringList* value) { FSomeScript->Assign(value); }

TCustomNamedClassifierItem* TVQ7PasScript::GetMainParent() {
  TReferentCollection* c = CollectionByRefNo(kScriptTypesRefNo);
  return c ? c->Find<TCustomNamedClassifierItem>(FParent.Value()) : nullptr;
}

void TVQ7PasScript::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsEditedInteractively(this) &&
      FParent.Value() == kCardProcessingScriptType) {
    for (TVQ7PasScript* other : RefItemsOf<TVQ7PasScript>(kScriptsRefNo))
      if (other != this && other->FParent.Value() == kCardProcessingScriptType && other->IsUsable())
        ProcessErrorDescrNoArgs(eOneCardScript);
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TVQ7PasScript)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(SomeScript, &Self::GetSomeScript, &Self::SetSomeScript);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

// --- employee groups

bool EmployeeGroupHasMember(int32_t group, int32_t employee) {
  for (TEmployeeGroupDetail* d : RefItemsOf<TEmployeeGroupDetail>(kEmployeeGroupDetailsRefNo))
    if (d->FEmployeeGroup.Value() == group && d->FEmployee.Value() == employee) return true;
  return false;
}

void SetEmployeeGroupMember(int32_t group, int32_t employee, bool member) {
  TReferentCollection* details = CollectionByRefNo(kEmployeeGroupDetailsRefNo);
  if (!details || EmployeeGroupHasMember(group, employee) == member) return;
  if (member) {
    auto* d = static_cast<TEmployeeGroupDetail*>(details->CreateNewItem(0));
    ScopeFail cancel([d] { d->Cancel(); });
    d->FEmployee = TLinkToEmployee(employee);
    d->FEmployeeGroup = TLinkToEmployeeGroup(group);
    d->Post();
    return;
  }
  for (TEmployeeGroupDetail* d : RefItemsOf<TEmployeeGroupDetail>(kEmployeeGroupDetailsRefNo))
    if (d->FEmployeeGroup.Value() == group && d->FEmployee.Value() == employee) d->Delete(0, false);
}

bool TEmployeeGroup::HasMember(int32_t employee) { return EmployeeGroupHasMember(Ident, employee); }

VQ_BEGIN_CLASS(TEmployeeGroup)
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_END_CLASS

VQ_BEGIN_CLASS(TEmployeeGroupDetail)
VQ_PROP(Employee, &Self::FEmployee, &Self::FEmployee);
VQ_PROP(EmployeeGroup, &Self::FEmployeeGroup, &Self::FEmployeeGroup);
VQ_END_CLASS

// --- any-item links

TReferentItem* TAnyItemLink::GetTarget() const {
  TReferentCollection* c = FRefNo != 0 ? CollectionByRefNo(FRefNo) : FindCollectionByName(FRefName, false, false);
  return c ? c->Find(FObjID) : nullptr;
}

VQ_BEGIN_CLASS(TAnyItemLink)
VQ_PROP(RefNo, &Self::FRefNo, &Self::FRefNo);
VQ_PROP(RefName, &Self::FRefName, &Self::FRefName);
VQ_PROP(ObjID, &Self::FObjID, &Self::FObjID);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_END_CLASS

TAnyItemLinks::TAnyItemLinks() : TAnyItemLinks(TAnyItemLink::StaticClass()) {}

TAnyItemLinks::TAnyItemLinks(TClass itemClass) : TClassifier(itemClass, 16, 16) { SetIdentRange(1, INT32_MAX); }

TAnyItemLink* TAnyItemLinks::AddLink(TReferentItem* item) {
  if (!item) return nullptr;
  const int32_t ident = GetCount() ? GetItem(GetCount() - 1)->GetIdent() + 1 : 1;
  auto* link = static_cast<TAnyItemLink*>(CreateItem(ident));
  TReferentCollection* c = item->GetCollection();
  link->FRefNo = c ? c->GetRefID() : 0;
  link->FRefName = c ? c->GetNameText() : std::string();
  link->FObjID = item->GetIdent();
  return link;
}

void TAnyItemLinks::AddLinks(const std::vector<TReferentItem*>& items) {
  for (TReferentItem* item : items) AddLink(item);
}

TAnyItemLink* TAnyItemLinks::FindLink(TReferentItem* item) {
  for (int32_t i = 0; item && i < GetCount(); ++i) {
    auto* link = static_cast<TAnyItemLink*>(GetItem(i));
    if (link->FObjID == item->GetIdent() && link->GetTarget() == item) return link;
  }
  return nullptr;
}

void TAnyItemLinks::GetTargets(std::vector<TReferentItem*>& items) {
  items.clear();
  for (int32_t i = 0; i < GetCount(); ++i) items.push_back(static_cast<TAnyItemLink*>(GetItem(i))->GetTarget());
}

void TAnyItemLinks::GetTargetClasses(std::vector<TClass>& classes) {
  classes.clear();
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TReferentItem* t = static_cast<TAnyItemLink*>(GetItem(i))->GetTarget()) classes.push_back(t->GetRealClass());
}

VQ_BEGIN_CLASS(TAnyItemLinks)
VQ_END_CLASS

TReferentCollection* NewScriptCollection(int32_t refNo) {
  switch (refNo) {
    case kEmployeeGroupsRefNo:
      return new TClassifier(TEmployeeGroup::StaticClass(), 8, 8);
    case kEmployeeGroupDetailsRefNo:
      return new TReferentCollection(TEmployeeGroupDetail::StaticClass(), 16, 16);
    case kScriptsRefNo:
      return new TReferentCollection(TVQ7PasScript::StaticClass(), 16, 16);
    case kScriptTypesRefNo:
      return new TClassifier(TVQ7PasScriptType::StaticClass(), 8, 8);
    default:
      return nullptr;
  }
}

}  // namespace vq
