#include "script/commonns.h"
#include "support/test_main.h"

namespace vq::test {

// The scripting library's namespaces join the registry, as at program start.
void StartTestProgram() { script::RegisterScriptNamespaces(); }

}  // namespace vq::test
