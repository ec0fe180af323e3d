#include "http/prometheushttp.h"

#include <strings.h>

#include "http/metrics.h"

namespace vq {

bool THTTPPrometheus::HandleRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (strcasecmp(request.Document.c_str(), "/metrics") != 0) return false;
  response.ContentType = "text/plain";
  response.CharSet = "UTF-8";
  response.SetContentStream(TPrometheusMetrics::Serialize());
  return true;
}

}  // namespace vq
