// Cash stations (71) and cash groups (94): the network identifiers that
// stations and cash servers use and the rules that keep them unique, the
// default "VQ7CASH%.3d" net name that follows a station's code, the ":ident"
// suffix that frees a deleted item's identifier, and the driver check of a
// station's module configurations. Used on the GUI task.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/values/longset.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/model/basetypes.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "domain/stations/cashconfig.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "rtl/hook.h"

namespace vq {

inline constexpr int32_t kCashGroupsRefNo = 94;
inline constexpr int32_t kStationsRefNo = 71;

// Excludes nobody in FindStationByNetName.
inline constexpr int32_t kNoExcludedIdent = int32_t(0x80000000u);

extern tErrorDescr eNetNameInUse;         // 503
extern tErrorDescr eCashServerNetName;    // 559
extern tErrorDescr eStationNetNameEmpty;  // 502
extern tErrorDescr eNetNameBlank;         // 614
extern tErrorDescr eStationNameEmpty;     // 501
extern tErrorDescr eGroupNetNameEmpty;    // 558
extern tErrorDescr eUnknownDevice;        // 5076
extern tErrorDescr eDriverOSMismatch;     // 5062
extern tErrorDescr ePurposeOfRestaurant;  // 5085
extern tErrorDescr eNoVideoDriver;        // 504
extern tErrorDescr ePocketModuleMissing;  // 7012
extern tErrorDescr ePocketResolution;     // 7013

VQ_ENUM(TOSType, ostDOS, ostWindows);
VQ_ENUM(TSTType, sttCash, sttWinPrint, sttPocket, sttCrippledDelivery);
VQ_ENUM(TSyncStatesFlag, ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs, ssfSendShiftsData, ssfSendOnLineData,
        ssfMonitorConnect);
VQ_SET(TSyncStatesFlags, TSyncStatesFlag);
VQ_ENUM(TONLogLevel, nllErrors, nllXmlAndErrors, nllMax);
VQ_ENUM(tAfterShiftClosure, ascContinue, ascReboot, ascShutdown, ascReserved1, ascReserved2, ascQuitToOS);
VQ_ENUM(TGraphicParameter, gpHideMouse, gpNoMouse, gpFastGraph);
VQ_SET(TGraphicParameters, TGraphicParameter);

class TPrinterAssigns;
class TVQ7Restaurant;

class TWModDescript;

// A net name as stored: trimmed (when trim), upper-cased, at most 31 characters.
std::string NormalizeNetName(std::string_view name, bool trim);

// The counted-interface members of an item class that implements
// ICashConfigHolder: the item's own counting answers.
#define VQ_CASH_CONFIG_HOLDER_INTF                                                                                  \
  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TReferentItem::QueryInterface(iid, obj); } \
  int32_t _AddRef() override { return TReferentItem::_AddRef(); }                                                   \
  int32_t _Release() override { return TReferentItem::_Release(); }                                                 \
  TCashConfList* GetConfigList() override { return ConfigList.get(); }

class TCashGroup : public TCustomNamedClassifierItem, public ICashConfigHolder, public IPresetItem {
  VQ_OBJECT(TCashGroup, TCustomNamedClassifierItem)

