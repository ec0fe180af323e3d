// Text placement inside a rectangle: on screen buttons, hall-plan map items
// and the cash-screen panels. One declaration, so a unit may see both the
// domain's enumerations and the cash-screen components.
#pragma once

#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TextHorAlign, thLeft, thCenter, thRight);
VQ_ENUM(TextVerAlign, tvTop, tvCenter, tvBottom);

}  // namespace vq
