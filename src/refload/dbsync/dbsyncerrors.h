// The descriptors that several units of the DB sync report.
#pragma once

#include "core/system/errors.h"

namespace vq {

// 2042: a start step that needs the server failed; the step, the server and
// the reason.
extern tErrorDescr eCannotContinue;

}  // namespace vq
