#include "refload/startup.h"

#include <utility>

#include "domain/model/domaindialogs.h"
#include "domain/model/startup.h"
#include "localdb/refsql/sqlcollprp.h"
#include "refload/dbsync/dbsyncstartstop.h"
#include "refload/pollevents.h"
#include "refload/propgroups.h"
#include "refload/sqlcustprp.h"
#include "refs/items/refregistry.h"
#include "refs/sync/netsecrets.h"
#include "rtl/requiredhook.h"

namespace vq {

void InitReferenceLoader() {
  InstallEventsPolling();
  // A lock waits for the version it was granted at, after the station's own
  // save the save's: its journal is fetched and applied now, not at the
  // next poll of the downloader.
  DataVersionAwaitedHook.Set([](TReferentCollection*) {
    if (auto manager = TDBSyncStartStopManager::FindStartStopManager()) manager->FetchNow();
  });
  // Collection-valued properties load and save with their owning items, and
  // so do the data of the five classes kept in tables of their own.
  InstallSQLCollectionPropsStore();
  InstallSQLCustomPropsStore();
  RegisterPropGroupsEnumerator();
}

void StartUnattendedProgram(std::string_view program, std::function<bool(TReferentItem*)> callerSeesSecrets) {
  InitDomainModel();
  InitReferenceLoader();
  InstallUnattendedAnswers();
  CallerSeesSecretsHook.Set(std::move(callerSeesSecrets));
  CheckRequiredHooks(program, TRequiredOf::EveryProgram);
}

}  // namespace vq
