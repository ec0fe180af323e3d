// The inspector's editors for the screen components: the font of a map item
// offers only the font types a caption can be drawn in; the items of a menu
// panel, tab control or image-list format are counted in their row and
// listed in a window the row's button opens.
#pragma once

namespace vq {

// Registers the editors with the inspector; a second call changes nothing.
void RegisterMapItemEditors();
// The Items rows of menu panels, tab controls and image-list formats.
void RegisterItemListEditors();

}  // namespace vq
