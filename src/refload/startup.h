// The start-up routine of the reference loader: called once from the
// program's own start-up routine (after InitDomainModel), before the login.
#pragma once

namespace vq {

// Installs the catch-up polling of change events in the reference model's
// polling hook, the SQL stores of collection-valued and custom properties,
// and the grouped-properties enumerator of reference items. Idempotent.
void InitReferenceLoader();

}  // namespace vq
