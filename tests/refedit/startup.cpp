#include "domain/startup.h"
#include "inspector/propreg.h"
#include "refedit/aliascache.h"
#include "refload/startup.h"
#include "support/test_main.h"

namespace vq::test {

// The editor stands on the domain model, the loader and the standard
// property editors, as the program's start-up routine sets them up.
void StartTestProgram() {
  InitDomainModel();
  InitReferenceLoader();
  RegisterStandardPropertyEditors();
  // Captions cached for one test's alias settings are not another's.
  ClearAliasesCache();
}

}  // namespace vq::test
