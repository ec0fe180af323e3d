// The floor of a restaurant: serving positions (59), table groups (54),
// tables and rated devices (55) and hall plans (56) with the tables placed
// on them and their LZW-packed pictures. THallPlanNotifier tells open
// hall-plan windows about changes of tables, serving positions, pictures and
// plans. Used on the GUI task.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/visualitems.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refnotify.h"
#include "refs/storage/dataprovider.h"

namespace vq {

inline constexpr int32_t kTableGroupsRefNo = 54;
inline constexpr int32_t kTablesRefNo = 55;
inline constexpr int32_t kHallPlansRefNo = 56;
inline constexpr int32_t kServingPositionsRefNo = 59;
inline constexpr int32_t kTableAttributesRefNo = 171;

// The Boolean parameter that makes a table's usability follow its serving position.
inline constexpr int32_t kParamServingPositionRules = 10;

// The picture of a new table.
inline constexpr int32_t kNewTableImage = 41;
// The privilege every edit of a rated device needs.
inline constexpr int32_t kRatedDeviceRight = 91;

extern tErrorDescr eNoTablePlaces;             // 470
extern tErrorDescr eHallPlanBlobUnpack;        // 481 (logged)
extern tErrorDescr eHallPlanPictureTooLarge;   // 481 (logged)
extern tErrorDescr eHallPlanPictureNotCached;  // 481 (logged)
extern tErrorDescr eTableNameTaken;            // 530
extern tErrorDescr eRatedDevicesClash;         // 4121
extern tErrorDescr eRatedDeviceNoTariff;       // 5092

VQ_ENUM(THallPlanItemKind, pikTable, pikRated);
VQ_ENUM(TTableUseKind, tukNone, tukDeferment, tukReserved2);
VQ_ENUM(TVQ7RatedDeviceFlag, rdfShutDownOnLimitExceeded, rdfUseDeviceAsTable, rdfNoReservationAllowed);
VQ_SET(TVQ7RatedDeviceFlags, TVQ7RatedDeviceFlag);
VQ_ENUM(THallPlanImageType, itUsual24, itOrdnl04, itOrdnl24, itServPos);
VQ_ENUM(THallPlanLoadMode, lmRPCRequest, lmFile, lmMemory, lmNoHallPlan);
VQ_ENUM(THallItemTextAlign, htaCenter, htaLeft, htaRight, htaTop, htaBottom);

// The 140 HTML colour names in alphabetical order, as colours; new serving
// positions draw theirs from the first 139.
const std::vector<int32_t>& HtmlColorTable();

// The program's local data folder ("" while unknown); hall-plan pictures
// live in its "HPData" folder.
inline Hook<std::string()> LocalDataFolderHook{[] { return std::string(); }};

// A picture that a hall-plan window shows; the GUI makes real ones.
class IHallPlanBitmap {
 public:
  virtual ~IHallPlanBitmap() = default;
  virtual void LoadFromBytes(std::string_view bytes) = 0;
  // False when the file cannot be read.
  virtual bool LoadFromFile(const std::string& path) = 0;
};
// A bitmap that keeps the bytes it was loaded from (the headless default).
class THallPlanBytesBitmap : public IHallPlanBitmap {
 public:
  void LoadFromBytes(std::string_view bytes) override { Bytes.assign(bytes); }
  bool LoadFromFile(const std::string& path) override;
  std::string Bytes;
};
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::shared_ptr<IHallPlanBitmap>()> NewHallPlanBitmapHook{
    [] { return std::shared_ptr<IHallPlanBitmap>(std::make_shared<THallPlanBytesBitmap>()); }};

class TServingPosition : public TCustomVisualNamedClassifierItem {
  VQ_OBJECT(TServingPosition, TCustomVisualNamedClassifierItem)

 public:
  using TCustomVisualNamedClassifierItem::TCustomVisualNamedClassifierItem;
  // Ident 0, the classifier root, has no colour.
  void Create(int32_t ident) override;
  // A position made in a loaded collection draws a colour from the table.
  void InitNew() override;
  TReferentItem* GetRestaurantItem() const;
  void SetRestaurant(TLinkToRestaurant value);

