// The alignment palette of the screen designers: lines the selected
// components up with the first one selected. GUI thread only.
#pragma once

#include <functional>

namespace vq {

class TFormDesignSurface;
class TVisualComponent;

enum class TDesignAlign { Left, Centre, Right, Top, Middle, Bottom };

// Moves every selected component but the first that the surface lets move
// (left, centre or right edge, top, middle or bottom edge as the first's);
// moved hears of each one moved. False when nothing was selected besides
// the first.
bool AlignSelectionToFirst(TFormDesignSurface& surface, TDesignAlign mode,
                           const std::function<void(TVisualComponent*)>& moved);

}  // namespace vq