 public:
  TCashGroup();
  explicit TCashGroup(int32_t ident);
  ~TCashGroup() override;
  int32_t GetConfigHolderKind() override { return kCashGroupConfigKind; }
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 0x04; }
  VQ_CASH_CONFIG_HOLDER_INTF
  // TCashGroupReserve with a ParentCashGroup, else TCashGroupUsual; the
  // item with ident 0 stays a TCashGroup.
  TClass GetRealClass() const override;
  // A pasted copy's net name gets "_copy" ("_reserve" for a reserve
  // group); a ParentCashGroup already set is not overwritten by a copy.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // The group's restaurant; null when missing.
  TVQ7Restaurant* GetRestaurant();
  // The main group of a reserve group, waiting for the load; null when none.
  TCashGroup* GetParentCashGroup() const;
  // Bit index of SyncStatesFlags; above 7 reads false and changes nothing.
  // Setting pairs ssfAutoSelfUpdate with ssfWorkModulesDBs and
  // ssfSendShiftsData with ssfSendOnLineData.
  bool GetSyncFlag(int32_t index) const;
  void SetSyncFlag(int32_t index, bool value);
  // Out-of-range writes are ignored (ports) or raised to the minimum.
  void SetBackupCopiesQnt(int32_t value) { FBackupCopiesQnt = std::max(value, 1); }
  void SetBackupTimeOut(int32_t value) { FBackupTimeOut = std::max(value, 1); }
  void SetBackupTransactionQnt(int32_t value) { FBackupTransactionQnt = std::max(value, 0); }
  void SetFTPDataPort(THTTPPort value);
  void SetFTPInfoPort(TFTPPort value);
  void SetHTTPServPort(THTTPPort value);
  // The group's synchronisation-state item, none when there is none.
  TLinkToServerSyncData GetServerSyncData() const;
  // Trimmed and upper-cased; unique (CheckNetNameUnique) unless loading; an
  // unnamed group takes it as its name.
  void SetNetName(const std::string& value);
  // The restaurant a group hangs under, through its classifier (as a drop or a new group links it).
  void SetRestaurant(TLinkToRestaurant value);
  // Deleting appends ":ident" to the net name, restoring cuts it off.
  void SetStatus(TRecordStatus value) override;
  // Net-name checks after the inherited code checks.
  void CheckCodeUnique(bool itemDeleted) override;
  // 558 for an empty net name, 614 for a blank in it, then uniqueness.
  void Validate() override;
  bool IsReserve() const { return FParentCashGroup.Value() != 0; }
  // One read-only link per reporting server: the ident of this group's data
  // status kept for that server (CASHSERVDATASTATUSES), 0 when none.
  int GetRefPropTypes(TRefPropTypes& types) const override;

  std::string FNetName;
  TLinkToRestaurant FRestaurant;
  TLinkToMidServer FParentCashGroup;
  std::unique_ptr<TCashConfList> ConfigList;
  bool FOnLine = true;
  bool FNeedBackup = true;
  std::string FBackupPath;
  int32_t FBackupCopiesQnt = 100;
  int32_t FBackupShiftQnt = 100;
  int32_t FBackupTimeOut = 1560;
  int32_t FBackupTransactionQnt = 100;
  bool FFTPGetAvail = true;
  std::string FFTPBindAddr;
  THTTPPort FFTPDataPort{20};
  TFTPPort FFTPInfoPort{21};
  THTTPPort FHTTPServPort{80};
  std::string FHTTPBindAddr;
  bool FHTTPGetAvail = true;
  bool FHTTPLogQuery = false;
  std::string FHTTPLogPath;
  std::string FHTTPNoLogginQueries;
  int32_t FHTTPLogFiles = 0;
  tIntTime FOnLineDataExportPeriod{180000};
  TSyncStatesFlags FSyncStatesFlags = TSyncStatesFlags::FromBits(0x1F);
  std::string FPrintLogPath = "PRTLOGS";
  SNString FTimeSyncNetName;
  TLinkToAccessObjectRight FHTTPWebPrivilege{0};
  TLinkToAccessObjectRight FHTTPAPIPrivilege{0};
  TLinkToAccessObjectRight FHTTPXMLPrivilege{0};
  SNString FAllowConnectTo;
  std::string FDestURLs;
  std::string FHttpNotifyLogFile;
  TONLogLevel FHttpNotifyLogLevel = nllErrors;
};

class TCashGroupUsual : public TCashGroup {
  VQ_OBJECT(TCashGroupUsual, TCashGroup)

 public:
  using TCashGroup::TCashGroup;
};

class TCashGroupReserve : public TCashGroup {
  VQ_OBJECT(TCashGroupReserve, TCashGroup)

 public:
  using TCashGroup::TCashGroup;
};

// A classifier: stations hang under their cash groups.
class TCashGroups : public TClassifier {
  VQ_OBJECT(TCashGroups, TClassifier)

 public:
  TCashGroups();
  // TCashGroupUsual and TCashGroupReserve besides TCashGroup.
  void CollectItemClasses(std::vector<TClass>& list) override;
  // The first group, in collection order, with that net name (without case)
  // that is active in its hierarchy unless includeInactive.
  TCashGroup* FindByNetName(const std::string& name, bool includeInactive);
};

class TCashStation : public TNamedClassifierItem, public ICashConfigHolder {
  VQ_OBJECT(TCashStation, TNamedClassifierItem)

