// Run-time error classes the core library raises, declared here until the
// runtime library provides them in rtl/sysutils.h.
#pragma once

#include "rtl/sysutils.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EIntOverflow, Exception);
VQ_DECLARE_EXCEPTION(ERangeError, Exception);
VQ_DECLARE_EXCEPTION(EDivByZero, Exception);
VQ_DECLARE_EXCEPTION(EListError, Exception);
VQ_DECLARE_EXCEPTION(EConvertError, Exception);
VQ_DECLARE_EXCEPTION(EAssertionFailed, Exception);

}  // namespace vq
