#include "http/apiv1.h"

#include <strings.h>
#include <unistd.h>

#include <pugixml.hpp>
#include <sstream>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/text/utf8.h"
#include "http/apiv1station.h"
#include "http/errorpages_p.h"
#include "http/httplogv1.h"
#include "rtl/datetime.h"

namespace vq {

namespace {

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// DEFAULT_CHARSET: the system's 8-bit code page.
constexpr int kDefaultCharset = 1;

std::string IsoDateTime(TDateTime value) {
  return FormatDateTime("yyyy-mm-dd", value) + "T" + FormatDateTime("hh:nn:ss", value);
}

const TDateTime kStatusStartTime = Now();

std::string Save(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

}  // namespace

TAPIv1Handlers& APIv1Handlers() {
  static TAPIv1Handlers handlers;
  return handlers;
}

TAPIv1::TAPIv1(TAPIv1Handlers* handlers) : handlers_(handlers ? handlers : &APIv1Handlers()) {}

bool TAPIv1::HandleAPIRequest(const THTTPRequest&, THTTPResponse&) { return false; }

bool TAPIv1::IsPath(const THTTPRequest& request, const char* path) {
  return strcasecmp(request.Document.c_str(), path) == 0;
}

std::string APIv1ErrorXML(const EAPIv1& error) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  auto root = doc.append_child("messagesData");
  root.append_child("type").text() = error.ClassName();
  // A message that is not UTF-8 is text in the system's 8-bit code page.
  const std::string message =
      ValidUtf8(error.Message()) ? error.Message() : AnsiCharsetToUtf8(error.Message(), kDefaultCharset);
  root.append_child("mesg").text() = message.c_str();
  root.append_child("code").text() = std::to_string(error.ErrorCode).c_str();
  root.append_child("link").text() = kErrorPagesLink;
  return Save(doc);
}

bool TAPIv1::HandleRequest(const THTTPRequest& request, THTTPResponse& response) {
  try {
    for (const auto& handler : *handlers_) {
      if (!handler->HandleAPIRequest(request, response)) continue;
      const std::string& path = request.Document;
      const std::string last = path.substr(path.rfind('/') + 1);
      const auto dot = last.rfind('.');
      if (dot != std::string::npos && strcasecmp(last.c_str() + dot, ".xml") == 0)
        GetHTTPLogv1().LogExchange(request, response);
      return true;
    }
    return false;
  } catch (const EAPIv1& e) {
    response.ResponseNo = e.HttpStatus;
    response.ContentType = "text/xml";
    response.CharSet = "utf-8";
    response.ContentText.clear();
    response.SetContentStream(APIv1ErrorXML(e));
    response.AuthRealm = e.HttpStatus == 401 ? "apiv1" : "";
    return true;
  }
}

void RegisterAPIv1Handler(std::shared_ptr<TAPIv1> handler, TAPIv1Handlers& handlers, THTTPContentManagers& managers) {
  handlers.push_back(handler);
  managers.push_back(std::move(handler));
}

void RegisterAPIv1Endpoints() {
  RegisterAPIv1Handler(std::make_shared<TAPIv1guiLanguages>());
  RegisterAPIv1Handler(std::make_shared<TAPIv1serverStatus>());
  RegisterStationAPIv1Endpoints();
}

bool TAPIv1guiLanguages::HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (!IsPath(request, "/vq7api/v1/guiLanguages.xml")) return false;
  TDictList& list = DictList();
  pugi::xml_document doc;
  doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
  auto root = doc.append_child("LanguagesList");
  const int active = list.GetActiveDictIndex();
  for (int i = 0; i < list.GetDictCount(); ++i) {
    auto language = root.append_child("Language");
    if (i == active) language.append_attribute("isActiveDict") = "true";
    language.append_attribute("FileName") = list.GetDictFileName(i).c_str();
    language.append_attribute("LangName") = list.GetDictLangName(i).c_str();
    language.append_attribute("LayoutID") = list.GetDictKbdName(i).substr(0, 8).c_str();
    language.append_attribute("Charset") = list.GetDictCharset(i);
  }
  response.ContentType = "application/xml";
  response.SetContentStream(Save(doc));
  return true;
}

bool TAPIv1serverStatus::HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (!IsPath(request, "/vq7api/v1/serverstatus.xml")) return false;
  pugi::xml_document doc;
  doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
  auto root = doc.append_child("VQServerStatus");
  root.append_child("TessaryID").text() = ThisServer().c_str();
  root.append_child("NDateTime").text() = IsoDateTime(Now()).c_str();
  root.append_child("StartTime").text() = IsoDateTime(kStatusStartTime).c_str();
  root.append_child("ProcessID").text() = std::to_string(getpid()).c_str();
  response.ContentType = "text/xml";
  response.ContentText = Save(doc);
  return true;
}

}  // namespace vq
