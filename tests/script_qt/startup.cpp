#include "script/commonns.h"
#include "script/guins.h"
#include "script_qt/guiscreen.h"
#include "support/test_main.h"

namespace vq::test {

// The scripting library's namespaces and the GUI namespace join the registry, as at program start.
void StartTestProgram() {
  script::RegisterGUINameSpace();
  script::InstallGUIScreen();
}

}  // namespace vq::test
