// The unfinished multi-part blob writes of local collections, which the
// server's blob handler checks and a lost connection drops.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

class TReferentItem;

// The bytes a multi-part blob write holds so far for station (where its next
// part must start); -1 when none is under way.
int64_t PendingBlobPartsSize(TReferentItem* item, const std::string& station, const std::string& name);
// Forgets the unfinished multi-part blob writes of station (its connection went).
void DropPendingBlobParts(const std::string& station);

}  // namespace vq
