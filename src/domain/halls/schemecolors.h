// Scheme colours: system-colour entries of 100 and above stand for an entry
// of the current colour scheme (collection 133) and are turned into real
// colours at drawing time. The manager's colour conversion asks SchemeColor.
// Used on the GUI task only: the chosen scheme is not guarded.
#pragma once

#include <cstdint>
#include <optional>

namespace vq {

class TVQ7ColorScheme;

// The colour (operating-system byte order) of a system-colour entry: none
// below 100; black while the colour-scheme collection does not exist or is
// not loaded; the current scheme's detail for the entry; else the default of
// entries 100..135; none above 135.
std::optional<std::uint32_t> SchemeColor(std::int32_t entry);
// The scheme chosen by SetCurrentColorScheme (when one was chosen), else the
// scheme with ident 1; null when that item does not exist.
TVQ7ColorScheme* CurrentColorScheme();
// Chooses the current scheme by ident (0: none chosen).
void SetCurrentColorScheme(std::int32_t ident);

}  // namespace vq
