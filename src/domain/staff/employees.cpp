#include "domain/staff/employees.h"

#include <algorithm>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/accessors.h"
#include "domain/meta/ruleidents.h"
#include "domain/model/editstate.h"
#include "domain/model/itemsof.h"
#include "domain/model/presetrule.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/manuser.h"
#include "kernel/errorkernel.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"
#include "refs/items/unindexedcreate.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eUnknownOperation{.Code = 466, .Raise = 1, .NoLastError = 1, .Format = "Unknown operation ID %d"};
tErrorDescr eLinkTargetMissing{.Code = 99, .NoLastError = 1, .Format = "Item %d in collection %s is not found."};
tErrorDescr eRoleLinkParentMissing{
    .Code = 4146, .NoLastError = 1, .Format = "Parent role %d not found for EmployeeRoleItem %d with employee %d."};
tErrorDescr eRoleLinkChildMissing{
    .Code = 4147, .NoLastError = 1, .Format = "Child employee %d not found for EmployeeRoleItem %d with role %d(%s)."};
tErrorDescr eRoleLinkNotFound{
    .Code = 4151, .NoLastError = 1, .Format = "Child Employee %d(%s) not found in %d(%s) to remove."};

namespace {

TEmployeeRoleItems* RoleLinks() { return ObjectAs<TEmployeeRoleItems>(CollectionByRefNo(kEmployeeRolesRefNo)); }

int64_t ResultInt(const TVarRec& value) {
  if (value.VType == vtInteger) return value.VInteger();
  if (value.VType == vtInt64) return value.VInt64();
  return std::stoll(RPCArgToStr(value));
}

}  // namespace

// --- rights

void TRightGroup::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

VQ_BEGIN_CLASS(TRightGroup)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRight)
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(RightsGroup, &Self::FRightsGroup, &Self::FRightsGroup);
VQ_END_CLASS

TRights::TRights() : TReferentCollection(TRight::StaticClass(), 256, 256) { SetIdentRange(1, kHighestRightIdent); }

VQ_BEGIN_CLASS(TRights)
VQ_END_CLASS

// --- roles

VQ_BEGIN_CLASS(TRoleReportingServer)
VQ_END_CLASS

TRoleReportingServers::TRoleReportingServers() : TFieldedSortCollection(TRoleReportingServer::StaticClass(), 10, 10) {
  Duplicates = dupIgnore;
}

std::string TRoleReportingServers::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "REPSSERV";
  if (propName == "$PRNTFIELD$") return "ROLEITEM";
  return TFieldedSortCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TRoleReportingServers)
VQ_END_CLASS

TRole::TRole() : TRole(0) {}

TRole::TRole(int32_t ident)
    : TNamedClassifierItem(ident),
      FRights(std::make_unique<TLongSet2040>()),
      FOpRights(std::make_unique<TLongSet256>()),
      FPrivileges(std::make_unique<TLongSet256>()),
      FReports(std::make_unique<TLongSet2040>()),
      FReportServs(std::make_unique<TRoleReportingServers>()) {}

TRole::~TRole() = default;

TLongSet2040* TRole::GetRights() {
  if (Ident == kDealerRole && AllReferencesLoaded) {
    if (TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo)) {
      for (int32_t i = 0; i < restaurants->GetCount(); ++i) {
        auto* r = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(restaurants->GetItem(i)));
        if (r && r->FRightLvl > 0 && r->FRightLvl <= FRights->GetMaxIndex()) FRights->Include(r->FRightLvl);
      }
    }
  }
  return FRights.get();
}

bool TRole::HasReportServer(int32_t server) const { return FReportServs->FindItem(server) != nullptr; }

void TRole::SetReportServer(int32_t server, bool member) {
  if (HasReportServer(server) == member) return;
  if (member)
    FReportServs->CreateItem(server);
  else
    FReportServs->DeleteAndFree(FReportServs->FindItem(server));
}

void TRole::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

void TRole::SetExtBaseConf(TLinkToExtBaseConfig value) {
  FExtBaseConf = value;
  FSQLUserName.clear();
  FSQLPassword = TPasswordString();
}

TVQ7Restaurant* TRole::GetRestaurant() { return RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, FRestaurant.Value()); }

TCustomNamedClassifierItem* TRole::GetMainParent() { return GetRestaurant(); }

bool TRole::IsProtected(std::string_view propName) {
  return propName == "SQLPassword" || inherited::IsProtected(propName);
}

