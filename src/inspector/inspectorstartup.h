// The start-up wiring of property editing: the standard and scalar editors
// registered, and the property-parameters hook answered from the class
// infos' restrictions. The program's start-up routine calls it once.
#pragma once

namespace vq {

// Idempotent.
void InstallPropertyEditing();

}  // namespace vq
