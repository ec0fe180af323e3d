// The reporting side's reference items as far as the reference loader and
// the domain need them: cube schemes (123), cubes (124), reports (125),
// report groups (126), extended fields (127), cube build statuses (153),
// check tables (122) and cube dialects (181). They hold their published
// properties; building, querying and showing cubes belongs to reporting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/nameditems.h"
#include "domain/model/presetrule.h"
#include "domain/olap/olapfields.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "rtl/datetime.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

inline constexpr int32_t kCheckTablesRefNo = 122;
inline constexpr int32_t kOlapCubeSchemesRefNo = 123;
inline constexpr int32_t kOlapCubesRefNo = 124;
inline constexpr int32_t kOlapReportsRefNo = 125;
inline constexpr int32_t kOlapReportGroupsRefNo = 126;
inline constexpr int32_t kRefExtendedFieldsRefNo = 127;
inline constexpr int32_t kCashReportDetailsRefNo = 128;
inline constexpr int32_t kOlapCubeStatusesRefNo = 153;
inline constexpr int32_t kCubeDialectsRefNo = 181;
// The system schemes: cubes over an SQL query of their own, and cubes fed
// from the QDB source through memory.
inline constexpr int32_t kSQLCubeSchemeIdent = 16;
inline constexpr int32_t kQDBMemCubeSchemeIdent = 17;

VQ_ENUM(TOlapCubeFlag, cfNoAutoMapping, cfSysNameForModifiers, cfAutoFieldsOnCategory);
VQ_SET(TOlapCubeFlags, TOlapCubeFlag);
VQ_ENUM(TOlapCubePeriodicity, cpNever, cpHour, cp2Hours, cpHalfDay, cpDay, cpWeek, cpMonth, cpSunday, cpMonday,
        cpTuesday, cpWednesday, cpThursday, cpFriday, cpSaturday, cpMonthFirstDay, cpQuarterFirstDay, cpYearFirstDay,
        cpNewData, cpOnDemand);
VQ_ENUM(TOlapCubePurpose, caReportData, caCashReportData, caCellarbyData, caReferencesData);
VQ_ENUM(TCubeSourceType, cstPRM, cstQDBviaDsk, cstSQL, cstQDBviaMem, cstSQLPivra);
VQ_ENUM(TOlapCubeImmediateRebuild, irDefault, irChangeNextTime, irLeaveNextTime, irManual);
VQ_ENUM(Tvq7OlapReportFlag, rfBeginGroup, rfAutoTranslate, rfNoMenuLink, rfWEBReport);
VQ_SET(Tvq7OlapReportFlags, Tvq7OlapReportFlag);

// A group of cubes; always locked against preset edits.
class Tvq7OlapCubeScheme : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(Tvq7OlapCubeScheme, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 117; }
  VQ_PRESET_ITEM_INTF

  int32_t FRootTable = 0;
};

class Tvq7OlapCubeSchemes : public TClassifier {
  VQ_OBJECT(Tvq7OlapCubeSchemes, TClassifier)

 public:
  Tvq7OlapCubeSchemes();
};

