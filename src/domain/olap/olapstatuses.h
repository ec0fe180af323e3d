// The build records of the OLAP cube statuses (collection 153): finding or
// creating the status of an object on a report server, and a report server's
// records of a build's start and end. Headless, so that the reference server
// keeps them as the manager's reporting units do. Used on a trusted task.
#pragma once

#include <cstdint>
#include <string>

#include "domain/olap/olapitems.h"

namespace vq {

// The status of (server, refNo, object) in collection 153; with create a
// new one is posted when none exists (a failed post cancels and raises).
// Server 0 is refused.
Tvq7OLAPCubeStatus* FindStatus4ServAndObject(int32_t server, int32_t refNo, bool create, int32_t object);
// A report server's records of a build: its start (LastTryTime, the request
// cleared, "Processing..."), and its end with the built data, which becomes
// the blob "Data" before the status takes a new DataVer.
void MarkBuildStarted(Tvq7OLAPCubeStatus* status);
void SaveBuiltData(Tvq7OLAPCubeStatus* status, const std::string& data);

}  // namespace vq
