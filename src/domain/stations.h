// Cash stations (71) and cash groups (94): the network identifiers that
// stations and cash servers use and the rules that keep them unique, the
// default "VQ7CASH%.3d" net name that follows a station's code, the ":ident"
// suffix that frees a deleted item's identifier, and the driver check of a
// station's module configurations. Used on the GUI task.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/cashconfig.h"
#include "domain/namedclassifier.h"
#include "refs/linktypes.h"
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

VQ_ENUM(TOSType, ostDOS, ostWindows);
VQ_ENUM(TSTType, sttCash, sttWinPrint, sttPocket, sttCrippledDelivery);

// What the driver check reads of a work module's descriptor.
struct TWorkModuleInfo {
  std::string DispName;
  int32_t Flags = 0;
  int32_t AClass = 0;
};
// (file name, module ident) -> the module's descriptor, none when the
// module is unknown. Filled by the work-module unit; by default none is known.
inline Hook<std::optional<TWorkModuleInfo>(const std::string&, int32_t)> FindWorkModuleHook{
    [](const std::string&, int32_t) { return std::optional<TWorkModuleInfo>(); }};

// A net name as stored: trimmed (when trim), upper-cased, at most 31 characters.
std::string NormalizeNetName(std::string_view name, bool trim);

// The counted-interface members of an item class that implements
// ICashConfigHolder: the item's own counting answers.
#define VQ_CASH_CONFIG_HOLDER_INTF                                                           \
  int32_t QueryInterface(const TGUID& iid, void** obj) override {                           \
    return TReferentItem::QueryInterface(iid, obj);                                         \
  }                                                                                          \
  int32_t _AddRef() override { return TReferentItem::_AddRef(); }                           \
  int32_t _Release() override { return TReferentItem::_Release(); }                         \
  TCashConfList* GetConfigList() override { return ConfigList.get(); }

class TCashGroup : public TCustomNamedClassifierItem, public ICashConfigHolder {
  VQ_OBJECT(TCashGroup, TCustomNamedClassifierItem)

 public:
  TCashGroup();
  explicit TCashGroup(int32_t ident);
  ~TCashGroup() override;
  int32_t GetConfigHolderKind() override { return kCashGroupConfigKind; }
  VQ_CASH_CONFIG_HOLDER_INTF
  // Trimmed and upper-cased; unique (CheckNetNameUnique) unless loading; an
  // unnamed group takes it as its name.
  void SetNetName(const std::string& value);
  // Deleting appends ":ident" to the net name, restoring cuts it off.
  void SetStatus(TRecordStatus value) override;
  // Net-name checks after the inherited code checks.
  void CheckCodeUnique(bool itemDeleted) override;
  // 558 for an empty net name, 614 for a blank in it, then uniqueness.
  void Validate() override;
  bool IsReserve() const { return FParentCashGroup.Value() != 0; }

  std::string FNetName;
  TLinkToRestaurant FRestaurant;
  TLinkToMidServer FParentCashGroup;
  std::unique_ptr<TCashConfList> ConfigList;
};

class TCashGroups : public TReferentCollection {
  VQ_OBJECT(TCashGroups, TReferentCollection)

 public:
  TCashGroups();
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
  // Upper-cased; unique (CheckNetNameUnique) unless loading or outside a collection.
  void SetNetName(const std::string& value);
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
  bool IsModuleCompatible(TOSType osType, const TWorkModuleInfo& module) const;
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

 private:
  bool IsLive() const;
};

class TCashesList : public TReferentCollection {
  VQ_OBJECT(TCashesList, TReferentCollection)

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

// Fills the code-space hooks that list station codes per restaurant.
void StartCashStationUnit();

}  // namespace vq