 public:
  TCashStation();
  explicit TCashStation(int32_t ident);
  ~TCashStation() override;
  int32_t GetConfigHolderKind() override { return kCashStationConfigKind; }
  VQ_CASH_CONFIG_HOLDER_INTF
  // A pasted copy's net name gets "_copy".
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // Live stations: a new value whose drivers fail the check asks first; No
  // aborts silently, Yes deactivates the station.
  void SetOSType(TOSType value);
  // Live stations: resolutions 5 and 6 need at least 256 colours.
  void SetResolution(TLinkToDisplayResolution value);
  void SetColors(TColorDepth value);
  // Both ssfAutoSelfUpdate and ssfWorkModulesDBs; writing sets exactly
  // those two, or empties the set.
  bool GetAutoSelfUpdate() const;
  void SetAutoSelfUpdate(bool value);
  void SetHTTPServPort(THTTPPort value);
  TLongSet2040* GetRights() const { return FRights.get(); }
  void SetRights(TLongSet2040* value) { FRights->Assign(value); }
  TPrinterAssigns* GetPrinterAssigns() const { return FPrinterAssigns.get(); }
  void SetPrinterAssigns(TPrinterAssigns* value);
  // Purpose 7: device 107; else the station's own assignment, else its
  // restaurant's, else 0.
  int32_t GetPrinterForPurpose(int32_t purpose);
  // The inherited activation checks, then printer purposes (5085), the
  // video driver (504) and the pocket mode's module (7012) and resolution (7013).
  void RefreshDerived() override;
  // Upper-cased; unique (CheckNetNameUnique) unless loading or outside a collection.
  void SetNetName(const std::string& value);
  // The group a station hangs under, through its classifier (as a drop or a new station links it).
  void SetCashGroup(TLinkToCashGroup value);
  // One printer-assignment link per accessible printer purpose but 6 and 7;
  // its editor works on PrinterAssigns, the item answers 0 and ignores writes.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // Live stations: clamped to 1..255, and a net name that is empty or the
  // default one of the old code follows the new code (unless another
  // station carries it); a new station without a cash group ignores it.
  void SetCode(int32_t value) override;
  void SetStatus(TRecordStatus value) override;
  void CheckCodeUnique(bool itemDeleted) override;
  // Net name (502, 614), name (501), drivers, then the inherited checks.
  void Validate() override;

  TCashGroup* GetCashGroup() const;
  bool BelongsToGroup(int32_t group) const {
    return group == FCashGroup.Value() || group == FReserveCashGroupID.Value();
  }
  bool HasModuleClass(int32_t modClass) const;
  // Whether a module with that descriptor runs on the station under osType.
  bool IsModuleCompatible(TOSType osType, const TWModDescript& module) const;
  // True for a station that is not active; else every configuration must be
  // a known module (5076) compatible with osType (5062); raises on failure
  // when raise is set, else answers false.
  bool CheckDrivers(TOSType osType, bool raise);

  std::string FNetName;
  TLinkToCashGroup FCashGroup;
  TLinkToMidServer FReserveCashGroupID;
  TOSType FOSType = ostWindows;
  TSTType FSTType = sttCash;
  std::unique_ptr<TCashConfList> ConfigList;
  TLinkToDisplayResolution FResolution{5};
  TColorDepth FColors = cdTrueColor;
  int16_t FRightLvl = 0;
  int32_t FDefHallPlanID = 0;
  std::string FFileManagerPath;
  bool FWaitDataSended = false;
  tAfterShiftClosure FAfterShiftClosure = ascContinue;
  TSyncStatesFlags FSyncStatesFlags = TSyncStatesFlags::FromBits(0x1F);
  int32_t FDataSendTimeout = 0;
  TGraphicParameters FGraphicParameters = TGraphicParameters::FromBits(1);
  THTTPPort FHTTPServPort{0};
  std::string FHTTPBindAddr;
  std::string FHTTPLogPath;
  std::string FHTTPNoLogginQueries;
  bool FHTTPGetAvail = false;
  bool FHTTPLogQuery = false;
  int32_t FHTTPLogFiles = 0;
  TLinkToAccessObjectRight FHTTPWebPrivilege{0};
  TLinkToAccessObjectRight FHTTPAPIPrivilege{0};
  TLinkToAccessObjectRight FHTTPXMLPrivilege{0};

 private:
  bool IsLive() const;
  std::unique_ptr<TLongSet2040> FRights;
  std::unique_ptr<TPrinterAssigns> FPrinterAssigns;
};

class TCashesList : public TClassifier {
  VQ_OBJECT(TCashesList, TClassifier)

 public:
  TCashesList();
};

// The first station of collection, not deleted and other than excluded,
// whose net name is name (trimmed, upper-cased); null for an empty name.
TCashStation* FindStationByNetName(TReferentCollection* collection, const std::string& name, int32_t excluded);
// 559 when a usable cash group other than item (and than a station's own
// group) carries name; 503 when a station other than item does (for a group,
// a usable one that is not its child). Nothing for an empty name or an
// unusable item.
void CheckNetNameUnique(const std::string& name, TCustomNamedClassifierItem* item);

// The cash-server ident new mid-server entities get by default: always -1.
inline int32_t GetMidServerIdent() { return -1; }

// Fills the code-space hooks that list station codes per restaurant and the
// hooks through which devices and the driver check read stations' modules.
void StartCashStationUnit();

// The printer-purpose row of stations and restaurants (purposes 6 and 7 left
// out); its editor works on the printer assignments themselves.
TRefPropType PrinterAssignRefPropType();

}  // namespace vq
