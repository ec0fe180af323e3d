// API v1: XML endpoints under "/vq7api/v1/" for plug-ins and other programs.
// Each endpoint is a handler; every handler is also a content manager whose
// dispatch offers the request to all handlers of its registry in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/httpserver.h"
#include "rtl/sysutils.h"

namespace vq {

// Raised by a handler to answer with an API error of its own HTTP status.
class EAPIv1 : public Exception {
 public:
  EAPIv1(std::string message, int httpStatus, int errorCode)
      : Exception(std::move(message)), HttpStatus(httpStatus), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EAPIv1"; }
  int HttpStatus;
  int ErrorCode;
};

class TAPIv1;
using TAPIv1Handlers = std::vector<std::shared_ptr<TAPIv1>>;

// The process's handler registry, filled before the server starts.
TAPIv1Handlers& APIv1Handlers();

class TAPIv1 : public IHTTPContentManager {
 public:
  // handlers: the registry the dispatch walks (the process's when null).
  explicit TAPIv1(TAPIv1Handlers* handlers = nullptr);
  // True when this endpoint answered; the base answers nothing.
  virtual bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response);
  // The API dispatch, the same for every endpoint.
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) final;

 protected:
  // Whether the request's path is path as a whole, ignoring case.
  static bool IsPath(const THTTPRequest& request, const char* path);

 private:
  TAPIv1Handlers* handlers_;
};

// Appends handler to both registries: the API handlers and the content managers.
void RegisterAPIv1Handler(std::shared_ptr<TAPIv1> handler, TAPIv1Handlers& handlers = APIv1Handlers(),
                          THTTPContentManagers& managers = HTTPContentManagers());
// The general endpoints (the language list and the server status), then the
// station's (apiv1station.h).
void RegisterAPIv1Endpoints();

// "/vq7api/v1/guiLanguages.xml": the dictionaries, the active one marked.
class TAPIv1guiLanguages : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) override;
};

// "/vq7api/v1/serverstatus.xml": station name, now, start time and process id.
class TAPIv1serverStatus : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) override;
};

// The API error document of an EAPIv1.
std::string APIv1ErrorXML(const EAPIv1& error);

}  // namespace vq
