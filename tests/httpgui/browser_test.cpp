// The start page in a real headless Chromium driven by the back end: the
// portal's redirector receives the station's identification headers while
// its page's picture gets only the language, a page answered 404 from a
// portal that fails the reachability check gives way to the Russian default
// page (saved as screenshots/browser-default-page.png), and an address that
// cannot be loaded shows the default page as well.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "http/browserbackend.h"
#include "http/httpserver.h"
#include "httpgui/chromiumengine.h"
#include "httpgui/startpage.h"
#include "shell/frame/mainframe.h"
#include "support/tempfolder.h"
#include "ui/languageevent.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

// Serves the start page, its picture and a missing page, keeping the headers of every request.
class TPortal : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    {
      std::lock_guard g(lock_);
      seen_[request.Document] = request.Headers;
      ++count_[request.Document];
    }
    if (request.Document == "/start") {
      response.ContentType = "text/html";
      response.ContentText =
          "<html><head><title>Portal</title></head><body><h1>Portal</h1><img src=\"/pic.png\"></body></html>";
    } else if (request.Document == "/pic.png") {
      response.ContentType = "image/png";
      response.ContentText = "not really a picture";
    } else {
      response.ResponseNo = 404;
      response.ContentType = "text/html";
      response.ContentText = "<html><body>Not here</body></html>";
    }
    return true;
  }
  bool Seen(const std::string& path) {
    std::lock_guard g(lock_);
    return seen_.count(path) != 0;
  }
  int Count(const std::string& path) {
    std::lock_guard g(lock_);
    return count_[path];
  }
  // "name=value;" of the headers whose names begin with prefix (case ignored).
  std::string Headers(const std::string& path, const std::string& prefix) {
    std::lock_guard g(lock_);
    std::string out;
    for (const auto& [name, value] : seen_[path])
      if (strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0) out += name + "=" + value + ";";
    return out;
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> seen_;
  std::map<std::string, int> count_;
};

class StartPage : public uitest::GuiFixture {
 protected:
  StartPage() {
    THTTPSettings settings;
    settings.Threads = 2;
    server_ = std::make_unique<Tvq7HTTPServer>(settings, &managers_);
    server_->SetBindAddress("127.0.0.1");
    server_->SetBindPort(0);
    server_->SwitchServerMode(kHTTPActive | kHTTPPlain);
    base_ = "http://127.0.0.1:" + std::to_string(server_->GetPort());
    BrowserSettings().RedirectorAddress = base_ + "/start";
    BrowserSettings().LocalBaseAddress = base_ + "/";
    BrowserSettings().CertHostPattern = "localhost";
  }
  ~StartPage() override {
    BrowserSettings() = {};
    server_.reset();
  }

  std::shared_ptr<TPortal> portal_ = std::make_shared<TPortal>();
  THTTPContentManagers managers_{portal_};
  std::unique_ptr<Tvq7HTTPServer> server_;
  std::string base_;
  TTempFolder profile_{"vq-chromium"};
};

TEST_F(StartPage, ChromiumLoadsThePortalWithItsHeadersAndFallsBackToTheDefaultPage) {
  TIdentificationValues values;
  values.VQCC = "5";
  values.VQRC = "31";
  values.VQUS = "{E0000000-0000-0000-0000-000000000001}";
  values.VQRL = "{00000000-0000-0000-0000-000000000000}";
  values.OvalisID = "0";
  values.RCRC = IdentificationCheckValue(values);

  TChromiumEngine engine("chromium", profile_.Path(), 900, 640);
  TBrowserBackend backend(engine);
  backend.CheckReachability = false;
  std::vector<std::pair<std::string, int>> ends;
  int errors = 0;
  engine.Headers = [&](const std::string& address) { return RequestHeaders(address, backend.LanguageTag(), &values); };
  engine.OnLoadEnd = [&](const std::string& address, int status) {
    ends.emplace_back(address, status);
    backend.LoadEnd(address, status);
  };
  engine.OnLoadError = [&](const std::string& address) {
    ++errors;
    backend.LoadError(address);
  };
  ASSERT_TRUE(engine.Start()) << "scripts/setup installs chromium";

  backend.Navigate(base_ + "/start", "ru-RU");
  RunLoopUntil([&] { return !ends.empty() && portal_->Seen("/pic.png"); }, 90000);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.front(), std::make_pair(base_ + "/start", 200));
  EXPECT_EQ(portal_->Headers("/start", "OVALIS-"),
            "OVALIS-OVALISPR=4;OVALIS-VQCC=5;OVALIS-VQRC=31;OVALIS-VQUS={E0000000-0000-0000-0000-000000000001};"
            "OVALIS-VQRL={00000000-0000-0000-0000-000000000000};OVALIS-OVALISID=0;OVALIS-RCRC=" +
                values.RCRC + ";");
  EXPECT_EQ(portal_->Headers("/start", "Accept-Language"), "Accept-Language=ru-RU;");
  EXPECT_EQ(portal_->Headers("/pic.png", "OVALIS-"), "");
  EXPECT_EQ(portal_->Headers("/pic.png", "Accept-Language"), "Accept-Language=ru-RU;");

  // A plain portal that answers 404 fails the check: the default page shows.
  backend.CheckReachability = true;
  backend.Navigate(base_ + "/missing", "ru-RU");
  RunLoopUntil([&] { return engine.TextPages() == 1; }, 60000);
  // The default page's own load may end before or after this wait returns.
  EXPECT_NE(std::find(ends.begin(), ends.end(), std::make_pair(base_ + "/missing", 404)), ends.end());
  std::string title;
  engine.Evaluate("document.title + '|' + document.baseURI", [&](const std::string& v) { title = v; });
  RunLoopUntil([&] { return !title.empty(); });
  EXPECT_EQ(title, "Станция менеджера|" + base_ + "/");
  QImage page;
  QObject::connect(&engine, &TChromiumEngine::Painted, [&](const QImage& image) { page = image; });
  engine.Render();
  RunLoopUntil([&] { return !page.isNull(); });
  EXPECT_EQ(page.width(), 900);
  fs::create_directories("screenshots");
  EXPECT_TRUE(page.save("screenshots/browser-default-page.png"));

  // An address that cannot be loaded at all (a port nobody listens on): the default page again.
  const int closed = [] {
    Tvq7HTTPServer probe(THTTPSettings{}, nullptr);
    probe.SetBindAddress("127.0.0.1");
    probe.SetBindPort(0);
    probe.SwitchServerMode(kHTTPActive | kHTTPPlain);
    return probe.GetPort();
  }();
  backend.Navigate("http://127.0.0.1:" + std::to_string(closed) + "/", "en-US");
  RunLoopUntil([&] { return engine.TextPages() == 2; }, 60000);
  EXPECT_EQ(errors, 1);
  title.clear();
  engine.Evaluate("document.title", [&](const std::string& v) { title = v; });
  RunLoopUntil([&] { return !title.empty(); });
  EXPECT_EQ(title, "Manager station");
}

