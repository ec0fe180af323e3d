// The start-up routine of the reference loader: called once from the
// program's own start-up routine (after InitDomainModel), before the login.
#pragma once

namespace vq {

// Installs the catch-up polling of change events in the reference model's
// polling hook and the SQL store of collection-valued properties.
// Idempotent.
void InitReferenceLoader();

}  // namespace vq
