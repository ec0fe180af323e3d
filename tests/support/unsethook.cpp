// Linked into copies of the programs that the start-up test runs: one more
// required hook, which no start-up routine sets, so the real start-up of each
// program meets a required hook left unset.
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace {

vq::Hook<void()> DeliberatelyUnsetHook{[] {}};
const vq::TRequiredHook kDeliberatelyUnsetRequired{"DeliberatelyUnsetHook", DeliberatelyUnsetHook};

}  // namespace
