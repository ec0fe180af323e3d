// The reporting side's external SQL databases and their dialects (147, 179),
// the report servers (152) with the cash groups whose data each receives
// (159), their FTP synchronisation items (173) and the data-receipt state
// per report server and cash group (170). Used on the GUI task.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/newitem.h"
#include "domain/model/presetrule.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/storage/dataprovider.h"
#include "rtl/datetime.h"

namespace vq {

class TLongSet2040;

inline constexpr int32_t kExtBaseConfigsRefNo = 147;
inline constexpr int32_t kReportServersRefNo = 152;
inline constexpr int32_t kReportServerCashServsRefNo = 159;
inline constexpr int32_t kCashServDataStatusesRefNo = 170;
inline constexpr int32_t kReportServerSyncItemsRefNo = 173;
inline constexpr int32_t kBaseDialectsRefNo = 179;

VQ_ENUM(TReportServerFlag, rsfNoRestFilter, rsfShowInactiveCashGroups, rsfDeprecatedLightWeightMode,
        rsfDoNotExportRefsToSQL, rsfDeprecatedUseZavArarToBuildReports, rsfGatherAllRestaurantsData);
VQ_SET(TReportServerFlags, TReportServerFlag);
VQ_ENUM(TQueryLogLevel, llNone, llAll, llErroneous);
VQ_ENUM(TQDBMineType, umtUsual, umtLight, umtUltra, umtShfts);

// --- external database configurations

// One upgrade step of a configuration's database; kept in the owner's
// nested table with the entry key in "BASEVER" and the owner in "EXTCONF".
class TExtBaseUpgrade : public TIntegerID {
  VQ_OBJECT(TExtBaseUpgrade, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  std::string FDBAlias;
  std::string FSQLData;
  int32_t FStepNum = 0;
};

class TExtBaseUpgrades : public TFieldedSortCollection {
  VQ_OBJECT(TExtBaseUpgrades, TFieldedSortCollection)

 public:
  TExtBaseUpgrades();
  std::string GetFieldName(std::string_view propName) const override;
};

// The SQL texts of a configuration that a derived one inherits while its
// own is empty (the "Any" twins read the effective value).
enum TExtBaseText : int32_t {
  ebtSQLConnInit,
  ebtDBSQLClass,
  ebtBatchDelim,
  ebtDateTimeFMT,
  ebtSQLRefDBScript,
  ebtSQLLogDBScript,
  ebtSQLDBScript,
  ebtSQLTypeMap,
  ebtSQLDatePartKind,
  ebtSQLValueMap,
  ebtDataBaseRoles,
  ebtServerRoles,
  ebtSQLMaxSizes,
  ebtSQLCubeDataFormat,
  ebtSQLRepsDataFormat,
  ebtLowImportData,
  ebtInheritedCount
};

class TExtBaseConfig : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TExtBaseConfig, TCustomNamedClassifierItem)

 public:
  TExtBaseConfig();
  explicit TExtBaseConfig(int32_t ident);
  ~TExtBaseConfig() override;

  // The configuration this one inherits from (null when none or missing).
  TExtBaseConfig* GetBaseConf() const;
  // Follows BasedOnConf to a configuration without one; a cycle of
  // configurations ends at the last one not seen before.
  TExtBaseConfig* GetRoot();
  std::string GetText(int32_t index) const { return FTexts[std::size_t(index)]; }
  void SetText(int32_t index, const std::string& value) { FTexts[std::size_t(index)] = value; }
  // The own text when not empty, else that of the configuration it is based on.
  std::string GetAnyText(int32_t index) const;
  String100 GetLowImportData() const { return String100(FTexts[ebtLowImportData]); }
  void SetLowImportData(const String100& value) { FTexts[ebtLowImportData] = value.Value(); }
  String100 GetAnyLowImportData() const { return String100(GetAnyText(ebtLowImportData)); }
  // Written only while loading; a copy made interactively names its source.
  void SetBasedOnConf(int32_t value);
  // The own dialect; while edited interactively an empty one comes from the base.
  TLinkToBaseDialect GetBaseDialect() const;
  TExtBaseUpgrades* GetExtBaseUpgrades() const { return FExtBaseUpgrades.get(); }
  void SetExtBaseUpgrades(TExtBaseUpgrades* value);
  // The own upgrades when there are any, else those of the base.
  TExtBaseUpgrades* GetAnyExtUpgrades() const;
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

  // A preset source (ident above 999999) may not be copied in a collection;
  // a copy made interactively becomes based on its source.
  void Assign(TPersistent* source) override;
  // ExtBaseUpgrades is never copied; a new interactive copy skips the
  // inheritable texts so that they stay inherited.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 0x6D); }
  VQ_PRESET_ITEM_INTF

