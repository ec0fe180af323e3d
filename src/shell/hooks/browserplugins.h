// The manager's web windows: the browser plug-in folder beside the program
// is one the library manager may load from, and system parameter 351 picks
// the browser kind.
#pragma once

namespace vq {

// Adds the browser plug-in folder to the library folders and sets the kind
// parameter's hook; a second call changes nothing.
void InstallBrowserPlugins();

}  // namespace vq
