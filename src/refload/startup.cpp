#include "refload/startup.h"

#include "localdb/sqlcollprp.h"
#include "refload/pollevents.h"

namespace vq {

void InitReferenceLoader() {
  InstallEventsPolling();
  // Collection-valued properties load and save with their owning items.
  InstallSQLCollectionPropsStore();
}

}  // namespace vq
