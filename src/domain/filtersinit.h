// The start-up step of the usage conditions, apart from their unit's header.
#pragma once

namespace vq {

// Installs the filters' deactivation check of objects a default usage names.
void InitUsageConditions();

}  // namespace vq
