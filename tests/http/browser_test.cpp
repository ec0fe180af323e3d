// The start page's back end without a browser: the request headers, the
// station's identification read from loaded employees, roles and
// restaurants, the default page's choice, the back end's decisions on load
// events, and the reachability check against loopback servers (TLS with the
// right and a wrong CN, plain HTTP redirects and others, a closed port).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "domain/halls/restaurants.h"
#include "domain/staff/employees.h"
#include "http/browserbackend.h"
#include "http/httpserver.h"
#include "kernel/kernel_test_support.h"
#include "support/loadeditems.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kZeroGUID = "{00000000-0000-0000-0000-000000000000}";
constexpr const char* kPredefinedRole = "{3802520C-7B8B-4784-99F9-F1AD8F4EF4CE}";

TIdentificationValues SomeValues() {
  TIdentificationValues v;
  v.VQCC = "5";
  v.VQRC = "12";
  v.VQUS = "{E0000000-0000-0000-0000-000000000001}";
  v.VQRL = kZeroGUID;
  v.OvalisID = "0";
  v.RCRC = IdentificationCheckValue(v);
  return v;
}

std::string Names(const THeaderMap& headers) {
  std::string out;
  for (const auto& [name, value] : headers) out += name + "=" + value + ";";
  return out;
}

TEST(BrowserHeaders, OnlyTheRedirectorGetsTheIdentification) {
  BrowserSettings().RedirectorAddress = "https://portal.example/start";
  const TIdentificationValues v = SomeValues();
  const std::string full =
      "Accept-Language=de-DE;OVALIS-OVALISPR=4;OVALIS-VQCC=5;OVALIS-VQRC=12;"
      "OVALIS-VQUS={E0000000-0000-0000-0000-000000000001};OVALIS-VQRL=" +
      std::string(kZeroGUID) + ";OVALIS-OVALISID=0;OVALIS-RCRC=" + v.RCRC + ";";
  struct Case {
    const char* address;
    const TIdentificationValues* values;
    std::string headers;
  };
  const Case cases[] = {
      {"https://portal.example/start", &v, full},
      {"https://portal.example/start/", &v, "Accept-Language=de-DE;"},
      {"https://portal.example/logo.png", &v, "Accept-Language=de-DE;"},
      // A user without an employee item.
      {"https://portal.example/start", nullptr, "Accept-Language=de-DE;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(RequestHeaders(c.address, "de-DE", c.values)), c.headers) << c.address;
  // Without a configured portal no address is the redirector, not even an empty one.
  BrowserSettings() = {};
  EXPECT_EQ(Names(RequestHeaders("", "en-US", &v)), "Accept-Language=en-US;");
}

TEST(BrowserHeaders, TheCheckValueCoversEveryValueAndNeedsThemAll) {
  const TIdentificationValues base = SomeValues();
  EXPECT_EQ(base.RCRC.size(), 32u);
  EXPECT_EQ(base.RCRC.find_first_not_of("0123456789ABCDEF"), std::string::npos) << base.RCRC;
  std::vector<std::string TIdentificationValues::*> fields = {
      &TIdentificationValues::VQCC, &TIdentificationValues::VQRC, &TIdentificationValues::VQUS,
      &TIdentificationValues::VQRL, &TIdentificationValues::OvalisID};
  for (auto field : fields) {
    TIdentificationValues changed = base;
    changed.*field += "1";
    EXPECT_NE(IdentificationCheckValue(changed), base.RCRC);
    changed.*field = "";
    EXPECT_THROW(IdentificationCheckValue(changed), EAssertionFailed);
  }
}

TEST(BrowserPages, TheDefaultPageFollowsTheLanguageWithEnglishForTheRest) {
  struct Case {
    const char* tag;
    const char* page;
  };
  const Case cases[] = {{"en-US", "BROWSER_DEFAULT_PAGE_EN"}, {"ru-RU", "BROWSER_DEFAULT_PAGE_RU"},
                        {"RU", "BROWSER_DEFAULT_PAGE_RU"},    {"de-DE", "BROWSER_DEFAULT_PAGE_EN"},
                        {"", "BROWSER_DEFAULT_PAGE_EN"},      {"r", "BROWSER_DEFAULT_PAGE_EN"}};
  for (const Case& c : cases) EXPECT_EQ(DefaultPageName(c.tag), c.page) << c.tag;
  EXPECT_NE(DefaultPageHTML("ru-RU").find("<title>Станция менеджера</title>"), std::string::npos);
  EXPECT_NE(DefaultPageHTML("de-DE").find("<title>Manager station</title>"), std::string::npos);
}

// What the back end asked of its engine.
class TFakeEngine : public IBrowserEngine {
 public:
  std::vector<std::string> Calls;
  void Navigate(const std::string& address) override { Calls.push_back("navigate " + address); }
  void LoadHTML(const std::string& html, const std::string& base) override {
    const size_t title = html.find("<title>");
    Calls.push_back("html " + (title == std::string::npos ? "[" + html + "]" : html.substr(title + 7, 14)) + " @" +
                    base);
  }
};

bool g_reachable = false;
bool FakeReachable(const std::string&, const std::string&, const std::string&) { return g_reachable; }

TEST(BrowserBackend, LoadEventsChooseBetweenThePageTheDefaultAndTheErrorText) {
  BrowserSettings() = {};
  BrowserSettings().LocalBaseAddress = "local://portal/";
  struct Case {
    const char* errorText;
    bool reachable;
    int status;
    const char* calls;  // what followed a load end
  };
  const Case cases[] = {
      {"", false, 0, ""},
      {"", false, 200, "html Manager statio @local://portal/"},
      {"", true, 200, ""},
      {"", true, 302, "html [] @local://portal/"},
      {"", true, 99, "html [] @local://portal/"},
      {"Offline", false, 404, "html [Offline] @local://portal/"},
      {"Offline", false, 0, "html [Offline] @local://portal/"},
      {"Offline", false, 200, ""},
  };
  for (const Case& c : cases) {
    TFakeEngine engine;
    TBrowserBackend backend(engine);
    backend.Reachable = &FakeReachable;
    backend.ErrorPageText = c.errorText;
    g_reachable = c.reachable;
    backend.Navigate("https://portal.example/start", "de-DE");
    backend.LoadEnd("https://portal.example/start", c.status);
    std::string calls;
    for (size_t i = 1; i < engine.Calls.size(); ++i) calls += engine.Calls[i];
    EXPECT_EQ(engine.Calls.front(), "navigate https://portal.example/start");
    EXPECT_EQ(calls, c.calls) << c.errorText << " " << c.reachable << " " << c.status;
  }
  // A failed load shows the error text, else the default page of the language.
  TFakeEngine engine;
  TBrowserBackend backend(engine);
  backend.Navigate("https://portal.example/start", "ru-RU");
  backend.LoadError("https://portal.example/start");
  EXPECT_EQ(engine.Calls.back(), "html Станция @local://portal/");
  BrowserSettings() = {};
}

// A manager that answers one path with a status.
class TStatusManager : public IHTTPContentManager {
 public:
  TStatusManager(std::string path, int status) : path_(std::move(path)), status_(status) {}
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document != path_) return false;
    response.ResponseNo = status_;
    if (status_ == 302) response.CustomHeaders.emplace_back("Location", "https://elsewhere.example/");
    response.ContentType = "text/html";
    response.ContentText = "<html></html>";
    return true;
  }

 private:
  std::string path_;
  int status_;
};