  int32_t FEditRight = 0;
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FBasedOnConf = 0;
  TADOConnectionString FBaseParams;
  TLinkToBaseDialect FBaseDialect{0};
  int32_t FSQLTimeout = 0;
  int32_t FFieldNameSZ = 0;
  int32_t FFastCopyDataSize = 100000;
  bool FUpcaseNames = false;
  bool FForbidInt64 = false;
  bool FUseAsyncSQL = true;
  std::string FBCPPath;
  std::string FQualifierCH;
  std::string FSQLTimeConversion;
  std::string FSQLTimeWithoutSec;
  std::string FSQLCaseConversion;

 private:
  std::array<std::string, ebtInheritedCount> FTexts;
  std::unique_ptr<TExtBaseUpgrades> FExtBaseUpgrades;
};

class TExtBaseConfigs : public TReferentCollection {
  VQ_OBJECT(TExtBaseConfigs, TReferentCollection)

 public:
  TExtBaseConfigs();
};

// What the reporting subsystem's SQL generator asks of a dialect.
struct TBaseDialectTexts {
  int32_t Ident = 0;
  std::string TimeConversion;
  std::string TimeWithoutSec;
  std::string CaseConversion;
  std::string PreProcDef;
};

class TBaseDialect : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TBaseDialect, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  TBaseDialectTexts GetDialectTexts() const;
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 0x6D); }
  VQ_PRESET_ITEM_INTF

  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FEditRight = 0;
  std::string FSQLTimeConversion;
  std::string FSQLTimeWithoutSec;
  std::string FSQLCaseConversion;
  std::string FSQLPreProcDef;
};

class TBaseDialects : public TReferentCollection {
  VQ_OBJECT(TBaseDialects, TReferentCollection)

 public:
  TBaseDialects();
};

// --- report servers

class TVQReportServer : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQReportServer, TCustomNamedClassifierItem)

 public:
  TVQReportServer();
  explicit TVQReportServer(int32_t ident);
  ~TVQReportServer() override;

  // rsfNoRestFilter always reads as set.
  TReportServerFlags GetServerFlags() const;
  void SetServerFlags(TReportServerFlags value) { FFlags = value; }
  bool GetServerFlag(int32_t bit) const { return GetServerFlags().Contains(TReportServerFlag(bit)); }
  void SetServerFlag(int32_t bit, bool on);
  // Writing cstPRM is ignored.
  void SetCubesSource(TCubeSourceType value);
  // Ports outside 0..65535 (FTPInfoPort: -1..65535) are ignored.
  void SetFTPDataPort(THTTPPort value) { SetPort(FFTPDataPort, value, 0); }
  void SetFTPInfoPort(TFTPPort value) { SetPort(FFTPInfoPort, value, -1); }
  void SetHTTPServPort(THTTPPort value) { SetPort(FHTTPServPort, value, 0); }
  void SetXMLServPort(THTTPPort value) { SetPort(FXMLServPort, value, 0); }
  void SetWebRepsPort(THTTPPort value) { SetPort(FWebRepsPort, value, 0); }
  bool GetSyncFlag(int32_t bit) const { return FSyncStatesFlags.Contains(TSyncStatesFlag(bit)); }
  // Automatic updates go with the modules database and closed shifts data
  // with online sales data: setting one of a pair sets both.
  void SetSyncFlag(int32_t bit, bool on);
  TLongSet2040* GetItemsRights() const { return FItemsRights.get(); }
  void SetItemsRights(TLongSet2040* value);

  // Whether the server takes the data of a restaurant: with HandlesRestaurants
  // set and GatherAllRestaurantsData off exactly that restaurant; otherwise
  // when the restaurant has cash groups and every one is linked to the server.
  bool GetRestaurantDataBan(int32_t restaurant);
  // Creates or deletes the links of every cash group of the restaurant.
  void SetRestaurantDataBan(int32_t restaurant, bool value);
  // One cash group's link to this server (collection 94's group): whether it exists; writing makes or removes it.
  bool GetCashGroupDataBan(int32_t cashGroup);
  void SetCashGroupDataBan(int32_t cashGroup, bool value);
  // Whether a synchronisation item (this server, refNo, ident) exists;
  // writing creates or deletes it. False without collection 173.
  bool GetFTPSync(int32_t refNo, int32_t ident);
  void SetFTPSync(int32_t refNo, int32_t ident, bool value);
  int GetRefPropTypes(TRefPropTypes& types) const override;

  bool IsProtected(std::string_view propName) override;
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 0x2D); }
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  VQ_PRESET_ITEM_INTF

  TvqPresetMode FOvalisPreset = pmNone;
  TReportServerFlags FFlags;
  SNString FNetworkName;
  bool FCubeBuilder = true;
  tIntTime FMineTimeOut{1800000};
  bool FDataSyncher = true;
  TCubeSourceType FCubesSource = cstSQL;
  TLinkToExtBaseConfig FExtBaseConf{0};
  TLinkToExtBaseConfig FLogBaseConf{0};
  std::string FExtBaseName;
  std::string FLogBaseName;
  TPasswordString FExtBasePass;
  TPasswordString FLogBasePass;
  TQueryLogLevel FLoggingType = llNone;
  int32_t FCubeTimeout = 0;
  bool FFTPGetAvail = true;
  std::string FFTPBindAddr;
  THTTPPort FFTPDataPort{20};
  TFTPPort FFTPInfoPort{21};
  bool FHTTPGetAvail = true;
  std::string FHTTPBindAddr;
  THTTPPort FHTTPServPort{80};
  bool FHTTPLogQuery = false;
  std::string FHTTPLogPath;
  std::string FHTTPNoLogginQueries;
  int32_t FHTTPLogFiles = 0;
  THTTPPort FXMLServPort{0};
  TPasswordString FXMLCryptKey;
  std::string FXMLFilesPath;
  std::string FXMLDebugPath;
  THTTPPort FWebRepsPort{0};
  std::string FWebRepsPath;
  std::string FFastReportServerPath;
  std::string FExecuteData;
  TQDBMineType FQDBMineType = umtUsual;
  TSyncStatesFlags FSyncStatesFlags{ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs, ssfSendShiftsData,
                                    ssfSendOnLineData};
  TLinkToRestaurant FHandlesRestaurants{0};
  int32_t FOnLineMaxFilesProcess = 250;
  tIntTime FOnLineDataExportPeriod{300000};
  tIntTime FOnlineDataTransferPeriod{300000};
  TLinkToAccessObjectRight FHTTPWebPrivilege{0};
  TLinkToAccessObjectRight FHTTPAPIPrivilege{0};
  TLinkToAccessObjectRight FHTTPXMLPrivilege{0};
  SNString FAllowConnectTo;
  int32_t FShiftsMonitoringInterval = 28;
  int32_t FShiftsMonitoringFrequency = 20;
  int32_t FShiftsMonitoringRetryDelay = 24;
  int32_t FShiftsMonitoringRetryLimit = 10;

 private:
  template <class P>
  static void SetPort(P& field, P value, int32_t lowest) {
    if (value.Value() >= lowest && value.Value() <= 65535) field = value;
  }
  std::unique_ptr<TLongSet2040> FItemsRights;
};