  int32_t FEditRight = 0;
  TLinkToRestaurant FRestaurant;
};

class TServingPositions : public TClassifier {
  VQ_OBJECT(TServingPositions, TClassifier)

 public:
  TServingPositions();
  ~TServingPositions() override;
  // Joins the hall-plan notifier.
  void AfterLoaded() override;
};

class TTableGroup : public TVisualNamedClassifierItem {
  VQ_OBJECT(TTableGroup, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  // 0..99, else 5069.
  void SetDepartCode(int32_t value);
  int32_t FDepartCode = 0;
};

class TTableGroups : public TClassifier {
  VQ_OBJECT(TTableGroups, TClassifier)

 public:
  TTableGroups();
};

// One attribute of a table: the ident of a table attribute (collection 171).
class TTableAttributeAssign : public TIntegerID {
  VQ_OBJECT(TTableAttributeAssign, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
};

class TTableAttributesAssigns : public TFieldedSortCollection {
  VQ_OBJECT(TTableAttributesAssigns, TFieldedSortCollection)

 public:
  TTableAttributesAssigns();
  // ATTRIBUTE for the ident, TABLESIFR for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class THallPlan;

class Tvq7Table : public TCustomVisualNamedClassifierItem {
  VQ_OBJECT(Tvq7Table, TCustomVisualNamedClassifierItem)

 public:
  Tvq7Table();
  explicit Tvq7Table(int32_t ident);
  ~Tvq7Table() override;
  static int32_t ParentRefNo() { return kHallPlansRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  // At most 10 characters, unique among the active tables of the
  // restaurant (530); a table without Code takes the name as its number.
  void SetName(const dynstr040& value) override;
  // A table without a name takes the code as its name.
  void SetCode(int32_t value) override;
  void SetHall(TLinkToHallPlan value);
  void SetServingPosition(TLinkToServingPosition value);
  void SetTableGroup(TLinkToTableGroup value);
  // Flag writers act on exactly 0 or 1 and ignore bits above 7.
  bool GetDeviceFlag(int32_t bit) const;
  void SetDeviceFlag(int32_t bit, bool value);
  bool GetAllowReservation() const { return !GetDeviceFlag(rdfNoReservationAllowed); }
  void SetAllowReservation(bool value) { SetDeviceFlag(rdfNoReservationAllowed, !value); }
  TTableAttributesAssigns* GetTableAttributes() const { return FTableAttributes.get(); }
  void SetTableAttributes(TTableAttributesAssigns* value);
  // The table-attribute membership entry: whether the table has it, and adding or removing it.
  bool HasAttribute(int32_t attribute) const;
  void SetAttribute(int32_t attribute, bool value);

  THallPlan* GetHallPlan() const;
  // The restaurant of the table's hall plan, 0 without one.
  int32_t GetRestaurantIdent() const;
  TServingPosition* GetServingPosition() const;
  bool IsRated() const { return FHallPlanItemKind == pikRated; }

  // Order 0: restaurant, LogDevice, Lane (4 bytes each), for active rated
  // devices with both numbers set.
  bool IsActive(int32_t orderType) override;
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  // 530, 5092 (rated device without tariff), 470 (table without places).
  void RefreshDerived() override;
  bool IsUsable() override;
  std::string GetCaption(bool) override { return FName.Value(); }
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;

  TLinkToServingPosition FServingPosition;
  TLinkToTableGroup FTableGroup;
  TLinkToHallPlan FHall;
  int16_t FRightLvl = 0;
  TLinkToDoserDevice FDoserDevice;
  THallPlanItemKind FHallPlanItemKind = pikTable;
  TTableUseKind FTableUseKind = tukNone;
  int32_t FMaxGuests = 0;
  int32_t FButtonNum = 0;
  int32_t FPagerMsgNum = 0;
  TVQ7RatedDeviceFlags FDeviceFlags{rdfShutDownOnLimitExceeded};
  int32_t FLogDevice = 0;
  TLinkToVQ7MenuItemTarif FTariff;
  tIntTime FMaxDeviceTime;
  tIntTime FOnOffInterval;
  int32_t FLane = 0;
  dynstr040 FUserAttribute1, FUserAttribute2, FUserAttribute3;

 private:
  bool IsNameFree(const std::string& name) const;
  std::unique_ptr<TTableAttributesAssigns> FTableAttributes;
};

class Tvq7Tables : public TReferentCollection {
  VQ_OBJECT(Tvq7Tables, TReferentCollection)