// A cube definition. Its fields and SQL texts are the reporting side's.
class Tvq7OlapCube : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(Tvq7OlapCube, TNamedClassifierItem)

 public:
  static int32_t ParentRefNo() { return kOlapCubeSchemesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TLinkToOlapCubeScheme GetScheme() const { return TLinkToOlapCubeScheme(FScheme); }
  void SetScheme(TLinkToOlapCubeScheme value);
  bool GetAutoFieldsOnCategory() const { return FFlags.Contains(cfAutoFieldsOnCategory); }
  void SetAutoFieldsOnCategory(bool on);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  // The SQL texts live in blobs; the inspector entries read a placeholder.
  std::string GetSQLPlaceholder() const { return "NO SQL"; }
  void IgnoreText(const std::string&) {}
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 53); }
  VQ_PRESET_ITEM_INTF
  Tvq7OlapCube();
  explicit Tvq7OlapCube(int32_t ident);
  ~Tvq7OlapCube() override;
  Tvq7OlapCubeFields* GetFields() const { return FFields.get(); }
  // Copies the given fields into the cube's own list.
  void SetFields(Tvq7OlapCubeFields* value) { FFields->Assign(value); }
  // The cube's scheme in the classifier of 123; null without one.
  Tvq7OlapCubeScheme* GetParentGroup();
  int32_t GetSchemeRootTable();
  // Not in any collection: a temporary copy.
  bool IsFreeCopy() const { return Collection == nullptr; }
  // cstSQL under scheme 16, cstQDBviaMem under 17 below ident 1,000,000,
  // else the stored value.
  TCubeSourceType GetSourceType();
  // caReferencesData also stops the periodic rebuilds.
  void SetCubePurpose(TOlapCubePurpose value);
  // A new reference names a cube without a name after the class description
  // (96) of that ident, in the main and the alternative data language.
  void SetReferenceN(int32_t value);
  // The named-item checks, then every field's Validate in list order.
  void Validate() override;
  // Beside the inherited ones: one Boolean per base dialect (whether the
  // cube supports it: an item of collection 181), and one status link per
  // report server, which reads 0 and takes no value.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // The inherited activation checks, then 7005/7006 on SysName of cash
  // report cubes and 5095 for reference cubes without a reference.
  void RefreshDerived() override;
  // Refuses cubes outside the scheme 16 (4119); else the blob "SQLQuery".
  void SaveSQLQuery(const std::string& text);
  // Asks the reference server to run the item function "VerifyDataOkay" on
  // the cube with text (a report server's network name) within the short
  // time-out; false for a collection not synchronised with a server. The
  // server's refusal raises (7112: the cube has no data there).
  bool VerifyDataOkay(const std::string& text);
  std::string GetSQLScript() { return GetBlobString("SQLScript"); }
  void SetSQLScript(const std::string& text) { SetBlobString("SQLScript", text); }

  // Raised while this cube's fields are copied to another one: the copies
  // keep the name token.
  int32_t FieldsCopying = 0;

  int32_t FScheme = 0;
  TOlapCubeFlags FFlags;
  TOlapCubePeriodicity FPeriodicity = cpDay;
  uint8_t FFixedHour = 255;
  std::string FSysName;
  TvqPresetMode FOvalisPreset = pmNone;
  TOlapCubePurpose FCubePurpose = caReportData;
  TCubeSourceType FSourceType = cstPRM;
  int32_t FReferenceN = 0;
  bool FAlterNames = false;
  TEditableLongString FSQLQueryFormat;
  uint8_t FShowChecksForm = 0;
  TLinkToPluginConfigType FPluginConfigType{0};
  int32_t FEditRight = 0;

 private:
  std::unique_ptr<Tvq7OlapCubeFields> FFields;
};

// True when number is at most 203 and a collection of that fixed number
// exists (looked up without waiting for it to load).
bool IsKnownCollectionNumber(int32_t number);
inline constexpr const char* kVerifyDataOkay = "VerifyDataOkay";
// The server's answer when a cube has no built data on a report server.
extern tErrorDescr eCubeDataNotReady;  // 7112

class Tvq7OlapCubes : public TClassifier {
  VQ_OBJECT(Tvq7OlapCubes, TClassifier)

 public:
  Tvq7OlapCubes();
  // The cubes' fields are stored as "OlapCubeFields".
  std::string GetFieldName(std::string_view propName) const override;
};

