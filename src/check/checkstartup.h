// The check model's part of a program's start-up, apart from the model's
// headers so that a start-up routine can call it without them.
#pragma once

namespace vq {

// Registers the check classes stored checks name, and marks 505 and 3200
// in the error kernel as raising and ignored. May run again.
void InitCheckModel();

}  // namespace vq