void TRole::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (prop->Name == "SQLUserName" || prop->Name == "SQLPassword") return;
  inherited::AssignProperty(source, prop);
}

void TRole::Assign(TPersistent* source) {
  inherited::Assign(source);
  auto* role = ObjectAs<TRole>(source);
  if (role && IsLiveItem(this) && HasFlag(rfNew)) FCreateBasis = TLinkToRoleItem(role->GetIdent());
}

void TRole::CheckEditKind(int32_t kind) {
  if (kind >= 3 && kind <= 5 && IsLiveItem(this) && FPrivileges->Contains(8)) CheckPrivilege(8);
}

VQ_BEGIN_CLASS(TRole)
VQ_PROP(OLExtCode, &Self::FOLExtCode, &Self::FOLExtCode);
VQ_PROP(Restaurant, &Self::FRestaurant, &Self::SetRestaurant);
VQ_PROP(CreateBasis, &Self::FCreateBasis, &Self::FCreateBasis);
VQ_PROP(Rights, &Self::GetRights, &Self::SetRights);
VQ_PROP(OpRights, &Self::GetOpRights, &Self::SetOpRights);
VQ_PROP(Privileges, &Self::GetPrivileges, &Self::SetPrivileges);
VQ_PROP(Reports, &Self::GetReports, &Self::SetReports);
VQ_PROP(ReportServs, &Self::GetReportServs, &Self::SetReportServs);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_PROP(ExtBaseConf, &Self::FExtBaseConf, &Self::SetExtBaseConf);
VQ_PROP(SQLUserName, &Self::FSQLUserName, &Self::FSQLUserName);
VQ_PROP(SQLPassword, &Self::FSQLPassword, &Self::FSQLPassword);
VQ_PROP(SQLSettings, &Self::GetSQLSettings, &Self::SetSQLSettings).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TRoles::TRoles() : TClassifier(TRole::StaticClass(), 64, 64) {}

std::string TRoles::GetFieldName(std::string_view propName) const {
  if (propName == "ReportServs") return "RoleRepsServs";
  return TReferentCollection::GetFieldName(propName);
}

void TRoles::CheckCanEdit(int32_t operation, TReferentItem* item) {
  inherited::CheckCanEdit(operation, item);
  if (auto* role = ObjectAs<TRole>(static_cast<TObject*>(item))) role->CheckEditKind(operation);
}

VQ_BEGIN_CLASS(TRoles)
VQ_END_CLASS

// --- brigades

void TBrigade::SetReserved(bool on) {
  if (on)
    FFlags.Include(bfCommonChecks);
  else
    FFlags.Exclude(bfCommonChecks);
}

VQ_BEGIN_CLASS(TBrigade)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Reserved, &Self::GetReserved, &Self::SetReserved).Stored(false);
VQ_END_CLASS

TBrigades::TBrigades() : TClassifier(TBrigade::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TBrigades)
VQ_END_CLASS

// --- employees

TEmployee::TEmployee() : TEmployee(0) {}

TEmployee::TEmployee(int32_t ident) : TNamedClassifierItem(ident) {}

std::vector<TReferentItem*> TEmployee::GetRoleLinks() {
  std::vector<TReferentItem*> result;
  if (TEmployeeRoleItems* links = RoleLinks())
    for (TEmployeeRoleItem* link : links->LinksOf(Ident)) result.push_back(link);
  return result;
}

int32_t TEmployee::GetRoleCount() { return static_cast<int32_t>(GetRoleLinks().size()); }

TRole* TEmployee::GetRoleItem(int32_t offset) {
  std::vector<TReferentItem*> links = GetRoleLinks();
  if (offset < 0 || offset >= static_cast<int32_t>(links.size())) return nullptr;
  return RefItemOf<TRole>(kRolesRefNo, static_cast<TEmployeeRoleItem*>(links[offset])->FParent.Value());
}

TRole* TEmployee::GetRoleForRestaurant(int32_t restaurant) {
  for (TReferentItem* link : GetRoleLinks()) {
    TRole* role = RefItemOf<TRole>(kRolesRefNo, static_cast<TEmployeeRoleItem*>(link)->FParent.Value());
    if (role && role->FRestaurant.Value() == restaurant) return role;
  }
  return nullptr;
}

TRole* TEmployee::GetFirstActiveRole() {
  TRole* first = nullptr;
  for (TReferentItem* link : GetRoleLinks()) {
    TRole* role = RefItemOf<TRole>(kRolesRefNo, static_cast<TEmployeeRoleItem*>(link)->FParent.Value());
    if (!role) continue;
    if (role->GetActiveHierarchy()) return role;
    if (!first) first = role;
  }
  return first;
}