TEST_F(StartPage, TheFrameShowsThePageBehindItsWindowsOnlyWithAPortal) {
  TfmMain frame;
  frame.resize(1000, 700);
  frame.show();
  BrowserSettings() = {};
  auto* none = new TStartPage(frame, "chromium", profile_.File("none"));
  EXPECT_FALSE(none->Show("en-US", 0));
  EXPECT_FALSE(none->Engine()->Running()) << "no portal, no browser";

  // A portal whose start page is missing and that fails the check.
  BrowserSettings().RedirectorAddress = base_ + "/missing";
  auto* page = new TStartPage(frame, "chromium", profile_.File("page"));
  ASSERT_TRUE(page->Show("en-US", 0));
  RunLoopUntil([&] { return page->Shown() >= 2; }, 90000);
  EXPECT_EQ(portal_->Headers("/missing", "OVALIS-"), "") << "a user without an employee sends no identification";
  EXPECT_FALSE(frame.MdiArea()->background().textureImage().isNull());
  EXPECT_TRUE(uitest::SaveScreenshot(frame, "start-page"));
}

// The page behind the windows is live: a click on the area's background
// and keys typed there reach the page, not while a window is active, and a
// change of the interface language loads the page again.
TEST_F(StartPage, ThePageTakesClicksAndKeysOnTheBackgroundAndFollowsTheLanguage) {
  TfmMain frame;
  frame.resize(1000, 700);
  frame.show();
  BrowserSettings().RedirectorAddress = base_ + "/missing";
  auto* page = new TStartPage(frame, "chromium", profile_.File("live"));
  ASSERT_TRUE(page->Show("en-US", 0));
  RunLoopUntil([&] { return page->Shown() >= 2; }, 90000);
  ASSERT_GE(page->Shown(), 2);
  auto evaluate = [&](const std::string& expression) {
    std::string value;
    bool done = false;
    page->Engine()->Evaluate(expression, [&](const std::string& v) {
      value = v;
      done = true;
    });
    RunLoopUntil([&] { return done; });
    return value;
  };
  evaluate(
      "window.seen = ''; document.addEventListener('click', e => seen += 'click ' + e.clientX + ',' + e.clientY + ';');"
      "document.addEventListener('keydown', e => { if (e.key.length == 1) seen += e.key; }); 'ok'");

  const int before = page->Shown();
  QWidget* background = frame.MdiArea()->viewport();
  QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(50, 60));
  RunLoopUntil([&] { return page->Shown() > before; }, 30000);
  EXPECT_GT(page->Shown(), before) << "the page is painted again after the click";
  QTest::keyClicks(frame.MdiArea(), "ab");
  RunLoopUntil([&] { return evaluate("seen").find("ab") != std::string::npos; }, 30000);
  EXPECT_EQ(evaluate("seen"), "click 50,60;ab");

  // A window over the page keeps the clicks on the background to itself.
  QMdiSubWindow* window = frame.MdiArea()->addSubWindow(new QWidget);
  window->show();
  frame.MdiArea()->setActiveSubWindow(window);
  QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClicks(frame.MdiArea(), "c");
  EXPECT_EQ(evaluate("seen"), "click 50,60;ab");
  window->close();

  const int requests = portal_->Count("/missing");
  SendLanguageChanged();
  RunLoopUntil([&] { return portal_->Count("/missing") > requests; }, 60000);
  EXPECT_GT(portal_->Count("/missing"), requests) << "the page loads again in the new language";
}

}  // namespace
}  // namespace vq::test
