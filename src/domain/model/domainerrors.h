// The descriptors that several units of the domain report; the ones only one
// unit reports stay beside it (and in its header when tests or editors check
// for them).
#pragma once

#include "core/system/errors.h"

namespace vq {

// 4134: a maximum below its minimum; the item's caption and ident.
extern tErrorDescr eMaxBelowMin;
// 5069: a property value outside its range; the lowest and highest allowed.
extern tErrorDescr eValueOutOfRange;

}  // namespace vq
