// The start page of the main frame: the portal's start page loaded through
// its redirector address with headers that identify the station, checked to
// be reachable and genuine before a loaded page is trusted, and a built-in
// default page in the interface language when it is not. The browser engine
// itself sits behind IBrowserEngine; without the portal's addresses (empty
// settings, the default) nothing leaves the machine. GUI thread, except
// RequestHeaders, which an engine may call on a thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vq {

// The portal's endpoints; empty by default, so nothing is fetched.
struct TBrowserSettings {
  std::string RedirectorAddress;  // the start page's address
  std::string LocalBaseAddress;   // base address of pages loaded as text
  std::string CertHostPattern;    // the subject CN the portal's certificate must carry
  std::string CAFile;             // certificates the portal's must chain to; empty: the system's
};
TBrowserSettings& BrowserSettings();

using THeaderMap = std::vector<std::pair<std::string, std::string>>;

// The station's identification for the portal, in header order.
struct TIdentificationValues {
  std::string OvalisPR = "4";
  std::string VQCC;      // system parameter 108
  std::string VQRC;      // the employee's default restaurant's code, "0" without one
  std::string VQUS;      // the employee's GUID, the zero GUID when empty
  std::string VQRL;      // the first role of restaurant 2, the zero GUID when none
  std::string OvalisID;  // ident modulo 400000 for the predefined role, else "0"
  std::string RCRC;      // check value over the five values before it
};

// The values for the employee (collection 63) with that ident; false when
// there is no such employee. Reads loaded collections: the owning task.
bool MakeIdentificationValues(int32_t employeeIdent, TIdentificationValues& values);
// 32 hexadecimal digits the portal recomputes from VQCC, VQRC, VQUS, VQRL
// and OvalisID; an empty one fails the assertion.
std::string IdentificationCheckValue(const TIdentificationValues& values);
// The headers of a request: Accept-Language, and for the redirector address
// with an employee's values also the seven identification headers.
THeaderMap RequestHeaders(const std::string& address, const std::string& languageTag,
                          const TIdentificationValues* values);

// The default page for a language tag: BROWSER_DEFAULT_PAGE_ and the tag's
// first two letters, upper-cased, when the program has it, else the English one.
std::string DefaultPageName(const std::string& languageTag);
std::string DefaultPageHTML(const std::string& languageTag);

// A HEAD request without following redirects, the peer verified and its
// certificate's subject CN compared with pattern: true when a certificate
// was seen and accepted, else true only for a 301 or 302; any failure false.
bool CheckPortalReachable(const std::string& address, const std::string& certHostPattern,
                          const std::string& caFile = "");

// The engine that loads and shows pages.
class IBrowserEngine {
 public:
  virtual ~IBrowserEngine() = default;
  virtual void Navigate(const std::string& address) = 0;
  // Shows html as the page at baseAddress.
  virtual void LoadHTML(const std::string& html, const std::string& baseAddress) = 0;
};

// The back end's decisions on the engine's events.
class TBrowserBackend {
 public:
  explicit TBrowserBackend(IBrowserEngine& engine) : engine_(engine) {}
  // Remembers the tag (it chooses the default page and Accept-Language) and loads address.
  void Navigate(const std::string& address, const std::string& languageTag);
  const std::string& LanguageTag() const { return languageTag_; }
  // A page finished loading with its answer's status (0: no answer).
  void LoadEnd(const std::string& address, int status);
  // A page could not be loaded.
  void LoadError(const std::string& address);

  bool CheckReachability = true;
  std::string ErrorPageText;
  // The check; a test may put its own in place of the network one.
  bool (*Reachable)(const std::string& address, const std::string& pattern,
                    const std::string& caFile) = &CheckPortalReachable;

 private:
  IBrowserEngine& engine_;
  std::string languageTag_;
};

}  // namespace vq
