// Reporting of the reference model's error descriptors with arguments: the
// descriptor's format is filled by the type-checked Format and reported
// through the error kernel, so call sites name a descriptor, never a number.
#pragma once

#include <initializer_list>

#include "core/errors.h"
#include "rtl/varrec.h"

namespace vq {

// Formats descr.Format with args and reports it under descr.Code. A raising
// descriptor (Raise 1, code from 100 up) throws ProcessErrorException; other
// reports are logged and return. The descriptor's Repeat counts down in place.
void ReportRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args);

// ReportRefError for a raising descriptor; never returns.
[[noreturn]] void RaiseRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args);

// Traces "<what> <exception class>(<message>)" of the exception being handled
// under the trace descriptor (code 33 and the like); outside a handler the
// class reads "Exception".
void TraceCurrentException(tErrorDescr& descr, std::initializer_list<TVarRec> leadingArgs);

}  // namespace vq
