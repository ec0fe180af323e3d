#include "script/httpns.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

#include "core/text/charsets.h"
#include "core/text/utf8.h"
#include "kernel/programcontext.h"
#include "rtl/inifiles.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"

namespace vq::script {

VQ_BEGIN_CLASS(TVQHTTP)
VQ_PROP(AllowCookies, &Self::AllowCookies, &Self::AllowCookies);
VQ_PROP(HandleRedirects, &Self::HandleRedirects, &Self::HandleRedirects);
VQ_PROP(ConnectTimeout, &Self::ConnectTimeout, &Self::ConnectTimeout);
VQ_PROP(ReadTimeout, &Self::ReadTimeout, &Self::ReadTimeout);
VQ_PROP(MaxAuthRetries, &Self::MaxAuthRetries, &Self::MaxAuthRetries);
VQ_PROP(RedirectMaximum, &Self::RedirectMaximum, &Self::RedirectMaximum);
VQ_PROP(ProxyURL, &Self::ProxyURL, &Self::ProxyURL);
VQ_PROP(UserName, &Self::UserName, &Self::UserName);
VQ_PROP(Password, &Self::Password, &Self::Password);
VQ_PROP(ContentType, &Self::ContentType, &Self::ContentType);
VQ_PROP(Charset, &Self::Charset, &Self::Charset);
VQ_END_CLASS

VQ_BEGIN_CLASS(THTTPNameSpace)
VQ_END_CLASS

namespace {

constexpr char kLibraryName[] = "http.dll";
constexpr char kHttpOff[] = "HTTP requests of scripts are switched off (setting Scripts/AllowHTTP)";
constexpr long kDefaultTimeoutMs = 30000;
constexpr std::size_t kDefaultBodyLimit = std::size_t(16) << 20;

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TBodySink {
  std::string* Body;
  std::size_t Limit;
  bool Overflow = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* sink = static_cast<TBodySink*>(context);
  const std::size_t n = size * count;
  if (sink->Body->size() + n > sink->Limit) {
    sink->Overflow = true;
    return 0;  // curl stops the transfer
  }
  sink->Body->append(data, n);
  return n;
}

// 0 would be curl's "no time-out": a request always ends.
long TimeoutMs(int32_t value) { return value <= 0 ? kDefaultTimeoutMs : long(value); }

int WaitProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const THttpWait*>(context)->KeepGoing() ? 0 : 1;
}

// Texts reach the request as UTF-8: 8-bit texts are in the main data language.
std::string AsUtf8(const std::string& text) { return IsValidUtf8(text) ? text : DataLangStrToUtf8(text, 0); }

// The body as scripts get it: UTF-8 made 8-bit; other bytes unchanged.
std::string BodyToSystem(const std::string& body) {
  if (!IsValidUtf8(body)) return body;
  try {
    return Utf8ToAnsiCharset(body, 0);
  } catch (const Exception&) {
    return body;
  }
}

std::mutex& PlainErrorMutex() {
  static std::mutex m;
  return m;
}
std::string& PlainLastError() {
  static std::string text;
  return text;
}

int32_t PlainRequest(const std::string& method, const std::string& url, const std::string& postText,
                     std::string& resultText, const THttpWait& wait) {
  if (!ScriptHttpAllowed()) return -1;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("HTTP");
  root.append_attribute("method") = method.c_str();
  root.append_attribute("url") = AsUtf8(url).c_str();
  if (method == "POST") root.append_child("posttext").text() = AsUtf8(postText).c_str();
  std::ostringstream xml;
  doc.save(xml, "", pugi::format_raw);
  THttpSession session;
  std::string body, error;
  const int32_t status = session.HttpXml(xml.str(), body, error, wait);
  {
    std::lock_guard<std::mutex> g(PlainErrorMutex());
    PlainLastError() = error;
  }
  resultText = std::move(body);
  return status;
}

}  // namespace

bool ScriptHttpAllowed() { return Trim(ProgramSettings().Value(kAllowHTTPSetting)) == "1"; }

std::size_t ScriptHttpBodyLimit() {
  int64_t v = 0;
  if (TryStrToInt64(Trim(ProgramSettings().Value(kHTTPMaxBodySetting)), v) && v > 0) return std::size_t(v);
  return kDefaultBodyLimit;
}

