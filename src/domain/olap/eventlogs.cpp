#include "domain/olap/eventlogs.h"

#include <limits>

namespace vq {

TEventLogData::TEventLogData() : TEventLogData(0) {}

TEventLogData::TEventLogData(int32_t ident) : TReferentItem(ident), FEventDateTime(Now()) {}

TEventLogDatas::TEventLogDatas() : TReferentCollection(TEventLogData::StaticClass(), 64, 64) {
  SetIdentRange(1, std::numeric_limits<int32_t>::max());
}

VQ_BEGIN_CLASS(TEventLogData)
VQ_PROP(EventID, &Self::FEventID, &Self::FEventID);
VQ_PROP(EventsExitCode, &Self::FEventsExitCode, &Self::FEventsExitCode);
VQ_PROP(EventsDataText, &Self::FEventsDataText, &Self::FEventsDataText);
VQ_PROP(EventLink, &Self::FEventLink, &Self::FEventLink);
VQ_PROP(EventDateTime, &Self::FEventDateTime, &Self::FEventDateTime);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TEventLogDatas)
VQ_END_CLASS

}  // namespace vq
