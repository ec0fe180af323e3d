// The menu editor's "&Import Menu": a text file the user picks goes to the
// reference server as a menu import under the one selected tree item, behind
// the wait window; the imported items come back as collection events.
// GUI thread only.
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

class TfmRefEdit;

inline constexpr char kImportMenuCommand[] = "aImportMenu";

// Offered everywhere but in the recycle bin.
bool ImportMenuEnabled(const TfmRefEdit& form);
// Runs the import; false when it did nothing (not one tree item selected, the
// dialog cancelled). A refused import is shown and answers true.
bool ImportMenu(TfmRefEdit& form);

}  // namespace vq