void LoadScriptHttpSettings(const TCustomIniFile& ini) {
  TProgramSettings& settings = ProgramSettings();
  settings.SetValue(kAllowHTTPSetting, ini.ReadBool(kScriptHttpIniSection, kAllowHTTPIniKey, false) ? "1" : "0");
  settings.SetValue(kHTTPCAFileSetting, Trim(ini.ReadString(kScriptHttpIniSection, kHTTPCAFileIniKey, "")));
  settings.SetValue(kHTTPMaxBodySetting, Trim(ini.ReadString(kScriptHttpIniSection, kHTTPMaxBodyIniKey, "")));
}

THttpSession::THttpSession() {
  InitCurl();
  curl_ = curl_easy_init();
}

THttpSession::~THttpSession() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

THttpWait ScriptRunWait(TScriptEngine& engine) {
  return {engine.RemainingMs(), [&engine] { return engine.KeepWaiting(); }};
}

int32_t THttpSession::HttpXml(const std::string& requestXml, std::string& body, std::string& error,
                              const THttpWait& wait) {
  body.clear();
  error.clear();
  if (wait.KeepGoing && !wait.KeepGoing()) {
    error = "The script's time is up";
    return 0;
  }
  CURL* c = static_cast<CURL*>(curl_);
  if (!c) {
    error = "The HTTP client could not be created";
    return 0;
  }
  pugi::xml_document doc;
  if (!doc.load_string(requestXml.c_str())) {
    error = "The HTTP request is not well-formed XML";
    return 0;
  }
  const pugi::xml_node root = doc.child("HTTP");
  const std::string method = root.attribute("method").as_string("GET");
  if (method != "GET" && method != "HEAD" && method != "POST") {
    error = "Unsupported HTTP method " + method;
    return 0;
  }
  // The reset keeps the session's cookies.
  curl_easy_reset(c);
  char curlError[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_URL, root.attribute("url").as_string());
  // Only the web: no files, no other protocols, not even through a redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string caFile = Trim(ProgramSettings().Value(kHTTPCAFileSetting));
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  // An empty proxy is none: the environment's proxies do not apply.
  curl_easy_setopt(c, CURLOPT_PROXY, root.attribute("proxyurl").as_string());
  if (root.attribute("allowcookies").as_string("1") == std::string("1"))
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  else
    curl_easy_setopt(c, CURLOPT_COOKIELIST, "ALL");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, root.attribute("handleredirects").as_string() == std::string("1"));
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(root.attribute("redirectmaximum").as_int(15)));
  // curl bounds the whole transfer; the read time-out is that bound. Neither
  // outlasts the script's run.
  long connectMs = TimeoutMs(root.attribute("connecttimeout").as_int(-1));
  long totalMs = TimeoutMs(root.attribute("readtimeout").as_int(-1));
  if (wait.LimitMs >= 0) {
    const long left = long(std::clamp<int64_t>(wait.LimitMs, 1, INT32_MAX));
    connectMs = std::min(connectMs, left);
    totalMs = std::min(totalMs, left);
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
  // The run's poll is asked while the request waits (at least once a second).
  if (wait.KeepGoing) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &WaitProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &wait);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  const std::string user = root.attribute("username").as_string();
  const std::string password = root.attribute("password").as_string();
  if (!user.empty() || !password.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  curl_slist* headers = nullptr;
  const std::string contentType = root.attribute("contenttype").as_string();
  const std::string charset = root.attribute("charset").as_string();
  // A content type describes a body, which only a POST has.
  if (!contentType.empty() && method == "POST") {
    const std::string line =
        "Content-Type: " + contentType + (charset.empty() ? std::string() : "; charset=" + charset);
    headers = curl_slist_append(headers, line.c_str());
  }
  for (pugi::xml_node h : root.children("header")) {
    const std::string line = std::string(h.attribute("name").as_string()) + ": " + h.text().as_string();
    headers = curl_slist_append(headers, line.c_str());
  }
  // A line break in a header line would start a header or a request of the
  // sender's choosing: such a request is not sent.
  for (const curl_slist* h = headers; h != nullptr; h = h->next)
    if (std::strpbrk(h->data, "\r\n") != nullptr) {
      curl_slist_free_all(headers);
      curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
      error = "An HTTP header holds a line break";
      return 0;
    }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    const std::string postText = root.child("posttext").text().as_string();
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postText.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, postText.c_str());
  }
  TBodySink sink{&body, ScriptHttpBodyLimit()};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(headers);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  // A request the run's bound cut short ends the run too.
  if (wait.KeepGoing && !wait.KeepGoing()) {
    body.clear();
    error = "The script's time is up";
    return 0;
  }
  if (sink.Overflow) {
    body.clear();
    error = "The response body is larger than " + std::to_string(sink.Limit) + " bytes";
    return 0;
  }
  if (rc != CURLE_OK) {
    body.clear();
    error = curlError[0] ? curlError : curl_easy_strerror(rc);
    return 0;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return int32_t(status);
}

