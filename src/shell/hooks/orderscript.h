// What a script sees of the order the manager works on: a copy of the check
// model's current order, which the manager's start-up installs.
#pragma once

namespace vq {

// Answers the scripts' question for the current order; part of the manager's start-up.
void InstallCurrentOrderForScripts();

}  // namespace vq
