// The user a plug-in is told about: the logged-in employee's ident, GUID,
// caption, role and data language, read from the loaded employees and roles.
// Runs on the task that owns the collections (the GUI thread after login).
#pragma once

#include <cstdint>
#include <string>

#include "http/pluginsmgr.h"

namespace vq {

// The employee (collection 63) with that ident; none: user id 0 and every
// other field empty. The role is the last of the employee's roles whose
// restaurant has ident 2; the caption is the item's name in the active data
// language. passwordHash is the logged-in user's digest.
TVQ7PluginContextUser PluginContextUserFor(int32_t ident, const std::string& passwordHash);

}  // namespace vq
