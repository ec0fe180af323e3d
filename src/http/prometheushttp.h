// The /metrics endpoint: the exposition of the process's registry.
#pragma once

#include "http/httpserver.h"

namespace vq {

// Answers "/metrics" (ignoring case) with "text/plain; charset=UTF-8", whatever the method.
class THTTPPrometheus : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override;
};

}  // namespace vq
