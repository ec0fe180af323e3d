#include <memory>

#include "domain/model/startup.h"
#include "inspector/base/propreg.h"
#include "refedit/window/aliascache.h"
#include "refload/startup.h"
#include "support/ownstore.h"
#include "support/tempfolder.h"
#include "support/test_main.h"
#include "ui/propstore.h"

namespace vq::test {

// The editor stands on the domain model, the loader and the standard
// property editors, as the program's start-up routine sets them up.
void StartTestProgram() {
  KeepWindowSettingsInOwnFolder();
  InitDomainModel();
  InitReferenceLoader();
  RegisterStandardPropertyEditors();
  // Captions cached for one test's alias settings are not another's.
  ClearAliasesCache();
  // The windows' stored settings ("user.ini") go to a folder of each test's own.
  static std::unique_ptr<TTempFolder> settings;
  FlushSharedIniImage();
  settings = std::make_unique<TTempFolder>("vqrefeditstore");
  SetStoreBaseFolder(settings->Path());
}

}  // namespace vq::test
