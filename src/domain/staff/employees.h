// Who may do what: rights and right groups (collections 4, 5), roles with
// their sets of rights below restaurants (61), brigades (62), the employees
// (63) and the links that put employees into roles (203). An employee may
// belong to several roles but to at most one role per restaurant. The
// employee's card code and password live on the reference server only and are
// read and set through remote calls; a password never enters a log line.
// Runs in the task that owns the reference collections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/longset.h"
#include "core/values/vqclass.h"
#include "domain/halls/restaurants.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/storage/dataprovider.h"

namespace vq {

class TEmployee;

extern tErrorDescr eUnknownOperation;       // 466
extern tErrorDescr eLinkTargetMissing;      // 99
extern tErrorDescr eRoleLinkParentMissing;  // 4146
extern tErrorDescr eRoleLinkChildMissing;   // 4147
extern tErrorDescr eRoleLinkNotFound;       // 4151

inline constexpr int32_t kRightGroupsRefNo = 4;
inline constexpr int32_t kRightsRefNo = 5;
inline constexpr int32_t kRolesRefNo = 61;
inline constexpr int32_t kBrigadesRefNo = 62;
inline constexpr int32_t kEmployeesRefNo = 63;
inline constexpr int32_t kEmployeeRolesRefNo = 203;
inline constexpr int32_t kHighestRightIdent = 2038;
// The built-in role whose members are dealer employees.
inline constexpr int32_t kDealerRole = 100008;
// The restaurant whose role an employee's GetRole prefers.
inline constexpr int32_t kPreferredRoleRestaurant = 2;
// Boolean parameter: the built-in role's members stay locked for holders of right 1.
inline constexpr int32_t kParamLockDealerEmployees = 281;

VQ_ENUM(tPagerType, pTone, pDigital, pString);
VQ_ENUM(TEmployeeFlag, efPasswordIdentity, efStorePasswordMD5, efShelterEmployee, efDealerEmployee);
VQ_SET(TEmployeeFlags, TEmployeeFlag);
VQ_ENUM(TDBLang, dblMain, dblAlternative);
VQ_ENUM(TBrigadeFlag, bfCommonChecks);
VQ_SET(TBrigadeFlags, TBrigadeFlag);
VQ_TYPE(TRoleSQLSettings, std::string);

class TRightGroup : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TRightGroup, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  void SetPreset(TvqPresetMode value);
  // 75 hex (all but 08 hex) for a caller below the group's level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return caller < FOvalisPreset ? 0x75 : 0; }
  VQ_PRESET_ITEM_INTF

  int32_t FEditRight = 0;
  TvqPresetMode FOvalisPreset = pmNone;
};

class TRight : public TNamedItem {
  VQ_OBJECT(TRight, TNamedItem)

 public:
  using TNamedItem::TNamedItem;
  String100 FComment;
  TLinkToRightsGroup FRightsGroup{0};
};

// Idents up to 2038, the range the right checks accept.
class TRights : public TReferentCollection {
  VQ_OBJECT(TRights, TReferentCollection)

 public:
  TRights();
};

class TRoleReportingServer : public TIntegerID {
  VQ_OBJECT(TRoleReportingServer, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
};

class TRoleReportingServers : public TFieldedSortCollection {
  VQ_OBJECT(TRoleReportingServers, TFieldedSortCollection)

 public:
  TRoleReportingServers();
  // "REPSSERV" for the item key, "ROLEITEM" for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class TRole : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TRole, TNamedClassifierItem)

 public:
  TRole();
  explicit TRole(int32_t ident);
  ~TRole() override;

  // Role 100008, once all references are loaded, first takes in the
  // RightLvl of every restaurant that has one.
  TLongSet2040* GetRights();
  TLongSet256* GetOpRights() const { return FOpRights.get(); }
  TLongSet256* GetPrivileges() const { return FPrivileges.get(); }
  TLongSet2040* GetReports() const { return FReports.get(); }
  TRoleReportingServers* GetReportServs() const { return FReportServs.get(); }
  void SetRights(TLongSet2040* value) { FRights->Assign(value); }
  void SetOpRights(TLongSet256* value) { FOpRights->Assign(value); }
  void SetPrivileges(TLongSet256* value) { FPrivileges->Assign(value); }
  void SetReports(TLongSet2040* value) { FReports->Assign(value); }
  void SetReportServs(TRoleReportingServers* value) { FReportServs->Assign(value); }
  bool HasReportServer(int32_t server) const;
  void SetReportServer(int32_t server, bool member);
  void SetPreset(TvqPresetMode value);
  // Stores the link and forgets the SQL login.
  void SetExtBaseConf(TLinkToExtBaseConfig value);
  TRoleSQLSettings GetSQLSettings() const { return TRoleSQLSettings(); }
  void SetSQLSettings(const TRoleSQLSettings&) {}
  void SetRestaurant(TLinkToRestaurant value) { FRestaurant = value; }