void TVQHTTP::AddHeader(const std::string& name, const std::string& value) {
  if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
    throw EConvertError("The HTTP header " + name.substr(0, name.find_first_of("\r\n")) + " holds a line break");
  if (name.empty() || value.empty()) return;
  headers_.push_back(name + ": " + value);
}

int32_t TVQHTTP::Get(const std::string& url, std::string& resultText, const THttpWait& wait) {
  return Request("GET", url, resultText, wait);
}
int32_t TVQHTTP::Head(const std::string& url, std::string& resultText, const THttpWait& wait) {
  return Request("HEAD", url, resultText, wait);
}
int32_t TVQHTTP::Post(const std::string& url, const std::string& postText, std::string& resultText,
                      const THttpWait& wait) {
  postText_ = postText;
  return Request("POST", url, resultText, wait);
}

std::string TVQHTTP::GetLastError() const {
  if (!ScriptHttpAllowed()) return std::string("Library ") + kLibraryName + " not initialized: " + kHttpOff;
  return lastError_;
}

std::string TVQHTTP::RequestXml(const std::string& method) const {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = doc.append_child("HTTP");
  auto add = [&root](const char* name, const std::string& value) {
    root.append_attribute(name) = AsUtf8(value).c_str();
  };
  add("method", method);
  add("url", url_);
  add("proxyurl", ProxyURL);
  add("allowcookies", AllowCookies ? "1" : "0");
  add("handleredirects", HandleRedirects ? "1" : "0");
  add("connecttimeout", std::to_string(ConnectTimeout));
  add("readtimeout", std::to_string(ReadTimeout));
  add("maxauthretries", std::to_string(MaxAuthRetries));
  add("redirectmaximum", std::to_string(RedirectMaximum));
  if (!UserName.empty()) add("username", UserName);
  if (!Password.empty()) add("password", Password);
  if (!ContentType.empty()) add("contenttype", ContentType);
  if (!Charset.empty()) add("charset", Charset);
  for (const std::string& line : headers_) {
    const std::string name = line.substr(0, line.find(": "));
    // A repeated name carries the value of its first line.
    std::string value;
    for (const std::string& other : headers_)
      if (other.compare(0, name.size() + 2, name + ": ") == 0) {
        value = other.substr(name.size() + 2);
        break;
      }
    pugi::xml_node h = root.append_child("header");
    h.append_attribute("name") = AsUtf8(name).c_str();
    h.text() = AsUtf8(value).c_str();
  }
  // A body belongs to a POST only: an earlier Post's text is not sent again.
  if (method == "POST" && !postText_.empty()) root.append_child("posttext").text() = AsUtf8(postText_).c_str();
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

int32_t TVQHTTP::Request(const std::string& method, const std::string& url, std::string& resultText,
                         const THttpWait& wait) {
  url_ = url;
  if (!ScriptHttpAllowed()) {
    resultText = std::string("Library ") + kLibraryName + " not initialized: " + kHttpOff;
    return -2;
  }
  if (!session_) session_ = std::make_unique<THttpSession>();
  std::string body, error;
  int32_t status = 0;
  if (requesting_) {
    // Another task's script may run while a request waits (the run's poll
    // lets it in): its request gets a session of its own.
    THttpSession own;
    status = own.HttpXml(RequestXml(method), body, error, wait);
  } else {
    requesting_ = true;
    ScopeExit done([this] { requesting_ = false; });
    status = session_->HttpXml(RequestXml(method), body, error, wait);
  }
  lastError_ = std::move(error);
  resultText = BodyToSystem(body);
  return status;
}

int32_t ScriptHttpGet(const std::string& url, std::string& resultText, const THttpWait& wait) {
  return PlainRequest("GET", url, {}, resultText, wait);
}

int32_t ScriptHttpPost(const std::string& url, const std::string& postText, std::string& resultText,
                       const THttpWait& wait) {
  return PlainRequest("POST", url, postText, resultText, wait);
}

std::string ScriptHttpLastErrorMessage() {
  if (!ScriptHttpAllowed()) return "Library http.dll not loaded.";
  std::lock_guard<std::mutex> g(PlainErrorMutex());
  return PlainLastError();
}

void THTTPNameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  // Declares the class under its ancestors with every published property.
  RegisterCompileTimeClass(e, TVQHTTP::StaticClass(), pmReadWrite);
  auto self = [](TNativeCall& c) {
    auto* object = dynamic_cast<TVQHTTP*>(c.Object(0));
    if (!object) throw EInvalidCast("Invalid class typecast");
    return object;
  };
  e.AddMethod("TVQHTTP", "procedure AddHeader(const AHeader, AValue: string);",
              [self](TNativeCall& c) { self(c)->AddHeader(c.Str(1), c.Str(2)); });
  e.AddMethod("TVQHTTP", "procedure ClearHeaders;", [self](TNativeCall& c) { self(c)->ClearHeaders(); });
  e.AddMethod("TVQHTTP", "function Get(const AURL: string; var ResultText: string): Integer;", [self](TNativeCall& c) {
    std::string text = c.Str(2);
    c.Result().I = self(c)->Get(c.Str(1), text, ScriptRunWait(c.Engine()));
    c.Param(2) = TValue::Str(text);
  });
  e.AddMethod("TVQHTTP", "function Head(const AURL: string; var ResultText: string): Integer;", [self](TNativeCall& c) {
    std::string text = c.Str(2);
    c.Result().I = self(c)->Head(c.Str(1), text, ScriptRunWait(c.Engine()));
    c.Param(2) = TValue::Str(text);
  });
  e.AddMethod("TVQHTTP", "function Post(const AURL, APostText: string; var ResultText: string): Integer;",
              [self](TNativeCall& c) {
                std::string text = c.Str(3);
                c.Result().I = self(c)->Post(c.Str(1), c.Str(2), text, ScriptRunWait(c.Engine()));
                c.Param(3) = TValue::Str(text);
              });
  e.AddMethod("TVQHTTP", "function GetLastError: string;",
              [self](TNativeCall& c) { c.Result() = TValue::Str(self(c)->GetLastError()); });
}

