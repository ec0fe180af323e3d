// The start-up routine of the domain model: fills the hooks through which
// the reference model reaches the domain's rules. Called once from the
// program's own start-up routine (never from a static initialiser).
#pragma once

namespace vq {

// Runs InitReferenceModel and InitLocalDatabases first. Idempotent.
void InitDomainModel();

}  // namespace vq