  // The restaurant the role hangs under; null when missing.
  TVQ7Restaurant* GetRestaurant();
  TCustomNamedClassifierItem* GetMainParent() override;
  static int32_t ParentRefNo() { return kRestaurantsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // All lock flags for a pmOvalis role.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return FOvalisPreset == pmOvalis ? lfPresetLocks : 0; }
  // The SQL password is a secret.
  bool IsProtected(std::string_view propName) override;
  // A copy gets pmNone and no SQL login.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // From another role while live and new: CreateBasis names the source.
  void Assign(TPersistent* source) override;
  // Membership changes (kinds 3 to 5: a child added as a node or a leaf, or
  // removed) of a live role holding privilege 8 need privilege 8 of the user.
  void CheckEditKind(int32_t kind);

  VQ_PRESET_ITEM_INTF

  int32_t FOLExtCode = 0;
  TLinkToRestaurant FRestaurant{0};
  TLinkToRoleItem FCreateBasis{0};
  int32_t FEditRight = 0;
  TvqPresetMode FOvalisPreset = pmNone;
  TLinkToExtBaseConfig FExtBaseConf{0};
  std::string FSQLUserName;
  TPasswordString FSQLPassword;

 private:
  std::unique_ptr<TLongSet2040> FRights;
  std::unique_ptr<TLongSet256> FOpRights;
  std::unique_ptr<TLongSet256> FPrivileges;
  std::unique_ptr<TLongSet2040> FReports;
  std::unique_ptr<TRoleReportingServers> FReportServs;
};

// "RoleRepsServs" for ReportServs.
class TRoles : public TClassifier {
  VQ_OBJECT(TRoles, TClassifier)

 public:
  TRoles();
  std::string GetFieldName(std::string_view propName) const override;
  // The inherited checks, then the role's own (TRole::CheckEditKind).
  void CheckCanEdit(int32_t operation, TReferentItem* item) override;
};

class TBrigade : public TNamedClassifierItem {
  VQ_OBJECT(TBrigade, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Bit 0 of Flags, the same bit as bfCommonChecks.
  bool GetReserved() const { return FFlags.Contains(bfCommonChecks); }
  void SetReserved(bool on);

  TBrigadeFlags FFlags;
  int32_t FEditRight = 0;
};

class TBrigades : public TClassifier {
  VQ_OBJECT(TBrigades, TClassifier)

 public:
  TBrigades();
};

class TEmployee : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TEmployee, TNamedClassifierItem)

 public:
  TEmployee();
  explicit TEmployee(int32_t ident);

  // Operation 0: true. Without a role: false. An unknown operation raises
  // 466; an unusable one gives false; then FRight 0, AccessControl off or
  // the role's OpRights holding FRight.
  bool CanRunOperation(int32_t operation);
  // The linked role of restaurant 2, else the first active role.
  TRole* GetRole();
  int32_t GetRoleIdent();
  // The first linked role (smallest ident first) of that restaurant; null when none.
  TRole* GetRoleForRestaurant(int32_t restaurant);
  // The first linked role that is active in its hierarchy, else the first one.
  TRole* GetFirstActiveRole();
  int32_t GetRoleCount();
  // The role of the link at that offset; null past the last link.
  TRole* GetRoleItem(int32_t offset);
  // The employee's links in role order.
  std::vector<TReferentItem*> GetRoleLinks();

  // The card code from the reference server ("RefGetEmployeeCardCode");
  // a refused call raises EBaseReferentException.
  std::string GetCardCode();
  // The card code, or fallback when the call fails in any way.
  std::string GetCardCodeOrDefault(const std::string& fallback);
  // Sent to the server only when the employees collection is synchronised
  // with one; a refused call raises EBaseReferentException. The value is
  // never logged.
  void SetPassword(const std::string& value);
  void SetCardCode(const std::string& value);

