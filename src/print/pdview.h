// The headless geometry of the layout page view: which hit zone of the
// selected object a pointer is in, what dragging a zone to a cell does to the
// object, and the colour rules the view draws with.
#pragma once

#include <cstdint>

#include "print/pdmain.h"

namespace vq {

// Hit zones: 0 none; 1-3 the top edge (left corner, middle, right corner),
// 4-6 the middle band (left edge, inside, right edge), 7-9 the bottom edge;
// 10 the header's end line and 11 the footer's start line of a data band.
int PDHitZone(const TPDRect& pixels, int32_t x, int32_t y);
// The zone of `selected` drawn at `pixels` with rows of `rowHeight` pixels;
// the page (`shown`) itself has none.
int PDHitZoneOf(const TPDObject* selected, const TPDObject* shown, const TPDRect& pixels, int32_t x, int32_t y,
                int32_t rowHeight);
// One drag step of `zone` to cell (cx, cy): the object's rectangle, its
// height (zone 8) or its band's header or footer size (zones 10, 11).
void PDDragZone(TPDObject& object, int zone, int32_t cx, int32_t cy);

// Colour rules on 0x00RRGGBB values.
uint32_t PDLighten(uint32_t rgb);
uint32_t PDDarken(uint32_t rgb);
// White on dark colours, black on light ones.
uint32_t PDContrast(uint32_t rgb);

}  // namespace vq
