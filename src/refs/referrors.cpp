#include "refs/referrors.h"

#include <exception>
#include <span>
#include <string>
#include <vector>

namespace vq {

tErrorDescr eCollectionDeleted{437, 1, 0, 0, 1, 0, "Reference collection %s was deleted."};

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
