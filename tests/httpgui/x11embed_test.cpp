// Embedding for real under an Xvfb server the test starts: a host program
// (the main frame with the plug-in windows, the test plug-in and the HTTP
// server) and small X11 programs whose windows are posted to the
// open-window endpoint. Invalid handles fail with their text, a handle
// shows in one view, a window its program ends closes its view, closing a
// view sends one WM_DELETE_WINDOW; the frame holding a window is saved as
// screenshots/plugin-window.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <thread>

#include "httpclient.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ_TEST_PLUGINS_DIR[];
extern const char VQ_EMBEDHOST_PATH[];
extern const char VQ_X11WINDOW_PATH[];

namespace vq::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// Sets an environment variable for the children started while it lives.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The value after "<word> " in a line; empty when the line is another.
std::string After(const std::optional<std::string>& line, const std::string& word) {
  if (!line || line->rfind(word + " ", 0) != 0) return "";
  return line->substr(word.size() + 1);
}

class X11Embedding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kXvfb)) << "scripts/setup installs xvfb";
    fs::create_directories(plugins_);
    fs::copy_file(fs::path(VQ_TEST_PLUGINS_DIR) / "testplugin_u16.so", plugins_ / "testplugin_u16.so");
    xvfb_ = std::make_unique<TChildProcess>(
        kXvfb, std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    const std::optional<std::string> display = xvfb_->ReadLine();
    ASSERT_TRUE(display.has_value()) << "Xvfb did not start";
    display_ = ":" + *display;
    TScopedEnv d("DISPLAY", display_), qpa("QT_QPA_PLATFORM", "xcb");
    host_ = std::make_unique<TChildProcess>(VQ_EMBEDHOST_PATH, plugins_.string());
    port_ = After(host_->ReadLine(), "PORT");
    password_ = After(host_->ReadLine(), "PASS");
    ASSERT_FALSE(port_.empty());
    ASSERT_FALSE(password_.empty());
  }
  void TearDown() override {
    if (host_) host_->Send("quit");
    host_.reset();
    xvfb_.reset();
  }

  // A new X11 window program and its window's id.
  std::unique_ptr<TChildProcess> NewWindow(std::string& id) {
    TScopedEnv d("DISPLAY", display_);
    auto p = std::make_unique<TChildProcess>(VQ_X11WINDOW_PATH, std::vector<std::string>{});
    id = After(p->ReadLine(), "WINDOW");
    return p;
  }
  THttpAnswer Post(const std::string& path, const std::string& body, const std::string& user,
                   const std::string& password) {
    return CurlRequest(temp_.Path(), "http://127.0.0.1:" + port_ + path, user, password, body, true);
  }
  // "handle:status:failtext;" per window of the answer.
  std::string OpenWindows(std::initializer_list<std::string> handles) {
    std::string body = "<windows>";
    for (const std::string& h : handles)
      body += "<window><whandle>" + h + "</whandle><caption>Plug-in " + h + "</caption></window>";
    const THttpAnswer a = Post("/vq7api/v1/openWindow.xml", body + "</windows>", "testplugin_u16.so", password_);
    pugi::xml_document doc;
    if (a.Status != 200 || !doc.load_string(a.Body.c_str())) return "HTTP " + std::to_string(a.Status);
    std::string out;
    for (pugi::xml_node w : doc.child("windowlist").children("window"))
      out +=
          std::string(w.child_value("handle")) + ":" + w.child_value("status") + ":" + w.child_value("failtext") + ";";
    return out;
  }
  // The host's view count once it equals expected, or the last count seen.
  std::string ViewsBecome(int expected) {
    std::string seen;
    for (int i = 0; i < 100; ++i) {
      seen = host_->Ask("views");
      if (seen == "VIEWS " + std::to_string(expected)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
  }

  TTempFolder temp_{"vq-x11embed"};
  fs::path plugins_ = fs::path(temp_.Path()) / "plugins";
  std::unique_ptr<TChildProcess> xvfb_, host_;
  std::string display_, port_, password_;
};

TEST_F(X11Embedding, APostedWindowShowsInOneViewAndClosesEitherWay) {
  std::string a;
  auto windowA = NewWindow(a);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(OpenWindows({"99999", a}), "99999:fail:99999 is not a valid window handle;" + a + ":ok:;");
  EXPECT_EQ(OpenWindows({a}), a + ":ok:;");
  EXPECT_EQ(ViewsBecome(1), "VIEWS 1");
  // The window fills the view's panel, larger than it was made (320x200).
  std::string size;
  for (int i = 0; i < 100 && (size = windowA->Ask("size")) == "SIZE 320x200"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(size, "SIZE 640x480");
  fs::create_directories("screenshots");
  EXPECT_EQ(host_->Ask("shot " + (fs::current_path() / "screenshots" / "plugin-window.png").string()), "SHOT 1");

  // The program ends its window: the view closes and no close request follows.
  EXPECT_EQ(windowA->Ask("destroy"), "DESTROYED");
  EXPECT_EQ(ViewsBecome(0), "VIEWS 0");
  EXPECT_EQ(windowA->Ask("quit"), "DELETES 0");

  // Closing the view asks the window's program once.
  std::string b;
  auto windowB = NewWindow(b);
  EXPECT_EQ(OpenWindows({b}), b + ":ok:;");
  EXPECT_EQ(ViewsBecome(1), "VIEWS 1");
  EXPECT_EQ(host_->Ask("closeview"), "CLOSED");
  EXPECT_EQ(windowB->ReadLine(), "DELETE 1");
  EXPECT_EQ(ViewsBecome(0), "VIEWS 0");
  EXPECT_EQ(windowB->Ask("quit"), "DELETES 1");
}

TEST_F(X11Embedding, TheMenuEndpointAnswersOnlyThePluginsCredentials) {
  struct Case {
    std::string user, password;
    int status;
  };
  const Case cases[] = {{"", "", 401}, {"testplugin_u16.so", "{wrong}", 401}, {"testplugin_u16.so", password_, 200}};
  for (const Case& c : cases) {
    const THttpAnswer a = Post("/vq7api/v1/userMainMenu.xml", "", c.user, c.password);
    EXPECT_EQ(a.Status, c.status) << c.user;
    if (c.status == 200) {
      EXPECT_NE(a.Body.find("<usermainmenu version=\"1.0\">"), std::string::npos) << a.Body;
    }
  }
}

// A click inside an embedded window makes its view the active one, and the
// click itself still reaches the window's program.
TEST_F(X11Embedding, AClickInsideAnEmbeddedWindowActivatesItsView) {
  std::string a, b;
  auto windowA = NewWindow(a);
  auto windowB = NewWindow(b);
  EXPECT_EQ(OpenWindows({a}), a + ":ok:;");
  EXPECT_EQ(OpenWindows({b}), b + ":ok:;");
  EXPECT_EQ(ViewsBecome(2), "VIEWS 2");
  ASSERT_EQ(host_->Ask("active"), "ACTIVE Plug-in " + b);
  // Near the corner that the later view, placed below and right of it, leaves free.
  ASSERT_EQ(windowA->Ask("click 4 4"), "CLICKED");
  EXPECT_EQ(windowA->ReadLine(), "PRESS 1");
  std::string active;
  for (int i = 0; i < 100 && (active = host_->Ask("active")) != "ACTIVE Plug-in " + a; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(active, "ACTIVE Plug-in " + a);
  EXPECT_EQ(windowA->Ask("quit"), "DELETES 0");
  EXPECT_EQ(windowB->Ask("quit"), "DELETES 0");
}

}  // namespace
}  // namespace vq::test
