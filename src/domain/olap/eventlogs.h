// The event log (collection 199, EVENTSLOGS): one record per run of a
// scheduled event of EVENTLIST, with its exit code and text. Kept only on the
// reference server's side of the data; the manager reads it.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

inline constexpr int32_t kEventsLogsRefNo = 199;

class TEventLogData : public TReferentItem, public IPresetItem {
  VQ_OBJECT(TEventLogData, TReferentItem)

 public:
  // A new record is stamped with the current date and time.
  TEventLogData();
  explicit TEventLogData(int32_t ident);
  // Never protected by a preset.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 0; }
  VQ_PRESET_ITEM_INTF

  int32_t FEventID = 0;
  int32_t FEventsExitCode = 0;
  std::string FEventsDataText;
  TLinkToEventListItem FEventLink{0};
  TDateTime FEventDateTime{0};
};

// Idents run up to the largest 32-bit signed value.
class TEventLogDatas : public TReferentCollection {
  VQ_OBJECT(TEventLogDatas, TReferentCollection)

 public:
  TEventLogDatas();
};

}  // namespace vq
