// The log of answered API v1 exchanges: a request and an answer document per
// exchange, handed to the XML traffic logger. The station's log is off: its
// logger has no folder and writes nothing.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "http/httpserver.h"

namespace vq {

class TXmlLogger;

// Safe for concurrent exchanges.
class Tvq7HTTPLogv1 {
 public:
  // enabled: write into logFolder ("HTTPDebug" of the program folder when empty).
  explicit Tvq7HTTPLogv1(bool enabled = false, int maxLogFiles = 0, std::string logFolder = {},
                         std::string namePart = {}, int number = 0);
  ~Tvq7HTTPLogv1();
  void LogExchange(const THTTPRequest& request, const THTTPResponse& response);
  // The two documents of an exchange.
  static std::string RequestDocument(const THTTPRequest& request);
  static std::string AnswerDocument(const THTTPResponse& response);

 private:
  std::once_flag once_;
  std::unique_ptr<TXmlLogger> logger_;
  bool enabled_;
  int maxLogFiles_;
  std::string logFolder_, namePart_;
  int number_;
};

// The process's log, switched off.
Tvq7HTTPLogv1& GetHTTPLogv1();

}  // namespace vq
