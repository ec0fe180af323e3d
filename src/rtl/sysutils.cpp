#include "rtl/sysutils.h"
