// The captions and GUIDs of the enumerations and sets the domain items
// publish: one table row per type (domainenums.cpp), registered by the
// domain model's start-up routine. A unit that declares a published
// enumeration adds its row there.
#pragma once

namespace vq {

// Registers every row of the table; may run again.
void RegisterDomainEnumerations();

}  // namespace vq
