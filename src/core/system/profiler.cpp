#include "core/system/profiler.h"

#include "core/system/errors.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/varrec.h"

namespace vq {

tErrorDescr eProfilerStart{.Code = 6500, .NoLastError = 1, .Format = "%s>> %s"};

namespace {

tErrorDescr eProfilerSlow{.Code = 6501, .NoLastError = 1, .Format = "%s<< %s (%d msecs)"};

}  // namespace

std::shared_ptr<tProfilerInfo> NewProfilerInfoFmt(std::string_view format, std::initializer_list<TVarRec> args) {
  std::string name = args.size() == 0 ? std::string(format) : Format(format, args);
  auto info = std::make_shared<tProfilerInfo>(name, GetTickCount());
  if (!name.empty()) ProcessErrorDescr(eProfilerStart, {std::string(), name});
  return info;
}

std::shared_ptr<tProfilerInfo> NewProfilerInfo() { return std::make_shared<tProfilerInfo>("", GetTickCount()); }

void LogSlowOperation(const tProfilerInfo& info, int32_t thresholdMs, std::string_view name) {
  const uint32_t elapsed = GetTickCount() - info.StartTick();
  if (int64_t(elapsed) < int64_t(thresholdMs)) return;
  ProcessErrorDescr(eProfilerSlow, {std::string(), name.empty() ? info.Name() : std::string(name), int32_t(elapsed)});
}

}  // namespace vq
