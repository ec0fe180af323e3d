// Raising and tracing helpers of the reference model over the error kernel's
// descriptor reports: call sites name a descriptor, never a number, and the
// kernel formats the arguments with the type-checked Format.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/system/errors.h"
#include "rtl/varrec.h"

namespace vq {

// Codes that the server answers and the clients test, declared once here:
// the descriptors below report them, the remote-call clients compare them.
inline constexpr int32_t kRefErrNoBlobData = 394;
inline constexpr int32_t kRefErrCollectionNotFound = 405;
inline constexpr int32_t kRefErrItemNotFound = 406;
inline constexpr int32_t kRefErrItemDeletedWhileLocking = 433;
inline constexpr int32_t kRefErrUnlockedByDisconnect = 439;

// The descriptors that several units of the reference model (and the
// libraries above it) report; each code's texts stand together here.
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
// 402: no record of the item for its blob; the local store logs it, the
// item's blob reader raises it.
extern tErrorDescr eBlobRecordMissing;
// 400: two items with one key in an order that must be unique (logged).
extern tErrorDescr eOrderDuplication;
// 404: the registry is not running.
extern tErrorDescr eNotStarted;
// 405: no collection of that name.
extern tErrorDescr eNotFound;
// 406: no item of that ident (the registry raises it; a broken dish group link logs it).
extern tErrorDescr eItemNotFound;
// 414: an item with children cannot be deleted, alone or while the collection is zapped.
extern tErrorDescr eDeleteChilds;
extern tErrorDescr eZapChilds;
// 416: a deletion notification for an item being edited (logged).
extern tErrorDescr eDeleteWhileEditing;
// 417: an update notification for an item being edited (logged).
extern tErrorDescr eUpdateWhileEditing;
// 432: a remote call on an item that was deleted meanwhile.
extern tErrorDescr eItemDeleted;
// 428: the record lock of an item is held by another station (the station and its display name).
extern tErrorDescr eLockedBy;
// 437: the collection was unregistered while a task waited on it or loaded it.
extern tErrorDescr eCollectionDeleted;
// 439: a write of an item whose lock a disconnect dropped.
extern tErrorDescr eLockLost;
// 446: an item could not leave its parent while it was deleted, or dropped by a load (logged).
extern tErrorDescr eDeleteInternal;
extern tErrorDescr eCannotDelete;
// 454: a loaded ident outside the collection's ident range (logged).
extern tErrorDescr eIdentOutOfRange;
// 454: a generated ident outside the range (logged; the caller raises).
extern tErrorDescr eGeneratedIdentOutOfRange;
// 719: the save/load interface and the provider hold versions 3 or more
// apart; the version read raises it, the SQL store logs it.
extern tErrorDescr eVersionsApart;

// ProcessErrorDescr for a raising descriptor; never returns. Should the report
// not raise (a report hook may veto it), ProcessErrorException is thrown here.
[[noreturn]] void RaiseRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args);

// Reports the trace descriptor (code 33 and the like) with leadingArgs, then
// the class and message of the exception being handled; outside a handler
// the class reads "Exception".
void TraceCurrentException(tErrorDescr& descr, std::initializer_list<TVarRec> leadingArgs);

}  // namespace vq
