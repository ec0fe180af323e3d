#include "http/httplogv1.h"

#include <unistd.h>

#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "http/xmllogger.h"
#include "rtl/datetime.h"

namespace vq {

Tvq7HTTPLogv1::Tvq7HTTPLogv1(bool enabled, int maxLogFiles, std::string logFolder, std::string namePart, int number)
    : enabled_(enabled),
      maxLogFiles_(maxLogFiles == 0 ? 100 : maxLogFiles),
      logFolder_(std::move(logFolder)),
      namePart_(std::move(namePart)),
      number_(number) {
  while (logFolder_.size() > 1 && logFolder_.back() == '/') logFolder_.pop_back();
  if (logFolder_.empty()) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::filesystem::path program = n > 0 ? std::filesystem::path(std::string(exe, static_cast<std::size_t>(n)))
                                                : std::filesystem::current_path() / "x";
    logFolder_ = (program.parent_path() / "HTTPDebug").string();
  }
}

Tvq7HTTPLogv1::~Tvq7HTTPLogv1() = default;

std::string Tvq7HTTPLogv1::RequestDocument(const THTTPRequest& request) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  auto root = doc.append_child("Query");
  root.append_child("URI").text() = request.URI.c_str();
  std::string body;
  for (const auto& [name, value] : request.Params) body += name + "=" + value + "\r\n";
  root.append_child("Body").text() = body.c_str();
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

std::string Tvq7HTTPLogv1::AnswerDocument(const THTTPResponse& response) {
  std::string text(response.HasContentStream ? response.ContentBytes() : std::string_view(response.ContentText));
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) text = "Empty response";
  return text + "\r<!-- DateTime: " + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzzz", Now()) + " -->";
}

void Tvq7HTTPLogv1::LogExchange(const THTTPRequest& request, const THTTPResponse& response) {
  std::call_once(once_, [this] {
    TXmlLogParams params;
    if (enabled_) {
      params.LogDir = logFolder_;
      params.MaxLogFiles = maxLogFiles_;
      params.LogFilePref = namePart_ + "_HTTP_Log_" + std::to_string(number_) + "_";
      params.FilesNumRule = TXmlLogFileNumRule::nrGuid;
    }
    logger_ = std::make_unique<TXmlLogger>(std::move(params));
  });
  TXmlLogRequest log;
  logger_->LogInput(RequestDocument(request), log);
  logger_->LogOutput(AnswerDocument(response), log);
}

Tvq7HTTPLogv1& GetHTTPLogv1() {
  static Tvq7HTTPLogv1* log = new Tvq7HTTPLogv1;
  return *log;
}

}  // namespace vq
