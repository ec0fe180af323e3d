// The handlers of the reference functions a station in server mode answers
// (RefGetCollection, RefLockRecord, ...). Each one names its calling station
// from the connection (CallingStation), checks the collection's right for
// it, works on the local collections and fills its results.
#pragma once

#include <string>
#include <vector>

namespace vq {

class TReferentCollection;
class TVarRec;

// Registers the Ref... functions (access mask 0xFFFC) / withdraws them.
void RegisterRefHandlers();
void UnregisterRefHandlers();
// RefGetCollection for the calling station: (name, client version, station,
// lock table, lock list, one item, expected version, subscribe, -, not latest).
void ServeCollection(const std::vector<TVarRec>& args, std::vector<TVarRec>& results);
// Releases the table lock and every record and weak lock of station in collection.
void ReleaseCollectionLocks(TReferentCollection* collection, const std::string& station);

}  // namespace vq
