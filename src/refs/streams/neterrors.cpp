#include "refs/streams/neterrors.h"

namespace vq {

namespace {

void Report(TNetErrorCode code, const std::string& text, bool raise) {
  tErrorDescr d;
  d.Code = static_cast<int32_t>(code);
  d.Raise = raise ? 1 : 0;
  d.Format = text.c_str();
  ProcessErrorDescrNoArgs(d);
}

}  // namespace

void RaiseNetError(TNetErrorCode code, const std::string& text) {
  Report(code, text, true);
  // The descriptor raises; this keeps the contract should a hook swallow it.
  throw ProcessErrorException(static_cast<int32_t>(code), text);
}

void LogNetError(TNetErrorCode code, const std::string& text) { Report(code, text, false); }

}  // namespace vq
