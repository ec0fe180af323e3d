#include "domain/model/startup.h"
#include "checkview/checkview.h"
#include "refload/startup.h"
#include "script/commonns.h"
#include "script/guins.h"
#include "script_qt/guiscreen.h"
#include "support/ownstore.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() {
  KeepWindowSettingsInOwnFolder();
  InitDomainModel();
  InitReferenceLoader();
  // As in the manager, the check views are registered before any start-up hook names them.
  RegisterCheckViewClasses();
  // Form event handlers compile as the manager compiles them: every
  // namespace, the cash screen as GUI.
  script::RegisterScriptNamespaces();
  script::RegisterGUINameSpace();
  script::InstallGUIScreen();
}

}  // namespace vq::test
