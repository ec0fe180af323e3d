#include "olap/cube/cubefile.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "core/text/localize.h"
#include "domain/model/itemedit.h"
#include "domain/olap/extbases.h"
#include "localdb/caches/fileblobs.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eCubeRebuildTimeOut{
    .Code = 7025, .Raise = 1, .NoLastError = 1, .Format = "Cube '%s' (Code: %d) building: wait time out expired"};
tErrorDescr eCubeDataLoad{.Code = 5058,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "Can not load cube data (cube data is empty or corrupted): %s"};

namespace {

namespace fs = std::filesystem;

constexpr const char* kDataBlob = "Data";
constexpr const char* kPendingList = "delete-at-start.lst";
constexpr int32_t kFetchRetryCode = 219;
constexpr uint32_t kRecalculateTimeOutMs = 60000;

struct CubeCacheState {
  std::string folder = "Cubes/";
  std::unique_ptr<TBlobCacheManager> cache;
};

CubeCacheState& CacheState() {
  static CubeCacheState state;
  return state;
}

std::string PendingListName(const std::string& folder) { return (fs::path(folder) / kPendingList).string(); }

// Deletes what an earlier run listed; names outside the folder are ignored.
void DeletePendingFiles(const std::string& folder) {
  const std::string list = PendingListName(folder);
  std::ifstream in(list);
  if (!in) return;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(folder, ec);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const fs::path file = fs::weakly_canonical(line, ec);
    if (ec || file.parent_path() != base) continue;
    fs::remove(file, ec);
  }
  in.close();
  fs::remove(list, ec);
}

// The name the working server answers to: the synchronizer's server of 153.
std::string WorkingServerName(TReferentCollection* statuses) {
  TRefSynchronizer* sync = statuses->GetSynchronizerObject();
  return sync ? sync->ServerNameOrDefault("") : std::string();
}

// Reads the status's blob from offset: from the server for a synchronised
// collection, else from the collection's own store.
// handle: the server's copy of the blob being read, 0 before the first part;
// the later parts come from that copy, so a data larger than one part is
// read whole even while the server rebuilds it.
void ReadStatusData(Tvq7OLAPCubeStatus* status, int64_t offset, int32_t partSize, int32_t& handle, std::string& part,
                    bool& more) {
  TReferentCollection* statuses = status->GetCollection();
  if (TRefSynchronizer* sync = statuses->IsServerSynchronised() ? statuses->GetSynchronizerObject() : nullptr) {
    if (offset == 0) handle = 0;
    sync->ReadBlob(std::string(), status, handle, more, part, partSize, offset, kDataBlob);
    return;
  }
  status->ReadBlobPart(kDataBlob, more, part, partSize, int32_t(offset));
}

std::string FetchCubeFile(Tvq7OlapCube* cube, int32_t server) {
  auto* reportServer =
      ObjectAs<TVQReportServer>(static_cast<TObject*>(FindItemByRefNo(kReportServersRefNo, server, true)));
  TReferentCollection* statuses = GetCollectionByRefNo(kOlapCubeStatusesRefNo, true, true);
  TBlobCacheManager& cache = CubeFileCache();
  const std::string networkName = reportServer ? reportServer->FNetworkName.Value() : std::string();
  cache.ServerName = networkName;
  // Reference cubes are built on demand: here, or by the server the
  // statuses come from.
  if (cube->FCubePurpose == caReferencesData) {
    if (!statuses->IsServerSynchronised())
      RebuildAndWait(cube, server, irLeaveNextTime, INT32_MAX);
    else
      SetServerCustProp(cube, "recalcuateCube", "", kRecalculateTimeOutMs);
  }
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(server, kOlapCubesRefNo, true, cube->GetIdent());
  if (status == nullptr) ProcessErrorDescr(eCubeDataLoad, {TVarRec(std::string("no status"))});
  const bool fetch = !SameText(WorkingServerName(statuses), networkName) || status->FDataVer == 0 ||
                     cache.GetStamp(status->GetIdent()) != status->FDataVer;
  int32_t handle = 0;
  if (fetch)
    cache.Download(status->GetIdent(), cube->GetItemName(), status->FDataVer,
                   [status, &handle](int64_t offset, int32_t partSize, std::string& part, bool& more) {
                     ReadStatusData(status, offset, partSize, handle, part, more);
                   });
  const std::string fileName = fs::path(cache.GetCacheFileName(status->GetIdent())).replace_extension(".cub").string();
  cache.ExtractToFile(status->GetIdent(), fileName);
  DeleteCubeFileAtRestart(fileName);
  return fileName;
}

}  // namespace

void SetCubeBufferPath(const std::string& folder) {
  CubeCacheState& state = CacheState();
  state.folder = folder;
  state.cache.reset();
}

const std::string& GetCubeBufferPath() { return CacheState().folder; }

TBlobCacheManager& CubeFileCache() {
  CubeCacheState& state = CacheState();
  if (!state.cache) {
    state.cache = std::make_unique<TBlobCacheManager>(state.folder, kDataBlob);
    state.cache->LogEmpty = true;
    DeletePendingFiles(state.folder);
  }
  return *state.cache;
}

void ClearCubeFileCache() { CubeFileCache().Clear(); }

void DeleteCubeFileAtRestart(const std::string& fileName) {
  const std::string list = PendingListName(CacheState().folder);
  {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
      if (line == fileName) return;
  }
  std::ofstream out(list, std::ios::app);
  out << fileName << '\n';
}

void RequestRebuild(Tvq7OlapCube* cube, int32_t server, TOlapCubeImmediateRebuild value) {
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(server, kOlapCubesRefNo, true, cube->GetIdent());
  if (status == nullptr) return;
  EditAndPost(status, [&] { status->FImmediatly = value; });
}

void RebuildAndWait(Tvq7OlapCube* cube, int32_t server, TOlapCubeImmediateRebuild value, int32_t limitMs) {
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(server, kOlapCubesRefNo, true, cube->GetIdent());
  if (status == nullptr) return;
  const double stopped = status->FLastStopTime.Value();
  RequestRebuild(cube, server, value);
  int64_t waited = 0;
  while (status->FLastStopTime.Value() == stopped) {
    TaskSleep(100);
    waited += 100;
    if (waited > limitMs) ProcessErrorDescr(eCubeRebuildTimeOut, {TVarRec(cube->GetItemName()), cube->GetItemCode()});
  }
}

std::string GetCubeFile(Tvq7OlapCube* cube, int32_t server) {
  std::optional<std::string> firstFailure;
  for (;;) {
    std::string failure;
    try {
      return FetchCubeFile(cube, server);
    } catch (const ProcessErrorException& e) {
      if (!firstFailure && e.Code == kFetchRetryCode) {
        firstFailure = e.Message();
        continue;
      }
      failure = firstFailure ? *firstFailure : e.Message();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    ProcessErrorDescr(eCubeDataLoad, {TVarRec(failure)});
    throw Exception(failure);  // not reached: the descriptor raises
  }
}

}  // namespace vq
