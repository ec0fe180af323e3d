#include "refs/referrors.h"

#include <exception>
#include <span>
#include <string>
#include <vector>

namespace vq {

tErrorDescr eTraceCheckExclusive{.Code = 33, .NoLastError = 1, .Format = "CheckExclusiveMode %s(%s)"};
tErrorDescr eNoSynchronizer{.Code = 387, .Raise = 1, .NoLastError = 1, .Format = "No synchronizer for collection %s"};
tErrorDescr eOrderDuplication{
    .Code = 400, .NoLastError = 1, .Format = "%s order duplication for item %s(%s) and %s(%s) in collection %s"};
tErrorDescr eNotStarted{.Code = 404, .Raise = 1, .NoLastError = 1, .Format = "Reference manager was not started"};
tErrorDescr eNotFound{.Code = 405, .Raise = 1, .NoLastError = 1, .Format = "Reference collection %s is not found."};
tErrorDescr eItemDeleted{
    .Code = 432, .Raise = 1, .NoLastError = 1, .Format = "Can not run RPC function %s, item was deleted."};
tErrorDescr eCollectionDeleted{
    .Code = 437, .Raise = 1, .NoLastError = 1, .Format = "Reference collection %s was deleted."};

tErrorDescr eUpdateWhileEditing{
    .Code = 417,
    .NoLastError = 1,
    .Format = "Update notification received in collection %s, while item %s(%s) was being updated"};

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