TRole* TEmployee::GetRole() {
  TRole* role = GetRoleForRestaurant(kPreferredRoleRestaurant);
  return role ? role : GetFirstActiveRole();
}

int32_t TEmployee::GetRoleIdent() {
  TRole* role = GetRole();
  return role ? role->GetIdent() : 0;
}

TCustomNamedClassifierItem* TEmployee::GetMainParent() { return GetFirstActiveRole(); }

bool TEmployee::CanRunOperation(int32_t operation) {
  if (operation == 0) return true;
  TRole* role = GetRole();
  if (!role) return false;
  TReferentCollection* operations = GetCollectionByRefNo(kOperationsRefNo, true, true);
  auto* op = operations->FindWait<TVQ7Operation>(operation, false);
  if (!op) ProcessErrorDescr(eUnknownOperation, {operation});
  if (!op->GetActiveHierarchy()) return false;
  return op->FRight == 0 || !op->GetSysFlag(ofAccessControl) || role->GetOpRights()->Contains(op->FRight);
}

std::string TEmployee::GetCardCode() {
  const std::string server = GetSynchronizer()->GetServerName();
  TRPCResults results;
  if (!RPCExecVarRec(server, "RefGetEmployeeCardCode", {TVarRec(Ident)}, results,
                     static_cast<int32_t>(EffectiveShortTimeout())))
    throw EBaseReferentException(Format("Can not get card code of employee %d from %s", {Ident, server}));
  return results.empty() ? std::string() : RPCArgToStr(results[0]);
}

std::string TEmployee::GetCardCodeOrDefault(const std::string& fallback) {
  try {
    return GetCardCode();
  } catch (const Exception&) {
    return fallback;
  }
}

void TEmployee::SendSecret(const char* function, const std::string& value) {
  if (!Collection || !Collection->IsServerSynchronised()) return;
  const std::string server = GetSynchronizer()->GetServerName();
  TRPCResults results;
  // The session text is the station name the synchroniser passes with record
  // writes. The value travels last, as the call's value list; no text built
  // here names it.
  if (!RPCExecVarRec(server, function, {TVarRec(Ident), TVarRec(StationName), TVarRec(value)}, results,
                     static_cast<int32_t>(EffectiveShortTimeout())))
    // The server's reason names the employee, never the value.
    throw EBaseReferentException(Format("%s refused for employee %d by %s: %s",
                                        {function, Ident, server, ErrorKernel().ErrorInfo().LastMessage}));
}

void TEmployee::SetPassword(const std::string& value) { SendSecret("RefSetEmployeePassword", value); }

void TEmployee::SetCardCode(const std::string& value) { SendSecret("RefSetEmployeeCardCode", value); }

uint8_t TEmployee::GetPresetLockFlags(TvqPresetMode) {
  bool locked = GetRoleIdent() == kDealerRole && (!UserHasRight(1) || GetParamBool(kParamLockDealerEmployees, true));
  uint8_t flags = locked ? lfPresetLocks : 0;
  if (CurrentManUser().FIdent == Ident && Ident != 0) flags |= 0x20;
  return flags;
}

bool TEmployee::IsProtected(std::string_view propName) {
  return propName == "Password" || propName == "HTTPSessionPassword" || inherited::IsProtected(propName);
}

void TEmployee::CheckEditKind(int32_t kind) {
  if (kind != 0 && kind != 2 && kind != 6) return;
  if (!IsLiveItem(this)) return;
  TRole* role = GetRole();
  if (!role) return;
  if (role->GetPrivileges()->Contains(kPresetPrivilege)) CheckPrivilege(kPresetPrivilege);
  if (role->GetPrivileges()->Contains(8)) CheckPrivilege(8);
}

void TEmployee::CheckRestriction() {
  TRole* first = nullptr;
  for (TReferentItem* link : GetRoleLinks()) {
    TRole* role = RefItemOf<TRole>(kRolesRefNo, static_cast<TEmployeeRoleItem*>(link)->FParent.Value());
    if (!role) continue;
    if (!first) first = role;
    try {
      CheckObjectRight(role, role->FEditRight);
      return;
    } catch (const ProcessErrorException&) {
    }
  }
  if (first) CheckObjectRight(first, first->FEditRight);
}

