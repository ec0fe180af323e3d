// HTTP for scripts: the plain functions HttpGet, HttpPost and
// HttpLastErrorMessage, and the client object HTTP (class TVQHTTP) that
// describes each request as an XML text. Requests run in-process on libcurl,
// only while the setting "Scripts/AllowHTTP" is 1, over http and https only,
// with TLS peers verified and bodies capped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/namespaces.h"

namespace vq {
class TCustomIniFile;
}

namespace vq::script {

// Settings: "1" lets scripts make requests (default off); the largest body
// kept, in bytes (default 16 MiB).
inline constexpr char kAllowHTTPSetting[] = "Scripts/AllowHTTP";
inline constexpr char kHTTPMaxBodySetting[] = "Scripts/HTTPMaxBody";
// A file of certificate authorities trusted instead of the system's (a
// private network's own authority); empty: the system's.
inline constexpr char kHTTPCAFileSetting[] = "Scripts/HTTPCAFile";
bool ScriptHttpAllowed();
std::size_t ScriptHttpBodyLimit();
// The manager's ini sets them: section REFEDIT, keys "ScriptsAllowHTTP"
// (a Boolean, default off), "ScriptsHTTPCAFile" and "ScriptsHTTPMaxBody"; a
// key the file lacks leaves its setting at the default.
inline constexpr char kScriptHttpIniSection[] = "REFEDIT";
inline constexpr char kAllowHTTPIniKey[] = "ScriptsAllowHTTP";
inline constexpr char kHTTPCAFileIniKey[] = "ScriptsHTTPCAFile";
inline constexpr char kHTTPMaxBodyIniKey[] = "ScriptsHTTPMaxBody";
void LoadScriptHttpSettings(const TCustomIniFile& ini);

// The bound of a request made inside a script run: the milliseconds left
// (-1: none) and the run's poll, asked while the request waits; a false
// answer ends the request at once.
struct THttpWait {
  int64_t LimitMs = -1;
  std::function<bool()> KeepGoing;
};
// The bound of the run under way on engine.
THttpWait ScriptRunWait(TScriptEngine& engine);

// The request XML's client session: its cookies live as long as it does.
class THttpSession {
 public:
  THttpSession();
  ~THttpSession();
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;
  // Makes the request the XML text describes: the HTTP status, or 0 when no
  // response arrived (error then says why); body gets the response bytes.
  // A time-out of 0 or below is the default (30 s); neither it nor the
  // connect time-out outlasts wait.
  int32_t HttpXml(const std::string& requestXml, std::string& body, std::string& error, const THttpWait& wait = {});

 private:
  void* curl_;
};

class TVQHTTP : public TPersistent {
  VQ_OBJECT(TVQHTTP, TPersistent)

 public:
  bool AllowCookies = true;
  bool HandleRedirects = false;
  int32_t ConnectTimeout = -1;
  int32_t ReadTimeout = -1;
  int32_t MaxAuthRetries = 3;
  int32_t RedirectMaximum = 15;
  std::string ProxyURL;
  std::string UserName;
  std::string Password;
  std::string ContentType;
  std::string Charset = "utf-8";

  // Nothing when either text is empty; lines of one name all stay. A CR or
  // LF in either raises EConvertError.
  void AddHeader(const std::string& name, const std::string& value);
  void ClearHeaders() { headers_.clear(); }
  // The status, 0 without a response, -2 while HTTP is off (resultText then
  // holds why); resultText gets the body in the system's 8-bit code page.
  int32_t Get(const std::string& url, std::string& resultText, const THttpWait& wait = {});
  int32_t Head(const std::string& url, std::string& resultText, const THttpWait& wait = {});
  int32_t Post(const std::string& url, const std::string& postText, std::string& resultText,
               const THttpWait& wait = {});
  std::string GetLastError() const;

  // The request XML for method with the current settings.
  std::string RequestXml(const std::string& method) const;

 private:
  int32_t Request(const std::string& method, const std::string& url, std::string& resultText, const THttpWait& wait);
  std::vector<std::string> headers_;
  std::string url_;
  std::string postText_;
  std::string lastError_;
  std::unique_ptr<THttpSession> session_;
  bool requesting_ = false;  // session_ is in a request
};

class THTTPNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(THTTPNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;
  // The shared client, made on first need.
  TVQHTTP& Client();

 private:
  std::unique_ptr<TVQHTTP> client_;
};

THTTPNameSpace& HTTPNameSpace();

// HttpGet, HttpPost and HttpLastErrorMessage as script natives.
void RegisterScriptHttpFunctions(TScriptEngine& engine);

// The plain functions. HttpGet and HttpPost answer -1 and leave resultText
// as it was while HTTP is off.

int32_t ScriptHttpGet(const std::string& url, std::string& resultText, const THttpWait& wait = {});
int32_t ScriptHttpPost(const std::string& url, const std::string& postText, std::string& resultText,
                       const THttpWait& wait = {});
std::string ScriptHttpLastErrorMessage();

}  // namespace vq::script
