// Error and trace descriptors that several units of the reference library
// report alike: declared once here (defined in referrors.cpp), so a message
// has one text and the units can be compiled together in one batch.
#pragma once

#include "core/errors.h"

namespace vq {

extern tErrorDescr eNoSynchronizer;       // 387 "No synchronizer for collection %s"
extern tErrorDescr eNotStarted;           // 404 "Reference manager was not started"
extern tErrorDescr eNotFound;             // 405 "Reference collection %s is not found."
extern tErrorDescr eOrderDuplication;     // 400, a priority or index order met twice
extern tErrorDescr eUpdateWhileEditing;   // 417, an update notification for an item being edited
extern tErrorDescr eItemDeleted;          // 432, an RPC function on a deleted item
extern tErrorDescr eTraceCheckExclusive;  // 33 "CheckExclusiveMode %s(%s)"

}  // namespace vq
