// Moved into the runtime beside the clock it waits on.
#pragma once

#include "rtl/clockwait.h"
