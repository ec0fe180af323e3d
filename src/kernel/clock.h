// The clock moved below the kernel into the runtime, so that the date readers
// there read it too; this name stays for code written against the old place.
#pragma once

#include "rtl/clock.h"