class PortalCheck : public ::testing::Test {
 protected:
  std::unique_ptr<Tvq7HTTPServer> Server(bool tls) {
    THTTPSettings settings;
    settings.Threads = 2;
    auto server = std::make_unique<Tvq7HTTPServer>(settings, &managers_);
    server->SetBindAddress("127.0.0.1");
    server->SetBindPort(0);
    server->SetKeysBaseFolder(keys_.Path());
    server->SwitchServerMode(tls ? kHTTPActive : kHTTPActive | kHTTPPlain);
    return server;
  }
  TTempFolder keys_{"vq-portal"};
  THTTPContentManagers managers_{std::make_shared<TStatusManager>("/start", 200),
                                 std::make_shared<TStatusManager>("/moved", 302),
                                 std::make_shared<TStatusManager>("/gone", 404)};
};

TEST_F(PortalCheck, AGenuinePortalIsTheOneWithTheExpectedNameOrARedirect) {
  auto tls = Server(true);
  auto plain = Server(false);
  const std::string pem = (fs::path(keys_.Path()) / "httpKeys" / "default.pem").string();
  ASSERT_TRUE(fs::exists(pem));
  const std::string https = "https://127.0.0.1:" + std::to_string(tls->GetPort());
  const std::string http = "http://127.0.0.1:" + std::to_string(plain->GetPort());
  struct Case {
    std::string address, pattern, ca;
    bool reachable;
  };
  const Case cases[] = {
      // The server's own certificate names "localhost".
      {https + "/start", "localhost", pem, true},
      {https + "/gone", "localhost", pem, true},
      {https + "/start", "portal.example", pem, false},
      {https + "/start", "localhost", "", false},  // not a certificate the system trusts
      {http + "/moved", "localhost", "", true},
      {http + "/start", "localhost", "", false},
      {http + "/gone", "localhost", "", false},
      {"http://127.0.0.1:1/start", "localhost", "", false},
      {"file:///etc/hostname", "localhost", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckPortalReachable(c.address, c.pattern, c.ca), c.reachable) << c.address << " " << c.pattern;
}

class Identification : public KernelFixture {
 protected:
  Identification() {
    StartBaseReferenceManager(false, "STATION1");
    auto* restaurants = RegisterLoaded(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    roles_ = RegisterLoaded(new TRoles(), kRolesRefNo, "ROLES");
    employees_ = RegisterLoaded(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
    RegisterLoaded(new TEmployeeRoleItems(), kEmployeeRolesRefNo, "EMPLOYEEROLES");
    for (int32_t r : {1, 2, 3})
      LoadedItem<TVQ7Restaurant>(restaurants, r, [r](TVQ7Restaurant* x) {
        x->FStatus = rsActive;
        x->FCode = 30 + r;
      });
  }
  ~Identification() override { StopBaseReferenceManager(); }
  TRole* Role(int32_t ident, int32_t restaurant, const std::string& guid) {
    return LoadedItem<TRole>(roles_, ident, [&](TRole* r) {
      r->FRestaurant = TLinkToRestaurant(restaurant);
      r->FStatus = rsActive;
      r->SetGUIDString(guid);
    });
  }
  TEmployee* Employee(int32_t ident, int32_t restaurant, const std::string& guid) {
    return LoadedItem<TEmployee>(employees_, ident, [&](TEmployee* e) {
      e->FStatus = rsActive;
      e->FDefaultRestaurant = TLinkToRestaurant(restaurant);
      e->SetGUIDString(guid);
    });
  }
  TRoles* roles_ = nullptr;
  TEmployees* employees_ = nullptr;
};

TEST_F(Identification, TheFirstRoleOfRestaurantTwoAndThePredefinedRoleShapeTheValues) {
  TEmployee* anna = Employee(400123, 3, "{E0000000-0000-0000-0000-000000000001}");
  AddEmployeeToRole(Role(1, 1, "{10000000-0000-0000-0000-000000000001}"), anna);
  AddEmployeeToRole(Role(2, 2, kPredefinedRole), anna);
  AddEmployeeToRole(Role(3, 3, "{30000000-0000-0000-0000-000000000003}"), anna);
  TIdentificationValues v;
  ASSERT_TRUE(MakeIdentificationValues(400123, v));
  EXPECT_EQ(v.OvalisPR, "4");
  EXPECT_EQ(v.VQCC, "0");
  EXPECT_EQ(v.VQRC, "33");
  EXPECT_EQ(v.VQUS, "{E0000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(v.VQRL, kPredefinedRole);
  EXPECT_EQ(v.OvalisID, "123");
  EXPECT_EQ(v.RCRC, IdentificationCheckValue(v));

  // Another role, no GUID, a missing restaurant: "0" and zero GUIDs.
  TEmployee* boris = Employee(7, 9, "");
  AddEmployeeToRole(Role(4, 2, "{40000000-0000-0000-0000-000000000004}"), boris);
  ASSERT_TRUE(MakeIdentificationValues(7, v));
  EXPECT_EQ(v.VQRC, "0");
  EXPECT_EQ(v.VQUS, kZeroGUID);
  EXPECT_EQ(v.VQRL, "{40000000-0000-0000-0000-000000000004}");
  EXPECT_EQ(v.OvalisID, "0");
  TEmployee* carl = Employee(8, 1, "{E0000000-0000-0000-0000-000000000008}");
  AddEmployeeToRole(Role(5, 1, "{50000000-0000-0000-0000-000000000005}"), carl);
  ASSERT_TRUE(MakeIdentificationValues(8, v));
  EXPECT_EQ(v.VQRL, kZeroGUID);
  EXPECT_FALSE(MakeIdentificationValues(99, v));
}

}  // namespace
}  // namespace vq::test
