// The inspector's editors for the hall-plan map's items: the font of a map
// item offers only the font types a caption can be drawn in.
#pragma once

namespace vq {

// Registers the editors with the inspector; a second call changes nothing.
void RegisterMapItemEditors();

}  // namespace vq