 public:
  Tvq7Tables();
  ~Tvq7Tables() override;
  // Joins the hall-plan notifier.
  void AfterLoaded() override;
  // "TableAttributesAssigns" for TableAttributes: the attributes collection
  // owns the table of that name.
  std::string GetFieldName(std::string_view propName) const override;
  // Every edit of a rated device needs privilege 91; other tables the
  // collection's rights.
  int32_t GetRight(int32_t operation, TReferentItem* item) override;
  // 4121 with the two devices' captions.
  void SecondaryOrderDuplicateError(TSecondaryOrder* order, const std::string& key, TReferentItem* found,
                                    TReferentItem* item) override;
};

// A table placed on a hall plan; the ident is the table's.
class THallPlanItem : public TIntegerID {
  VQ_OBJECT(THallPlanItem, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FImageIndex = 0;
  String40 FText;
  THallItemTextAlign FTextAlign = htaCenter;
  int32_t FFontColor = 0;
  int32_t FFontType = 0;
  int32_t FTouchRange = 0;
  bool FSynchronized = false;
};

class THallPlanItems : public TFieldedSortCollection {
  VQ_OBJECT(THallPlanItems, TFieldedSortCollection)

 public:
  THallPlanItems();
  THallPlanItem* At(int32_t index) const { return static_cast<THallPlanItem*>(GetItem(index)); }
  using TBCollection::Find;
  THallPlanItem* Find(int32_t table) { return static_cast<THallPlanItem*>(FindItem(table)); }
  // TABLE for the ident, HALLPLAN for the owner.
  std::string GetFieldName(std::string_view propName) const override;
  // Same tables with the same published values.
  bool SameAs(const THallPlanItems& other) const;
};

class THallPlan : public TVisualNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(THallPlan, TVisualNamedClassifierItem)

 public:
  THallPlan();
  explicit THallPlan(int32_t ident);
  ~THallPlan() override;

  // The blobs of a plan: its form text and four pictures, the pictures
  // kept LZW-packed.
  static constexpr const char* kDFMBlob = "DFM";
  static constexpr const char* kImageBlobs[4] = {"HALLPLANIMAGE24", "ORDIMG04", "ORDIMG24", "SERVIMG"};
  static bool IsPictureBlob(std::string_view name);
  // The most a picture may unpack to: a 32-bit picture of 4096x4096 with its
  // header (a plan is drawn on one screen); a larger one is refused unpacked.
  static constexpr int64_t kMaxPictureSize = (int64_t{64} << 20) + 4096;
  // Unpacked picture bytes from the packed stored form (481 logged, empty
  // result, on damaged data or a picture past kMaxPictureSize); other blobs
  // pass unchanged.
  static std::string UnpackBlob(std::string_view name, const std::string& stored);
  static std::string PackBlob(std::string_view name, const std::string& data);
  // Whole blobs through the collection's local store; pictures are packed
  // on the way in and unpacked on the way out. False without a store or row.
  bool ReadBlob(std::string_view name, std::string& data);
  bool WriteBlob(std::string_view name, const std::string& data);

  // The picture HPType chooses, loaded as LoadMode says. In file mode a
  // picture read from its blob is kept in the HPData file; when that file
  // cannot be written whole, the log says so and the next call reads the blob.
  std::shared_ptr<IHallPlanBitmap> GetPicture();
  // "HPData/<ident as %.8X>.BMP" below the local data folder; "" while unknown.
  std::string GetPictureFileName() const;
  void SetHPType(THallPlanImageType value);
  void SetLoadMode(THallPlanLoadMode value);
  bool IsPictureReloadMarked() const { return reloadPicture_; }

