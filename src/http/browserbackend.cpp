#include "http/browserbackend.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "http/httproot.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kZeroGUID = "{00000000-0000-0000-0000-000000000000}";
constexpr const char* kPredefinedRole = "{3802520C-7B8B-4784-99F9-F1AD8F4EF4CE}";
constexpr int32_t kStationCodeParameter = 108;
constexpr int32_t kPortalRoleRestaurant = 2;

const TEmbeddedResource* FindResource(const std::string& name) {
  std::size_t count = 0;
  const TEmbeddedResource* table = EmbeddedResources(count);
  for (std::size_t i = 0; i < count; ++i)
    if (name == table[i].Name) return &table[i];
  return nullptr;
}

std::string Hex(const unsigned char* bytes, unsigned length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// What the TLS verification saw during one check.
struct TCertCheck {
  std::string Pattern;
  bool Seen = false;
};

int g_checkIndex = -1;

// The subject's CN: the text after "/CN=" up to the next "/".
std::string SubjectCN(X509* cert) {
  char line[512];
  X509_NAME_oneline(X509_get_subject_name(cert), line, sizeof line);
  const std::string subject = line;
  const size_t at = subject.find("/CN=");
  if (at == std::string::npos) return "";
  const size_t end = subject.find('/', at + 4);
  return subject.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
}

int VerifyPortal(int preverified, X509_STORE_CTX* store) {
  if (!preverified) return 0;
  // The chain's other certificates pass on the library's verdict; the peer's own carries the name.
  if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* check = static_cast<TCertCheck*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), g_checkIndex));
  if (check == nullptr) return 0;
  check->Seen = true;
  return SubjectCN(X509_STORE_CTX_get_current_cert(store)) == check->Pattern ? 1 : 0;
}

CURLcode SetUpTLS(CURL*, void* sslContext, void* data) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set_ex_data(ctx, g_checkIndex, data);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &VerifyPortal);
  return CURLE_OK;
}

}  // namespace

TBrowserSettings& BrowserSettings() {
  static TBrowserSettings settings;
  return settings;
}

bool MakeIdentificationValues(int32_t employeeIdent, TIdentificationValues& values) {
  auto* employee = RefItemOf<TEmployee>(kEmployeesRefNo, employeeIdent);
  if (employee == nullptr) return false;
  values = {};
  values.VQCC = std::to_string(GetParameterShortValue(kStationCodeParameter, 0));
  auto* restaurant = RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, employee->FDefaultRestaurant.Value());
  values.VQRC = restaurant != nullptr ? std::to_string(restaurant->GetItemCode()) : "0";
  values.VQUS = employee->GetGUIDString().empty() ? kZeroGUID : employee->GetGUIDString();
  values.VQRL = kZeroGUID;
  for (int32_t i = 0; i < employee->GetRoleCount(); ++i) {
    TRole* role = employee->GetRoleItem(i);
    TCustomNamedClassifierItem* parent = role != nullptr ? role->GetMainParent() : nullptr;
    if (parent == nullptr || parent->GetIdent() != kPortalRoleRestaurant) continue;
    if (!role->GetGUIDString().empty()) values.VQRL = role->GetGUIDString();
    break;
  }
  values.OvalisID = SameText(values.VQRL, kPredefinedRole) ? std::to_string(employeeIdent % 400000) : "0";
  values.RCRC = IdentificationCheckValue(values);
  return true;
}

std::string IdentificationCheckValue(const TIdentificationValues& v) {
  for (const std::string* part : {&v.VQCC, &v.VQRC, &v.VQUS, &v.VQRL, &v.OvalisID})
    if (part->empty()) AssertFailed("Identification values must not be empty", __FILE__, __LINE__);
  const std::string text = v.VQCC + "|" + v.VQRC + "|" + v.VQUS + "|" + v.VQRL + "|" + v.OvalisID;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  return Hex(digest, length);
}

THeaderMap RequestHeaders(const std::string& address, const std::string& languageTag,
                          const TIdentificationValues* values) {
  THeaderMap headers{{"Accept-Language", languageTag}};
  const std::string& redirector = BrowserSettings().RedirectorAddress;
  if (values == nullptr || redirector.empty() || address != redirector) return headers;
  headers.insert(headers.end(), {{"OVALIS-OVALISPR", values->OvalisPR},
                                 {"OVALIS-VQCC", values->VQCC},
                                 {"OVALIS-VQRC", values->VQRC},
                                 {"OVALIS-VQUS", values->VQUS},
                                 {"OVALIS-VQRL", values->VQRL},
                                 {"OVALIS-OVALISID", values->OvalisID},
                                 {"OVALIS-RCRC", values->RCRC}});
  return headers;
}

std::string DefaultPageName(const std::string& languageTag) {
  std::string language = languageTag.substr(0, 2);
  for (char& c : language) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string name = "BROWSER_DEFAULT_PAGE_" + language;
  return FindResource(name) != nullptr ? name : "BROWSER_DEFAULT_PAGE_EN";
}

std::string DefaultPageHTML(const std::string& languageTag) {
  const TEmbeddedResource* page = FindResource(DefaultPageName(languageTag));
  return page != nullptr ? std::string(reinterpret_cast<const char*>(page->Data), page->Size) : std::string();
}

bool CheckPortalReachable(const std::string& address, const std::string& certHostPattern, const std::string& caFile) {
  static const bool initialised = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_checkIndex = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return true;
  }();
  (void)initialised;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return false;
  TCertCheck check{certHostPattern, false};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The portal is known by its certificate's CN, checked above, not by the host name.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &SetUpTLS);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &check);
  if (curl_easy_perform(c) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (check.Seen) return true;
  return status == 301 || status == 302;
}

void TBrowserBackend::Navigate(const std::string& address, const std::string& languageTag) {
  languageTag_ = languageTag;
  engine_.Navigate(address);
}

void TBrowserBackend::LoadEnd(const std::string& address, int status) {
  const std::string& base = BrowserSettings().LocalBaseAddress;
  if (ErrorPageText.empty()) {
    if (status == 0) return;
    if (CheckReachability && !Reachable(address, BrowserSettings().CertHostPattern, BrowserSettings().CAFile)) {
      engine_.LoadHTML(DefaultPageHTML(languageTag_), base);
      return;
    }
  }
  if (status < 100 || status >= 300) engine_.LoadHTML(ErrorPageText, base);
}

void TBrowserBackend::LoadError(const std::string&) {
  engine_.LoadHTML(ErrorPageText.empty() ? DefaultPageHTML(languageTag_) : ErrorPageText,
                   BrowserSettings().LocalBaseAddress);
}

}  // namespace vq