int TEmployee::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(EmployeeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

std::string TEmployee::GetLoginInfo() const { return Translate("[Password / Card Code]"); }

VQ_BEGIN_CLASS(TEmployee)
VQ_PROP(LoginInfo, &Self::GetLoginInfo, &Self::SetLoginInfo).Stored(false);
VQ_PROP(OLExtCode, &Self::FOLExtCode, &Self::FOLExtCode);
VQ_PROP(LargeImagePath, &Self::FLargeImagePath, &Self::FLargeImagePath);
VQ_PROP(EmployeeEMail, &Self::FEmployeeEMail, &Self::FEmployeeEMail);
VQ_PROP(PagerCode, &Self::FPagerCode, &Self::FPagerCode);
VQ_PROP(PagerType, &Self::FPagerType, &Self::FPagerType);
VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
VQ_PROP(DBLang, &Self::FDBLang, &Self::FDBLang);
VQ_PROP(Brigade, &Self::FBrigade, &Self::FBrigade);
VQ_PROP(DefServPosition, &Self::FDefServPosition, &Self::FDefServPosition);
VQ_PROP(DefaultRestaurant, &Self::FDefaultRestaurant, &Self::FDefaultRestaurant);
VQ_PROP(AuthUserName, &Self::FAuthUserName, &Self::FAuthUserName);
VQ_PROP(OfficialName, &Self::FOfficialName, &Self::FOfficialName);
VQ_PROP(UserAttribute1, &Self::FUserAttribute1, &Self::FUserAttribute1);
VQ_PROP(UserAttribute2, &Self::FUserAttribute2, &Self::FUserAttribute2);
VQ_PROP(UserAttribute3, &Self::FUserAttribute3, &Self::FUserAttribute3);
VQ_PROP(DBAltLang, &Self::GetDBAltLang, &Self::SetDBAltLang).Stored(false);
VQ_PROP(PassData, &Self::GetPassData, &Self::SetPassData);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TEmployees::TEmployees() : TReferentCollection(TEmployee::StaticClass(), 64, 64) {}

void TEmployees::CheckCanEdit(int32_t operation, TReferentItem* item) {
  inherited::CheckCanEdit(operation, item);
  auto* employee = ObjectAs<TEmployee>(static_cast<TObject*>(item));
  if (!employee) return;
  employee->CheckEditKind(operation);
  // A view changes nothing; every other kind needs the edit right of a role.
  if (operation != 8 && IsLiveItem(employee)) employee->CheckRestriction();
}

TEmployee* TEmployees::FindEmployee(const std::string& code) {
  try {
    TRPCResults results;
    const std::string cut = code.substr(0, std::min<std::size_t>(code.size(), 50));
    if (!RPCExecVarRec(RefServerName, "RefFindEmployee", {TVarRec::ShortString(cut)}, results, 3600000)) return nullptr;
    if (results.empty()) return nullptr;
    return RefItemOf<TEmployee>(kEmployeesRefNo, static_cast<int32_t>(ResultInt(results[0])));
  } catch (const Exception&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

VQ_BEGIN_CLASS(TEmployees)
VQ_END_CLASS

// --- role links

namespace {

// (employee, role) as 8 bytes that sort as the pair does.
std::string LinkKey(int32_t employee, int32_t role) {
  const uint64_t value = MakePriorityKey(employee, role);
  std::string key;
  for (int shift = 56; shift >= 0; shift -= 8) key += char((value >> shift) & 0xFF);
  return key;
}

}  // namespace

VQ_BEGIN_CLASS(TEmployeeRoleItem)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(Child, &Self::FChild, &Self::FChild);
VQ_END_CLASS

void TEmployeeRoleItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = LinkKey(FChild.Value(), FParent.Value());
}

void TEmployeeRoleItem::EndEdit(bool changed) {
  inherited::EndEdit(changed);
  if (FParent.Value() != kDealerRole) return;
  if (TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo))
    if (auto* employee = employees->Find<TEmployee>(FChild.Value())) employee->FFlags.Include(efDealerEmployee);
}

TEmployeeRoleItems::TEmployeeRoleItems() : TReferentCollection(TEmployeeRoleItem::StaticClass(), 64, 64) {
  Indexes().SetSecondaryOrderCount(1);
  Indexes().SetSecondaryOrderNames({"TEmployeeRoleItems::Child, Parent"});
}

TEmployeeRoleItem* TEmployeeRoleItems::FindLink(int32_t role, int32_t employee) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* link = static_cast<TEmployeeRoleItem*>(GetItem(i));
    if (link->FParent.Value() == role && link->FChild.Value() == employee) return link;
  }
  return nullptr;
}