void THTTPNameSpace::RegisterRuntimeClasses(TScriptEngine& e) { RegisterRuntimeClass(e, TVQHTTP::StaticClass()); }

void THTTPNameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) {
  e.AddGlobal("HTTP", "TVQHTTP");
  RegisterScriptHttpFunctions(e);
}

void RegisterScriptHttpFunctions(TScriptEngine& e) {
  e.RegisterFunction("function HttpGet(const url: string; var ResultText: string): integer;", [](TNativeCall& c) {
    std::string text = c.Str(1);
    c.Result().I = ScriptHttpGet(c.Str(0), text, ScriptRunWait(c.Engine()));
    c.Param(1) = TValue::Str(text);
  });
  e.RegisterFunction("function HttpPost(const url, PostText: string; var ResultText: string): integer;",
                     [](TNativeCall& c) {
                       std::string text = c.Str(2);
                       c.Result().I = ScriptHttpPost(c.Str(0), c.Str(1), text, ScriptRunWait(c.Engine()));
                       c.Param(2) = TValue::Str(text);
                     });
  e.RegisterFunction("function HttpLastErrorMessage(): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(ScriptHttpLastErrorMessage()); });
}

void THTTPNameSpace::BindRuntimeObjects(TScriptEngine& e) { SetGlobalObject(e, "HTTP", &Client()); }

TVQHTTP& THTTPNameSpace::Client() {
  if (!client_) client_ = std::make_unique<TVQHTTP>();
  return *client_;
}

THTTPNameSpace& HTTPNameSpace() {
  static THTTPNameSpace* const ns = new THTTPNameSpace;
  return *ns;
}

}  // namespace vq::script
