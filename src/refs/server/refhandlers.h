// The handlers of the reference functions a station in server mode answers
// (RefGetCollection, RefLockRecord, ...). Each one names its calling station
// from the connection (CallingStation), checks the collection's right for
// it, works on the local collections and fills its results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/hook.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TVarRec;

// Reads one part of an item's blob for RefReadBlob: (item, collection name,
// blob name, position, length, in/out handle, out more, out part). The
// default reads the part from the item's store and answers handle 0; the
// local databases install their blob read cache, whose handle lets the next
// part come from the same copy.
void ReadBlobPartFromItem(TReferentItem* item, const std::string& collection, const std::string& blobName,
                          int32_t position, int32_t length, int32_t& handle, bool& more, std::string& part);
inline Hook<void(TReferentItem*, const std::string&, const std::string&, int32_t, int32_t, int32_t&, bool&,
                 std::string&)>
    BlobPartReadHook{ReadBlobPartFromItem};

// Registers the Ref... functions (access mask 0xFFFC) / withdraws them.
void RegisterRefHandlers();
void UnregisterRefHandlers();
// RefGetCollection for the calling station: (name, client version, station,
// lock table, lock list, one item, expected version, subscribe, -, not latest).
void ServeCollection(const std::vector<TVarRec>& args, std::vector<TVarRec>& results);
// Releases the table lock and every record and weak lock of station in collection.
void ReleaseCollectionLocks(TReferentCollection* collection, const std::string& station);

}  // namespace vq
