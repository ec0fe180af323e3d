// The start-up routine of the reference loader: called once from the
// program's own start-up routine (after InitDomainModel), before the login.
#pragma once

#include <functional>
#include <string_view>

namespace vq {

class TReferentItem;

// Installs the catch-up polling of change events in the reference model's
// polling hook, the SQL stores of collection-valued and custom properties,
// and the grouped-properties enumerator of reference items. Idempotent.
void InitReferenceLoader();

// The whole start-up routine of a program without a user (the reference
// server, a test station): the domain model, the loader and the unattended
// answers, and the program's rule of who may see the secrets of the items it
// serves (see CallerSeesSecretsHook). Then every hook linked into the program
// that every program must set is set: else raises an Exception naming the program and
// the hooks that are not (an empty rule among them).
void StartUnattendedProgram(std::string_view program, std::function<bool(TReferentItem*)> callerSeesSecrets);

}  // namespace vq
