// Which new reference items get a generated GUID: the domain's answer to
// NewItemGUIDHook, installed by InitDomainModel.
#pragma once

#include "rtl/forward.h"

namespace vq {

// False for the classes (and their descendants) that only exist inside or
// beside another item, true for every other class.
bool NewItemGetsGUID(TClass cls);
void InstallNewItemGUIDRule();

}  // namespace vq