std::vector<TEmployeeRoleItem*> TEmployeeRoleItems::LinksOf(int32_t employee) const {
  std::vector<TEmployeeRoleItem*> links;
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* link = static_cast<TEmployeeRoleItem*>(GetItem(i));
    if (link->FChild.Value() == employee) links.push_back(link);
  }
  std::stable_sort(links.begin(), links.end(),
                   [](TEmployeeRoleItem* a, TEmployeeRoleItem* b) { return a->FParent.Value() < b->FParent.Value(); });
  return links;
}

void TEmployeeRoleItems::AfterLoaded() {
  TReferentCollection* roles = CollectionByRefNo(kRolesRefNo);
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    auto* link = static_cast<TEmployeeRoleItem*>(GetItem(i));
    const bool hasRole = roles && roles->FindItem(link->FParent.Value());
    auto* employee = employees ? employees->Find<TEmployee>(link->FChild.Value()) : nullptr;
    if (hasRole && employee) {
      if (link->FParent.Value() == kDealerRole) employee->FFlags.Include(efDealerEmployee);
      continue;
    }
    if (!hasRole)
      ProcessErrorDescr(eLinkTargetMissing, {link->FParent.Value(), roles ? roles->GetNameText() : std::string()});
    else
      ProcessErrorDescr(eLinkTargetMissing,
                        {link->FChild.Value(), employees ? employees->GetNameText() : std::string()});
    // The link leaves as in a load, past the checks of a loaded collection;
    // the scope then gives back the state it found.
    TCollectionLoadScope removal(*this, TCollectionLoadScope::TOnFailure::DataKept);
    DeleteAndFree(link);
  }
}

VQ_BEGIN_CLASS(TEmployeeRoleItems)
VQ_END_CLASS

void AddEmployeeToRole(TRole* role, TEmployee* employee) {
  TEmployeeRoleItems* links = RoleLinks();
  if (!role || !employee || !links) return;
  role->CheckEditKind(3);
  TReferentCollection* roles = role->GetCollection();
  if (IsLiveItem(role) && role->FRestaurant.Value() != 0 && !(roles && roles->HasExternalSource())) {
    for (TEmployeeRoleItem* link : links->LinksOf(employee->GetIdent())) {
      if (link->FParent.Value() == role->GetIdent()) continue;
      TRole* other = RefItemOf<TRole>(kRolesRefNo, link->FParent.Value());
      if (other && other->FRestaurant == role->FRestaurant) RemoveEmployeeFromRole(other, employee);
    }
  }
  if (!links->FindLink(role->GetIdent(), employee->GetIdent())) {
    if (links->IsServerSynchronised()) {
      // A station's link is the server's: made and posted with the current transaction.
      auto* link = static_cast<TEmployeeRoleItem*>(links->CreateNewItem(0));
      ScopeFail cancel([link] { link->Cancel(); });
      link->FParent = TLinkToRoleItem(role->GetIdent());
      link->FChild = TLinkToEmployee(employee->GetIdent());
      link->Post();
    } else {
      int32_t ident = links->GetCount() ? links->GetItem(links->GetCount() - 1)->GetIdent() + 1 : 1;
      TEmployeeRoleItem* link = nullptr;
      {
        // Indexed once it holds its pair: a blank link would collide in the order of pairs.
        TUnindexedCreation unindexed(links);
        link = static_cast<TEmployeeRoleItem*>(links->CreateItem(ident));
      }
      link->FParent = TLinkToRoleItem(role->GetIdent());
      link->FChild = TLinkToEmployee(employee->GetIdent());
      links->AddToIndexes(link);
    }
  }
  if (role->GetIdent() == kDealerRole) employee->FFlags.Include(efDealerEmployee);
}

void RemoveEmployeeFromRole(TRole* role, TEmployee* employee) {
  TEmployeeRoleItems* links = RoleLinks();
  if (!role || !employee || !links) return;
  role->CheckEditKind(4);
  if (TEmployeeRoleItem* link = links->FindLink(role->GetIdent(), employee->GetIdent())) {
    if (links->IsServerSynchronised())
      link->Delete(0, false);
    else
      links->DeleteAndFree(link);
    return;
  }
  ProcessErrorDescr(eRoleLinkNotFound,
                    {employee->GetIdent(), employee->GetCaption(false), role->GetIdent(), role->GetCaption(false)});
}

}  // namespace vq
