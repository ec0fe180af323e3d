// Raising and tracing helpers of the reference model over the error kernel's
// descriptor reports: call sites name a descriptor, never a number, and the
// kernel formats the arguments with the type-checked Format.
#pragma once

#include <initializer_list>

#include "core/system/errors.h"
#include "rtl/varrec.h"

namespace vq {

// The descriptors that several units of the reference model (and the SQL
// store above it) report.
// 33: a collection's exclusive-mode check (trace).
extern tErrorDescr eTraceCheckExclusive;
// 33: a failed delete check, with the exception's class and text (trace).
extern tErrorDescr eTraceCheckDelete;
// 360: a server-side step failed; the step, the exception's class and text (logged).
extern tErrorDescr eDaemonError;
// 380: a one-item collection already holds its item.
extern tErrorDescr eOneItemMode;
// 381: a second row with an ident already loaded; the row is skipped (logged).
extern tErrorDescr eDuplicateRecord;
// 387: a server-synchronised collection without its synchroniser.
extern tErrorDescr eNoSynchronizer;
// 394: no blob field of that name in the collection.
extern tErrorDescr eNoBlobField;
// 400: two items with one key in an order that must be unique (logged).
extern tErrorDescr eOrderDuplication;
// 404: the registry is not running.
extern tErrorDescr eNotStarted;
// 405: no collection of that name.
extern tErrorDescr eNotFound;
// 416: a deletion notification for an item being edited (logged).
extern tErrorDescr eDeleteWhileEditing;
// 417: an update notification for an item being edited (logged).
extern tErrorDescr eUpdateWhileEditing;
// 432: a remote call on an item that was deleted meanwhile.
extern tErrorDescr eItemDeleted;
// 437: the collection was unregistered while a task waited on it or loaded it.
extern tErrorDescr eCollectionDeleted;
// 439: a write of an item whose lock a disconnect dropped.
extern tErrorDescr eLockLost;
// 454: a loaded ident outside the collection's ident range (logged).
extern tErrorDescr eIdentOutOfRange;

// ProcessErrorDescr for a raising descriptor; never returns. Should the report
// not raise (a report hook may veto it), ProcessErrorException is thrown here.
[[noreturn]] void RaiseRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args);

// Reports the trace descriptor (code 33 and the like) with leadingArgs, then
// the class and message of the exception being handled; outside a handler
// the class reads "Exception".
void TraceCurrentException(tErrorDescr& descr, std::initializer_list<TVarRec> leadingArgs);

}  // namespace vq
