#include "domain/staff/manuser.h"

#include "core/text/datalangs.h"
#include "domain/model/basetypes.h"
#include "refs/items/referent.h"
#include "rtl/processstate.h"

namespace vq {

TManUserInfo::TManUserInfo()
    : FPrivileges(std::make_unique<TLongSet256>()),
      FReports(std::make_unique<TLongSet2040>()),
      FRights(std::make_unique<TLongSet2040>()) {}

TManUserInfo::~TManUserInfo() = default;

void TManUserInfo::Assign(TPersistent* source) {
  auto* other = ObjectAs<TManUserInfo>(source);
  if (!other) return inherited::Assign(source);
  FIdent = other->FIdent;
  SetRefNo(other->FRefNo);
  FRole = other->FRole;
  FName = other->FName;
  FAltName = other->FAltName;
  FPassword = String50(other->FPassword.Value().substr(0, 50));
  FPrivileges->Assign(other->FPrivileges.get());
  FReports->Assign(other->FReports.get());
  FRights->Assign(other->FRights.get());
  FUserFlags = other->FUserFlags;
}

std::string TManUserInfo::GetDisplayName() const { return IsAltLanguageActive() ? FAltName : FName; }

TManUserInfo& CurrentManUser() {
  static TManUserInfo user;
  return user;
}

namespace {
// No one is logged in before a program's login.
const TProcessStateReset kManUserReset{[] {
  TManUserInfo empty;
  CurrentManUser().Assign(&empty);
}};
}  // namespace

VQ_BEGIN_CLASS(TManUserInfo)
VQ_PROP(Ident, &Self::FIdent, &Self::FIdent);
VQ_PROP(RefNo, &Self::FRefNo, &Self::SetRefNo);
VQ_PROP(Role, &Self::FRole, &Self::FRole);
VQ_PROP_T(Name, TypeInfo_ShortString(), &Self::FName, &Self::FName);
VQ_PROP_T(AltName, TypeInfo_ShortString(), &Self::FAltName, &Self::FAltName);
VQ_PROP(Password, &Self::FPassword, &Self::FPassword);
VQ_PROP(Privileges, &Self::GetPrivileges, &Self::SetPrivileges);
VQ_PROP(Reports, &Self::GetReports, &Self::SetReports);
VQ_PROP(Rights, &Self::GetRights, &Self::SetRights);
VQ_PROP(UserFlags, &Self::FUserFlags, &Self::FUserFlags);
VQ_END_CLASS

}  // namespace vq
