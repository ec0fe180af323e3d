// Copies of XML requests and answers as numbered file pairs ("<prefix><n>_in.xml"
// and "_out.xml") in a log folder, with the values of registered attributes
// masked. All file work happens on one background thread; callers never wait
// for the disk. Without a log folder nothing is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace vq {

enum class TXmlLogFileNumRule { nrNum, nrGuid };

struct TXmlLogParams {
  std::string LogDir;   // empty: no logging
  int MaxLogFiles = 0;  // per folder and prefix, request and answer files alike; 0 keeps all
  std::string LogFilePref;
  std::string NoLogQueries;  // command names separated by ";"
  TXmlLogFileNumRule FilesNumRule = TXmlLogFileNumRule::nrNum;

  // False for the commands of NoLogQueries (ignoring ASCII case) and for
  // commands registered hidden.
  bool ShouldLogCommand(std::string_view name) const;
};

// One request's log: its file name and the values masked in both of its files.
// The masks travel with the request, so concurrent requests never share them.
struct TXmlLogRequest {
  std::string FileName;  // of the request file; empty when nothing was written
  std::vector<std::string> MaskedValues;
};

// Safe for concurrent use: it keeps no state of a request.
class TXmlLogger {
 public:
  explicit TXmlLogger(TXmlLogParams params) : params_(std::move(params)) {}
  const TXmlLogParams& Params() const { return params_; }

  // True when a VQ7Command, VQ7Command2 or VQ7CMD child of the root carries a logged CMD.
  bool NeedLog(const pugi::xml_document& request) const;
  // The values of the registered attributes in request: per pair, the last
  // element of that name (not searching inside an earlier match), when its
  // attribute is not empty.
  TXmlLogRequest CollectMaskedValues(const pugi::xml_document& request) const;
  // Queues the request file; sets log.FileName (empty without a log folder).
  void LogInput(std::string_view text, TXmlLogRequest& log) const;
  // Queues the answer file of log's request.
  void LogOutput(std::string_view text, const TXmlLogRequest& log) const;
  // Queues the deletion of a request file and its answer file.
  void DeleteLog(const std::string& requestFileName) const;

 private:
  TXmlLogParams params_;
};

// Registers ElementName/AttributeName whose values are masked; at start-up. A
// pair registered again is kept once.
void RegisterMaskedLogAttribute(const std::string& elementName, const std::string& attributeName);
// Every occurrence of each value (ignoring case) replaced by as many "X".
std::string MaskLogText(std::string_view text, const std::vector<std::string>& maskedValues);
// Waits until the log thread has done every task queued so far.
void FlushXmlLog();

}  // namespace vq