  THallPlanItems* GetItems() const { return FItems.get(); }
  void SetItems(THallPlanItems* value);
  void SetServingPosition(TLinkToServingPosition value);
  void SetRestaurant(TLinkToRestaurant value);
  std::string GetHallPlanText() const;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 0x04; }
  VQ_PRESET_ITEM_INTF

  int32_t FEditRight = 0;
  int16_t FRightLvl = 0;
  TLinkToServingPosition FServingPosition;
  TLinkToRestaurant FRestaurant;
  vcl::TColor FTZColor{clNoColor};
  TLinkToMidServer FServedAtCashServer;
  THallPlanImageType FHPType = itUsual24;
  THallPlanLoadMode FLoadMode = lmRPCRequest;

 private:
  std::unique_ptr<THallPlanItems> FItems;
  std::shared_ptr<IHallPlanBitmap> picture_;
  bool reloadPicture_ = true;
};

class THallPlans : public TClassifier {
  VQ_OBJECT(THallPlans, TClassifier)

 public:
  // Makes the "HPData" folder when the local data folder is known.
  THallPlans();
  ~THallPlans() override;
  // Joins the hall-plan notifier.
  void AfterLoaded() override;
  // "HallPlanItems" for Items: the table the collection-property store keeps
  // the items in, one row per table.
  std::string GetFieldName(std::string_view propName) const override;
};

// Stores hall-plan items as text, one line of comma text per item, in a
// plans table that has an Items column (older databases, tables made
// without their collection); elsewhere the collection-property store keeps
// them in "HallPlanItems".
void RegisterHallPlanItemsSaveLoad();

// --- notifier

// What changed: 0 hall plan, 1 table, 2 serving position, 3 image node.
struct THallPlanEvent {
  int32_t ObjectKind = 0;
  TReferentItem* Item = nullptr;
  int32_t Ident = 0;
  uint8_t Origin = 0;
  TNotifyChangeType ChangeType = nUpdated;
  TReferentItem* Other = nullptr;
};
using THallPlanListener = std::function<void(const THallPlanEvent&)>;

class THallPlanNotifier {
 public:
  THallPlanNotifier();
  ~THallPlanNotifier();
  // A collection that finished loading joins; ready once all four joined.
  void RegisterCollection(TReferentCollection* collection);
  // A registered collection goes away; the count stays.
  void ForgetCollection(TReferentCollection* collection);
  bool IsReady() const { return registrations_ % 4 == 0; }
  int32_t Registrations() const { return registrations_; }
  // A window's callback under its form; none without a form or callback.
  void AddListener(const void* form, THallPlanListener listener);
  void RemoveListeners(const void* form);
  // Queues an event while ready; a table event first updates the plans' items.
  void AddEvent(const THallPlanEvent& event);
  // Hands the pending events, in order, to every listener; a listener that
  // raises is skipped. Nested dispatches deliver what is pending once.
  void Dispatch();
  std::size_t PendingCount() const { return pending_.size(); }

 private:
  // Before a change: remembers what the after-notification compares.
  void OnBefore(const TNotifyArgs& args);
  // After a change: queues the events the change makes, then dispatches.
  void OnAfter(const TNotifyArgs& args);
  void UpdatePlanItems(const THallPlanEvent& event);

  struct TTableLook {
    int32_t Ident = 0;
    vcl::TColor TextColor{0};
    TImageIndex Image{0};
    std::string Name;
    THallItemTextAlign Align = htaCenter;
  };
  int32_t registrations_ = 0;
  std::vector<TReferentCollection*> collections_;
  std::vector<std::pair<const void*, THallPlanListener>> listeners_;
  std::vector<THallPlanEvent> pending_;
  std::size_t position_ = 0;
  int32_t depth_ = 0;
  TTableLook before_;
  vcl::TColor colorBefore_{0};
  std::unique_ptr<THallPlanItems> itemsBefore_;
};

// The hall unit's notifier; null before StartHallUnit and after StopHallUnit.
THallPlanNotifier* HallPlanNotifier();
// The collection joins (leaves) the notifier when there is one.
void JoinHallPlanNotifier(TReferentCollection* collection);
void LeaveHallPlanNotifier(TReferentCollection* collection);
void StartHallUnit();
void StopHallUnit();

}  // namespace vq
