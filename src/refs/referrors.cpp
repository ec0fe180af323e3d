#include "refs/referrors.h"

#include <exception>
#include <string>
#include <vector>

#include "rtl/format.h"

namespace vq {

namespace {

std::string FormatDescr(const tErrorDescr& descr, std::span<const TVarRec> args) {
  const char* fmt = descr.Format ? descr.Format : "";
  try {
    return Format(fmt, args);
  } catch (const Exception&) {
    // A report must never fail because of its own arguments.
    return std::string(fmt) + " ** Illegal parameters **";
  }
}

void Report(tErrorDescr& descr, std::span<const TVarRec> args) {
  const std::string text = FormatDescr(descr, args);
  tErrorDescr filled = descr;
  filled.Format = text.c_str();
  struct WriteBack {
    tErrorDescr& target;
    tErrorDescr& source;
    ~WriteBack() { target.Repeat = source.Repeat; }
  } writeBack{descr, filled};
  ProcessErrorDescrNoArgs(filled);
}

}  // namespace

void ReportRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  Report(descr, std::span<const TVarRec>(args.begin(), args.size()));
}

void RaiseRefError(tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  const std::span<const TVarRec> list(args.begin(), args.size());
  Report(descr, list);
  // The descriptor raises; this keeps the contract should it be non-raising.
  throw ProcessErrorException(descr.Code, "\x01" + FormatDescr(descr, list));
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
  Report(descr, args);
}

}  // namespace vq
