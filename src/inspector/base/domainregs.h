// The registrations of the domain's own property editors, kept apart from
// the editor headers so the shell can call them without the editor types.
#pragma once

namespace vq {

// Binds the domain's link editors, narrowed enumerations and small domain
// editors to their properties; idempotent.
void RegisterDomainLinkEditors();

}  // namespace vq
