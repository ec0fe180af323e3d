#include "domain/staff/privileges.h"

#include "core/text/datalangs.h"
#include "domain/model/basetypes.h"
#include "domain/staff/access.h"
#include "refs/items/childreferent.h"

namespace vq {

VQ_BEGIN_CLASS(TPrivilegeGroup)
VQ_END_CLASS

TPrivilegeGroups::TPrivilegeGroups() : TClassifier(TPrivilegeGroup::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TPrivilegeGroups)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrivilegeDetail)
VQ_END_CLASS

TPrivilegeDetails::TPrivilegeDetails() : TFieldedSortCollection(TPrivilegeDetail::StaticClass(), 4, 4) {
  Duplicates = dupIgnore;
}

std::string TPrivilegeDetails::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "CHILDPRIVILEGE", "PRIVILEGE");
}

VQ_BEGIN_CLASS(TPrivilegeDetails)
VQ_END_CLASS

TPrivilege::TPrivilege() : TPrivilege(0) {}
TPrivilege::TPrivilege(int32_t ident) : TNamedItem(ident), FDetails(std::make_unique<TPrivilegeDetails>()) {}
TPrivilege::~TPrivilege() = default;

void TPrivilege::SetParent(TLinkToPrivilegeGroup value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

std::string TPrivilege::GetDescriptionText() const { return IsAltLanguageActive() ? FAltDescription : FDescription; }

VQ_BEGIN_CLASS(TPrivilege)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(Description, &Self::FDescription, &Self::FDescription);
VQ_PROP(AltDescription, &Self::FAltDescription, &Self::FAltDescription);
VQ_PROP(Details, &Self::GetDetails, &Self::SetDetails);
VQ_END_CLASS

TPrivileges::TPrivileges() : TReferentCollection(TPrivilege::StaticClass(), 256, 64) {}

std::string TPrivileges::GetFieldName(std::string_view propName) const {
  if (propName == "Details") return "PrivilegeDetails";
  return inherited::GetFieldName(propName);
}

TPrivilege* TPrivileges::GetPrivilege(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TPrivilege*>(GetItem(index)) : nullptr;
}

VQ_BEGIN_CLASS(TPrivileges)
VQ_END_CLASS

VQ_BEGIN_CLASS(Tvq7AccessObjectRight)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_END_CLASS

Tvq7AccessObjectRights::Tvq7AccessObjectRights() : TReferentCollection(Tvq7AccessObjectRight::StaticClass(), 256, 64) {
  SetIdentRange(1, kMaxObjectRight);
}

VQ_BEGIN_CLASS(Tvq7AccessObjectRights)
VQ_END_CLASS

}  // namespace vq
