// The handlers of the reference functions a station in server mode answers
// (RefGetCollection, RefLockRecord, ...). Each one names its calling station
// from the connection (CallingStation), checks the collection's right for
// it, works on the local collections and fills its results.
#pragma once

#include <string>

namespace vq {

class TReferentCollection;

// Registers the Ref... functions (access mask 0xFFFC) / withdraws them.
void RegisterRefHandlers();
void UnregisterRefHandlers();
// Releases the table lock and every record and weak lock of station in collection.
void ReleaseCollectionLocks(TReferentCollection* collection, const std::string& station);

}  // namespace vq
