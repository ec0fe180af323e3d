// The class registry entries of the domain's item and collection classes.
#pragma once

namespace vq {

// Registers every domain item and collection class by name; a second call
// does nothing.
void RegisterDomainClasses();

}  // namespace vq
