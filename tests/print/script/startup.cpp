#include "print/script/pdinterp.h"
#include "script/commonns.h"
#include "support/test_main.h"

namespace vq::test {

// Every report owns a layout-script interpreter, as in the programs.
void StartTestProgram() {
  script::RegisterScriptNamespaces();
  InstallLayoutScripts();
}

}  // namespace vq::test
