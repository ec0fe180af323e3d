// Number and date settings of a Windows locale id (LCID), from a table of our
// own: a layout run formats with the locales its system parameters name, and
// the host's installed locales must not change what a receipt looks like.
#pragma once

#include <cstdint>

namespace vq {

struct TFormatSettings;

// Fills `settings` for `lcid` and answers true; answers false and leaves
// `settings` alone for an id the table does not know.
bool LcidFormatSettings(uint32_t lcid, TFormatSettings& settings);

}  // namespace vq