  TCustomNamedClassifierItem* GetMainParent() override;
  static int32_t ParentRefNo() { return kRolesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // All lock flags for a member of role 100008 (for holders of right 1 only
  // while parameter 281 is on); 20 hex more for the logged-in user.
  uint8_t GetPresetLockFlags(TvqPresetMode) override;
  bool IsProtected(std::string_view propName) override;
  // Kinds 0, 2 and 6 of a live employee: privilege 1 and then 8 when the
  // employee's role holds it.
  void CheckEditKind(int32_t kind);
  // Passes when the edit right of any linked role passes, tried in link
  // order; otherwise the first role's refusal is raised. No links: passes.
  void CheckRestriction();
  // One Boolean entry per employee group (131, details in 132): whether the
  // employee is a member; writing adds or deletes the joining detail.
  int GetRefPropTypes(TRefPropTypes& types) const override;

  std::string GetLoginInfo() const;
  void SetLoginInfo(const std::string&) {}
  bool GetDBAltLang() const { return FDBLang == dblAlternative; }
  void SetDBAltLang(bool on) { FDBLang = on ? dblAlternative : dblMain; }
  std::string GetPassData() const { return "NOT IMPLEMENTED"; }
  void SetPassData(const std::string&) {}
  void SetFlags(TEmployeeFlags value) { FFlags = value; }

  VQ_PRESET_ITEM_INTF

  int32_t FOLExtCode = 0;
  TLargeImageFileName FLargeImagePath;
  TEMailAddressString FEmployeeEMail;
  int32_t FPagerCode = 0;
  tPagerType FPagerType = pTone;
  TEmployeeFlags FFlags;
  TDBLang FDBLang = dblMain;
  TLinkToBrigade FBrigade{0};
  TLinkToServingPosition FDefServPosition{0};
  TLinkToRestaurant FDefaultRestaurant{1};
  std::string FAuthUserName;
  std::string FOfficialName;
  dynstr040 FUserAttribute1;
  dynstr040 FUserAttribute2;
  dynstr040 FUserAttribute3;

 private:
  void SendSecret(const char* function, const std::string& value);
};

class TEmployees : public TReferentCollection {
  VQ_OBJECT(TEmployees, TReferentCollection)

 public:
  TEmployees();
  // The inherited checks; then, for a live employee, its privilege guards
  // (TEmployee::CheckEditKind) and, for changes, its restriction check.
  void CheckCanEdit(int32_t operation, TReferentItem* item) override;
  // Asks the reference server ("RefFindEmployee") for the employee of a
  // code cut to 50 characters; null on any failure or an unknown ident.
  static TEmployee* FindEmployee(const std::string& code);
};

class TEmployeeRoleItem : public TReferentItem {
  VQ_OBJECT(TEmployeeRoleItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // Order 0: (Child, Parent), each sortable and most significant byte first.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  // A link into role 100008 read from the server makes its employee a
  // dealer employee.
  void EndEdit(bool changed) override;
  TLinkToRoleItem FParent{0};
  TLinkToEmployee FChild{0};
};

class TEmployeeRoleItems : public TReferentCollection {
  VQ_OBJECT(TEmployeeRoleItems, TReferentCollection)

 public:
  // With the secondary order "TEmployeeRoleItems::Child, Parent".
  TEmployeeRoleItems();
  // The link (role, employee); null when none.
  TEmployeeRoleItem* FindLink(int32_t role, int32_t employee) const;
  // The links of an employee ordered by role ident.
  std::vector<TEmployeeRoleItem*> LinksOf(int32_t employee) const;
  // Drops links to missing employees or roles (99, logged) and marks the
  // members of role 100008 as dealer employees.
  void AfterLoaded() override;
};

// Puts employee into role: first out of every other role of the role's
// restaurant (unless the roles come from an external source), then a link
// unless one exists; members of role 100008 become dealer employees.
void AddEmployeeToRole(TRole* role, TEmployee* employee);
// Deletes the link; a missing one is logged with 4151.
void RemoveEmployeeFromRole(TRole* role, TEmployee* employee);

}  // namespace vq