class TVQReportServers : public TReferentCollection {
  VQ_OBJECT(TVQReportServers, TReferentCollection)

 public:
  TVQReportServers();
  // The stored server's name goes to each of its cash-group links.
  void AfterItemWritten(TReferentItem* item) override;
};

// A cash group (ServerIdent) whose data the object ObjectIdent of collection
// ObjectRefNo (152: a report server) receives, into database ExtBaseName.
class TVQReportServerCashServ : public TReferentItem {
  VQ_OBJECT(TVQReportServerCashServ, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  int32_t FObjectRefNo = 0;
  int32_t FObjectIdent = 0;
  TLinkToMidServer FServerIdent{0};
  std::string FExtBaseName;
};

class TVQReportServerCashServs : public TReferentCollection {
  VQ_OBJECT(TVQReportServerCashServs, TReferentCollection)

 public:
  TVQReportServerCashServs();
  // The link of (receiving object, cash group); null when none.
  TVQReportServerCashServ* FindLink(int32_t objectRefNo, int32_t objectIdent, int32_t cashGroup);
  // The database name of a receiving item: a report server's ExtBaseName, a
  // role's SQL user name; any other item raises.
  static std::string getExtDBName(TReferentItem* item);
  // Gives every link of the item the item's database name (each edited and
  // posted); nothing while the collection is read only.
  void UpdateExtDBNames(TReferentItem* item);
};

class TVQReportServerSyncItem : public TReferentItem {
  VQ_OBJECT(TVQReportServerSyncItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TLinkToReportsServer FReportServer{0};
  int32_t FObjectRefNo = 0;
  int32_t FObjectIdent = 0;
};

class TVQReportServerSyncItems : public TReferentCollection {
  VQ_OBJECT(TVQReportServerSyncItems, TReferentCollection)

 public:
  TVQReportServerSyncItems();
  TVQReportServerSyncItem* FindSyncItem(int32_t server, int32_t refNo, int32_t ident);
};

// --- data receipt per report server and cash group

class TCashServDataStatus : public TReferentItem {
  VQ_OBJECT(TCashServDataStatus, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // A moment later than now is logged and replaced by now.
  void SetLastDataReceived(TDateTime value);

  TLinkToReportsServer FReportServerID{0};
  TLinkToMidServer FCashGroupID{0};
  TDateTime FLastDataReceived{0};
  TDateTime FMinLastShiftDate{0};
  int32_t FLastGlobalShift = 0;
  bool FLocked = false;
};

class TCashServDataStatuses : public TReferentCollection {
  VQ_OBJECT(TCashServDataStatuses, TReferentCollection)

 public:
  TCashServDataStatuses();
  // The status of (report server, cash group); with create a missing one is
  // made and posted.
  TCashServDataStatus* FindStatus(int32_t reportServer, int32_t cashGroup, bool create);
};

}  // namespace vq
