#include "domain/startup.h"

#include "domain/access.h"
#include "domain/classinfos.h"
#include "domain/domainenums.h"
#include "domain/halls.h"
#include "domain/reftables.h"
#include "localdb/startup.h"
#include "refs/startup.h"

namespace vq {

void InitDomainModel() {
  InitReferenceModel();
  InitLocalDatabases();
  InitReferenceTables();
  InitAccessChecks();
  InitClassInfos();
  RegisterDomainEnumerations();
  StartHallUnit();
}

}  // namespace vq
