#include "refload/startup.h"

#include <utility>

#include "domain/model/domaindialogs.h"
#include "domain/model/startup.h"
#include "localdb/refsql/sqlcollprp.h"
#include "refload/pollevents.h"
#include "refload/propgroups.h"
#include "refload/sqlcustprp.h"
#include "refs/sync/netsecrets.h"
#include "rtl/requiredhook.h"

namespace vq {

void InitReferenceLoader() {
  InstallEventsPolling();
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
