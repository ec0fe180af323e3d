// Installs the engine's reference hooks over the program's collections:
// property paths through a layout's reference fields are checked, typed and
// read item by item, the properties a path leads to are listed for the
// translation manager, and report parameters find collections by name.
#pragma once

namespace vq {

void InstallPrintRefPaths();

}  // namespace vq
