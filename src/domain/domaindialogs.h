// The questions domain setters ask the user, answered by the GUI's start-up
// routine. Without a GUI every question is declined, so nothing changes that
// needed a Yes.
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

// (question) -> true when the user answers Yes.
inline Hook<bool(const std::string&)> ConfirmYesNoHook{[](const std::string&) { return false; }};

}  // namespace vq
