// The captions and GUIDs of the enumerations the base items publish,
// registered by the domain model's start-up routine.
#pragma once

namespace vq {

// Registers the enumeration captions of the base items; may run again.
void RegisterDomainEnumerations();

}  // namespace vq