class Tvq7OlapReport : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(Tvq7OlapReport, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToVQ7OlapCube GetCube() const { return TLinkToVQ7OlapCube(FCube); }
  void SetCube(TLinkToVQ7OlapCube value);
  TLinkToOLAPReportGroup GetRepGroup() const { return TLinkToOLAPReportGroup(FRepGroup); }
  void SetRepGroup(TLinkToOLAPReportGroup value);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  bool GetReportFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetReportFlag(int32_t bit, bool on);
  // The inspector entry of the layout blob.
  std::string GetRepLayout() const;
  // The report's layout: its blob "Layout".
  std::string GetLayout() { return GetBlobString("Layout"); }
  void SetLayout(const std::string& text) { SetBlobString("Layout", text); }
  // AltReportTitle while the alternative data language is active, else
  // ReportTitle; the name when that title is empty.
  std::string GetReportTitle() const;
  void IgnoreText(const std::string&) {}
  // The default set without bits 4 to 6 below the report's level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 13); }
  VQ_PRESET_ITEM_INTF

  int32_t FCube = 0;
  String100 FReportTitle;
  String100 FAltReportTitle;
  TLinkToEmployee FRepAuthor{0};
  TDateTime FRepUpdated{};
  int32_t FRepGroup = 0;
  TvqPresetMode FOvalisPreset = pmNone;
  Tvq7OlapReportFlags FFlags;
};

class Tvq7OlapReports : public TReferentCollection {
  VQ_OBJECT(Tvq7OlapReports, TReferentCollection)

 public:
  Tvq7OlapReports();
};

class Tvq7OlapReportGroup : public TNamedClassifierItem {
  VQ_OBJECT(Tvq7OlapReportGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Groups hang under one another through RepGroup.
  std::string GetParentFieldName() const override { return "RepGroup"; }
  TLinkToOLAPReportGroup GetRepGroup() const { return TLinkToOLAPReportGroup(FRepGroup); }
  void SetRepGroup(TLinkToOLAPReportGroup value);

  int32_t FeditRight = 0;
  int32_t FRepGroup = 0;
};

class Tvq7OlapReportGroups : public TClassifier {
  VQ_OBJECT(Tvq7OlapReportGroups, TClassifier)

 public:
  Tvq7OlapReportGroups();
};

// An extended field of a reference collection; secondary key: FieldName (at
// most 255 bytes), then Scheme and RefID as 4 bytes little-endian each.
class TRefExtendedField : public TReferentItem {
  VQ_OBJECT(TRefExtendedField, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  int32_t FScheme = 0;
  uint8_t FRefID = 0;
  std::string FFieldName;
  std::string FMessage;
};

class TRefExtendedFields : public TReferentCollection {
  VQ_OBJECT(TRefExtendedFields, TReferentCollection)

 public:
  TRefExtendedFields();
  // The item of (scheme, refNo, fieldName); failing that (scheme, 0,
  // fieldName); failing that (0, 0, fieldName); null when none.
  TRefExtendedField* FindExtendedField(int32_t scheme, int32_t refNo, const std::string& fieldName);
};

// The build state of one object on one report server; secondary key:
// RepsServerID, refNo and objID as 4 bytes little-endian each.
class Tvq7OLAPCubeStatus : public TReferentItem {
  VQ_OBJECT(Tvq7OLAPCubeStatus, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // Writing 0 stores 1.
  void SetDataVer(uint32_t value) { FDataVer = value == 0 ? 1 : value; }
  // The next data version: a random one from 0, 1 after the largest value,
  // else one more.
  void NewDataVersion();
  // The next build after LastTryTime by the periodicity and fixed hour of
  // the object (a cube or a scheduled report); 0 for none.
  TDateTime GetNextTime() const;
  void IgnoreTime(TDateTime) {}
  // Any order other than 0 raises.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  TLinkToReportsServer FRepsServerID{0};
  int32_t FrefNo = 0;
  TLinkToSomeItem FobjID{0};
  TDateTime FLastTime{};
  TDateTime FLastTryTime{};
  TDateTime FLastStopTime{};
  bool FWasError = false;
  uint32_t FDataVer = 0;
  dynstr255 FLastError;
  std::string FRecalcTime;
  TOlapCubeImmediateRebuild FImmediatly = irDefault;
};

class Tvq7OLAPCubeStatuses : public TReferentCollection {
  VQ_OBJECT(Tvq7OLAPCubeStatuses, TReferentCollection)

