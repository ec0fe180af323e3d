#include "refload/startup.h"

#include "localdb/sqlcollprp.h"
#include "refload/pollevents.h"
#include "refload/propgroups.h"
#include "refload/sqlcustprp.h"

namespace vq {

void InitReferenceLoader() {
  InstallEventsPolling();
  // Collection-valued properties load and save with their owning items, and
  // so do the data of the five classes kept in tables of their own.
  InstallSQLCollectionPropsStore();
  InstallSQLCustomPropsStore();
  RegisterPropGroupsEnumerator();
}

}  // namespace vq
