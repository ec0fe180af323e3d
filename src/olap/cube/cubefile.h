// Cube build statuses seen from a client: finding or creating the status of
// an object on a report server, asking for a rebuild and waiting for it, and
// bringing a cube's built data into a local cube file for the cube engine
// through a version-stamped cache in the cube buffer folder.
#pragma once

#include <cstdint>
#include <string>

#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"

namespace vq {

class TBlobCacheManager;

extern tErrorDescr eCubeRebuildTimeOut;  // 7025
extern tErrorDescr eCubeDataLoad;        // 5058

// The folder of the cube-file cache ("Cubes/" until set); setting it drops
// the cache made for the previous folder.
void SetCubeBufferPath(const std::string& folder);
const std::string& GetCubeBufferPath();
// The cache of the statuses' blob "Data", made at first use. Its making
// deletes the files a previous run left for deletion at restart.
TBlobCacheManager& CubeFileCache();
// Deletes every file (not the folders) of the cache folder.
void ClearCubeFileCache();
// Adds a file to the cache folder's list of files to delete at the next
// start ("delete at restart" has no counterpart here).
void DeleteCubeFileAtRestart(const std::string& fileName);

// Sets Immediatly of the cube's status on the server (made when missing).
void RequestRebuild(Tvq7OlapCube* cube, int32_t server, TOlapCubeImmediateRebuild value);
// RequestRebuild, then sleeps 100 ms at a time until the status's
// LastStopTime moves; 7025 once more than limitMs were waited.
void RebuildAndWait(Tvq7OlapCube* cube, int32_t server, TOlapCubeImmediateRebuild value, int32_t limitMs);
// The local cube file (".cub") of the cube's data on the server: the cached
// copy while it carries the status's DataVer, else fetched once more. A
// fetch failing with 219 is tried once again; what fails for good is
// reported as 5058.
std::string GetCubeFile(Tvq7OlapCube* cube, int32_t server);

}  // namespace vq
