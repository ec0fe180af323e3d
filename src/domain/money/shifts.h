// The global shifts of the cash servers (230) and the per-shift statistics
// of the data they delivered (154). Used on the GUI task.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/namedclassifier.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

inline constexpr int32_t kGlobalShiftStatsRefNo = 154;
inline constexpr int32_t kGlobalShiftsRefNo = 230;
// Privileges that guard the logical date of a shift: setting one, clearing it.
inline constexpr int32_t kPrivShiftDateSet = 78;
inline constexpr int32_t kPrivShiftDateClear = 85;

VQ_ENUM(TGlobalShiftFlag, gsfDataWipeDone, gsfInDataWiping, gsfShiftChecked);
VQ_SET(TGlobalShiftFlags, TGlobalShiftFlag);
VQ_ENUM(TGlobalShiftStatType, stDone, stData, stNeed, stFileQueued);
VQ_SET(TGlobalShiftStatTypes, TGlobalShiftStatType);

class TGlobalShift : public TCustomNamedClassifierItem {
  VQ_OBJECT(TGlobalShift, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  bool GetShiftFlag(int32_t bit) const { return FFlags.Contains(TGlobalShiftFlag(bit)); }
  void SetShiftFlag(int32_t bit, bool on);
  // While edited interactively and in edit: privilege 78 (a date) or 85 (no
  // date), and a date between those of the neighbouring shifts of the same
  // cash server; the first change keeps the old date in OriginalShiftDate.
  void SetShiftDate(TDateTime value);
  // The cash group's caption (or "ID " and its ident), "-" and ShiftNum.
  std::string GetCaption(bool alternative) override;
  // A global shift has no activation checks.
  void RefreshDerived() override {}

  TGlobalShiftFlags FFlags;
  TLinkToMidServer FMidServer{0};
  int32_t FShiftNum = 0;
  TDateTime FCreateTime{0};
  TDateTime FStartTime{0};
  TDateTime FCloseTime{0};
  TDateTime FOpenTime{0};
  TDateTime FShiftDate{0};
  TDateTime FOriginalShiftDate{0};
  TDateTime FShiftLoadDateTime{0};
  bool FClosed = false;
  bool FSended = false;
  bool FOpened = false;
  TLinkToEmployee FiManager{0};
  TLinkToCurrency FiBasicCurrency{0};
  TLinkToCurrency FiNationalCurrency{0};
  TLinkToRestaurant FiRestaurant{0};

 private:
  void CheckShiftDateFits(TDateTime value);
};

class TGlobalShifts : public TReferentCollection {
  VQ_OBJECT(TGlobalShifts, TReferentCollection)

 public:
  TGlobalShifts();
};

class TGlobalShiftStat : public TReferentItem {
  VQ_OBJECT(TGlobalShiftStat, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TLinkToRestaurant FRestaurant{0};
  TLinkToMidServer FCashServer{0};
  int32_t FShiftNo = 0;
  TGlobalShiftStatTypes FShiftStats;
};

class TGlobalShiftStats : public TReferentCollection {
  VQ_OBJECT(TGlobalShiftStats, TReferentCollection)

 public:
  TGlobalShiftStats();
  TGlobalShiftStat* FindStat(int32_t cashServer, int32_t shiftNo);
  // Adds (on) or removes the state in the statistic of (cash server, shift),
  // made when missing with the restaurant of the cash group; nothing for no
  // cash server or a shift number below 1.
  void MarkShiftStat(int32_t cashServer, int32_t shiftNo, TGlobalShiftStatType state, bool on);
};

}  // namespace vq
