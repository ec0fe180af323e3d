#include "refs/items/referrors.h"

#include <exception>
#include <span>
#include <string>
#include <vector>

namespace vq {

tErrorDescr eTraceCheckExclusive{.Code = 33, .NoLastError = 1, .Format = "CheckExclusiveMode %s(%s)"};
tErrorDescr eTraceCheckDelete{.Code = 33, .NoLastError = 1, .Format = "CheckDelete %s(%s)"};
tErrorDescr eDaemonError{.Code = 360, .NoLastError = 1, .Format = "Server %s daemon raised error %s(%s)"};
tErrorDescr eOneItemMode{
    .Code = 380, .Raise = 1, .NoLastError = 1, .Format = "Can not create new item, collection %s is in OneItem mode"};
tErrorDescr eDuplicateRecord{
    .Code = 381, .NoLastError = 1, .Format = "%s: Item with id %d already exists. Item ignored in %s."};
tErrorDescr eNoSynchronizer{.Code = 387, .Raise = 1, .NoLastError = 1, .Format = "No synchronizer for collection %s"};
tErrorDescr eNoBlobField{.Code = kRefErrNoBlobData,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "There is no Blob field with name %s in collection %s"};
tErrorDescr eOrderDuplication{
    .Code = 400, .NoLastError = 1, .Format = "%s order duplication for item %s(%s) and %s(%s) in collection %s"};
tErrorDescr eNotStarted{.Code = 404, .Raise = 1, .NoLastError = 1, .Format = "Reference manager was not started"};
tErrorDescr eNotFound{
    .Code = kRefErrCollectionNotFound, .Raise = 1, .NoLastError = 1, .Format = "Reference collection %s is not found."};
tErrorDescr eDeleteWhileEditing{
    .Code = 416,
    .NoLastError = 1,
    .Format = "Deletion notification received in collection %s, while item %s(%s) was being updated"};
tErrorDescr eUpdateWhileEditing{
    .Code = 417,
    .NoLastError = 1,
    .Format = "Update notification received in collection %s, while item %s(%s) was being updated"};
tErrorDescr eItemDeleted{
    .Code = 432, .Raise = 1, .NoLastError = 1, .Format = "Can not run RPC function %s, item was deleted."};
tErrorDescr eCollectionDeleted{
    .Code = 437, .Raise = 1, .NoLastError = 1, .Format = "Reference collection %s was deleted."};
tErrorDescr eLockLost{.Code = kRefErrUnlockedByDisconnect,
                      .Raise = 1,
                      .NoLastError = 1,
                      .Format = "Can not write record in collection %s, item was unlocked (due to disconnect)"};
tErrorDescr eIdentOutOfRange{
    .Code = 454,
    .NoLastError = 1,
    .Format = "Item ident %d is not valid for collection %s, because it is not in range [%d..%d]"};

tErrorDescr eLockedBy{.Code = 428,
                      .Raise = 1,
                      .NoLastError = 1,
                      .Format = "Can not lock item %s(%s) in collection %s for editing: item locked by %s (%s)"};
tErrorDescr eItemNotFound{
    .Code = kRefErrItemNotFound, .Raise = 1, .NoLastError = 1, .Format = "Item %d in collection %s is not found."};
tErrorDescr eBlobRecordMissing{.Code = 402,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Can not load Blob from collection %s, record for item %s(%s) is not found"};
tErrorDescr eVersionsApart{.Code = 719,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format =
                               "UseBothIntfAndProvider: Data version is different for %s in Intf(DataVersion %d) and "
                               "Provider(DataVersion %d)."};
tErrorDescr eGeneratedIdentOutOfRange{
    .Code = 454,
    .NoLastError = 1,
    .Format = "Generated ident %d is not valid in collection %s, because it is not in range [%d..%d]"};
tErrorDescr eDeleteChilds{.Code = 414,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "Error trying locally delete item %s(%s) in %s (childs exist in %s)."};
tErrorDescr eZapChilds{
    .Code = 414,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Error trying locally delete item %s(%s) in collection %s (childs exists in collection %s)."};
tErrorDescr eDeleteInternal{.Code = 446, .NoLastError = 1, .Format = "Can not delete item %d in %s (Internal error)."};
tErrorDescr eCannotDelete{
    .Code = 446, .NoLastError = 1, .Format = "Can not delete item %d in collection %s (Internal error)."};

void RaiseRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  const std::span<const TVarRec> list(args.begin(), args.size());
  ProcessErrorDescr(descr, list);
  throw ProcessErrorException(descr.Code, FormatErrorText(descr.Code, descr.Format ? descr.Format : "", list));
}

void TraceCurrentException(tErrorDescr& descr, std::initializer_list<TVarRec> leadingArgs) {
  std::string className = "Exception";
  std::string message = GetExceptionText();
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& ex) {
      className = ex.ClassName();
    } catch (...) {
    }
  }
  std::vector<TVarRec> args(leadingArgs.begin(), leadingArgs.end());
  args.emplace_back(className);
  args.emplace_back(message);
  ProcessErrorDescr(descr, std::span<const TVarRec>(args));
}

}  // namespace vq