 public:
  Tvq7OLAPCubeStatuses();
  // The status of (server, collection, object); null when none.
  Tvq7OLAPCubeStatus* FindStatus(int32_t server, int32_t refNo, int32_t object);
};

// A table of the cash-station data that cubes may draw on.
class TCheckTable : public TReferentItem {
  VQ_OBJECT(TCheckTable, TReferentItem)

 public:
  TCheckTable();
  explicit TCheckTable(int32_t ident);
  ~TCheckTable() override;
  TCheckTableFields* GetFields() const { return FFields.get(); }
  void SetFields(TCheckTableFields* value) { FFields->Assign(value); }
  // The key columns joined by "," without blanks.
  std::string GetPrimaryKey() const;
  // Split at ",", every part trimmed, empty parts dropped.
  void SetPrimaryKey(const std::string& value);
  // Name, or TableName when Name is empty.
  std::string GetCaption(bool alternative) override;

  std::string FName;
  String32 FBaseAlias;
  String32 FTableName;
  bool FDataBaseKeys = false;

 private:
  std::vector<std::string> primaryKey_;
  std::unique_ptr<TCheckTableFields> FFields;
};

class TCheckTables : public TReferentCollection {
  VQ_OBJECT(TCheckTables, TReferentCollection)

 public:
  TCheckTables();
  // The tables' fields are stored as "CheckTableFields".
  std::string GetFieldName(std::string_view propName) const override;
};

// Binds a document (collection 72) to the cube that reports it.
class Tvq7CashReportDetail : public TReferentItem, public IPresetItem {
  VQ_OBJECT(Tvq7CashReportDetail, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TLinkToDocument GetDocument() const { return TLinkToDocument(FDocument); }
  void SetDocument(TLinkToDocument value);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  // The cube's caption when the cube exists, else the plain item's.
  std::string GetCaption(bool alternative) override;
  // The default set without bit 6 below the detail's level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 61); }
  VQ_PRESET_ITEM_INTF

  int32_t FDocument = 0;
  int32_t FOlapCube = 0;
  TvqPresetMode FOvalisPreset = pmNone;
};

class Tvq7CashReportDetails : public TReferentCollection {
  VQ_OBJECT(Tvq7CashReportDetails, TReferentCollection)

 public:
  Tvq7CashReportDetails();
};

// A cube supports a base dialect while an item (Cube, Dialect) exists.
class TCubeDialect : public TReferentItem {
  VQ_OBJECT(TCubeDialect, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  int32_t FCube = 0;
  int32_t FDialect = 0;
};

class TCubeDialects : public TReferentCollection {
  VQ_OBJECT(TCubeDialects, TReferentCollection)

 public:
  TCubeDialects();
  // The first item with both values; null when none.
  using TBCollection::Find;
  TCubeDialect* Find(int32_t cube, int32_t dialect) const;
};

// The ident of the report server the program works with; -1 before login.
inline Hook<int32_t()> ConnectedServerIdentHook{[] { return -1; }};
// Without it every cube status shows whatever the server.
inline const TRequiredHook kConnectedServerIdentRequired{"ConnectedServerIdentHook", ConnectedServerIdentHook,
                                                         TRequiredOf::AttendedPrograms};

// The next build time after lastTry for a periodicity and a fixed hour
// (255: none); 0 for cpNever, cpNewData and cpOnDemand.
TDateTime OlapNextTime(TOlapCubePeriodicity periodicity, uint8_t fixedHour, TDateTime lastTry);

// Registers the filter properties of cubes: one for no field, then one per
// field flagged tfCubePropFilter, named by the prefix of 151 and "%.10d%d"
// of cube and field ident. Called again after a restart of the model.
void RegisterOlapCubePropEnumerator();

}  // namespace vq
