// The web window over the stub browser plug-in: the messages byte for byte,
// keys, one library load for two panels, frames from another thread, late
// callbacks after destruction, card data escaped, and the blank panel
// without a plug-in.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <memory>

#include "cashscreen/qtcanvas.h"
#include "cashscreen/webbrowser.h"
#include "core/system/errors.h"
#include "fakehost.h"
#include "kernel/libmanager.h"
#include "logcapture.h"
#include "rtl/scopeguard.h"
#include "ui/vqapplication.h"

extern const char STUB_BROWSER_FOLDER[];

namespace vq::test {
namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

struct Stub {
  int (*Count)() = nullptr;
  int (*Message)(int, char*, int) = nullptr;
  void (*Clear)() = nullptr;
  int (*SendFrame)(int, int, int, unsigned) = nullptr;
  int (*SendBytes)(int, char*, int) = nullptr;

  std::vector<std::string> Messages() const {
    std::vector<std::string> all;
    char buffer[2048];
    for (int i = 0; i < Count(); ++i) {
      Message(i, buffer, sizeof buffer);
      all.emplace_back(buffer);
    }
    return all;
  }
};

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    savedFolders_ = LibraryFolders();
    savedPlugins_ = BrowserPluginFolder();
    SetLibraryFolders({STUB_BROWSER_FOLDER});
    BrowserPluginFolder() = STUB_BROWSER_FOLDER;
  }
  void TearDown() override {
    SetLibraryFolders(savedFolders_);
    BrowserPluginFolder() = savedPlugins_;
  }
  // The stub's own functions, from the loaded plug-in.
  Stub StubOf(const TCustomLibDrawBitmapPnl& panel) {
    void* module = dlopen(panel.LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr);
    Stub s;
    s.Count = reinterpret_cast<int (*)()>(dlsym(module, "StubMessageCount"));
    s.Message = reinterpret_cast<int (*)(int, char*, int)>(dlsym(module, "StubMessage"));
    s.Clear = reinterpret_cast<void (*)()>(dlsym(module, "StubClear"));
    s.SendFrame = reinterpret_cast<int (*)(int, int, int, unsigned)>(dlsym(module, "StubSendFrame"));
    s.SendBytes = reinterpret_cast<int (*)(int, char*, int)>(dlsym(module, "StubSendBytes"));
    dlclose(module);
    return s;
  }
  std::unique_ptr<TWebBrowserWindow> LoadedPanel() {
    auto panel = std::make_unique<TWebBrowserWindow>();
    panel->SetBounds(0, 0, 120, 80);
    panel->Loaded();
    return panel;
  }

  std::vector<std::filesystem::path> savedFolders_;
  std::string savedPlugins_;
};

TEST(WebBrowserMessagesTest, MessagesByteForByte) {
  EXPECT_EQ(MouseClickMessage(12, 34),
            std::string(kHead) + "<MouseClick><MouseX>12</MouseX><MouseY>34</MouseY></MouseClick>");
  EXPECT_EQ(WindowSizeMessage(640, 480),
            std::string(kHead) + "<WindowSize><WndSzX>640</WndSzX><WndSzY>480</WndSzY></WindowSize>");
  EXPECT_EQ(LoadURLMessage("http://h/?a=1&b=<2>\n"),
            std::string(kHead) + "<LoadWEBURL><WEBURL>http://h/?a=1&amp;b=&lt;2&gt;&#10;</WEBURL></LoadWEBURL>");
  EXPECT_EQ(KeyPressMessage("KT_KEYDOWN", 13, 6),
            std::string(kHead) +
                "<KeyPress keyType=\"KT_KEYDOWN\" sysChar=\"FALSE\" imeChar=\"FALSE\" key=\"13\" "
                "modifiers=\"6\"/>");
  EXPECT_EQ(DestroyMessage(), std::string(kHead) + "<Destroy />");
  // Card data cannot close the string or the script: escaped for JavaScript, then for XML.
  EXPECT_EQ(MCRCallbackMessage(3, "\"</script>"),
            std::string(kHead) + "<JavaScript>VQ7MCRCallback(&quot;3&quot;,&quot;\\&quot;&lt;\\/script&gt;&quot;)" +
                "</JavaScript>");
}

TEST(WebBrowserMessagesTest, LibraryPathsByKind) {
  const std::string saved = BrowserPluginFolder();
  BrowserPluginFolder() = "/opt/vq/plugins";
  EXPECT_EQ(ResolveBrowserLibraryPath(bkCef4), "/opt/vq/plugins/wbrowser4/libbmplibcef4.so");
  EXPECT_EQ(ResolveBrowserLibraryPath(bkCef3), "/opt/vq/plugins/wbrowser3/libbmplibcef4.so");
  EXPECT_EQ(ResolveBrowserLibraryPath(bkAuto), "/opt/vq/plugins/wbrowser4/libbmplibcef4.so");
  BrowserKindParameterHook.Set([] { return std::int32_t(1); });
  EXPECT_EQ(ResolveBrowserLibraryPath(bkAuto), "/opt/vq/plugins/wbrowser3/libbmplibcef4.so");
  BrowserKindParameterHook.Reset();
  BrowserPluginFolder() = saved;
}

TEST_F(WebBrowserTest, KeysClicksAndAddressesReachThePlugin) {
  auto panel = LoadedPanel();
  ASSERT_GE(panel->Handle(), 0);
  Stub stub = StubOf(*panel);
  stub.Clear();
  const std::string h = std::to_string(panel->Handle()) + ":";
  EXPECT_NE(panel->KeyDown(13, 1), 0);
  panel->Perform(BCM_CHAR, 0, 'a');
  panel->Perform(BCM_APPENDNUMBER, 0, 7);
  panel->Perform(BCM_KEYUP, 65);
  panel->DoMouseDown(5, 6);
  panel->LoadURL("http://127.0.0.1/");
  const std::vector<std::string> expected{
      h + KeyPressMessage("KT_KEYDOWN", 13, 0), h + KeyPressMessage("KT_CHAR", 13, 0),
      h + KeyPressMessage("KT_CHAR", 'a', 0),   h + KeyPressMessage("KT_CHAR", '7', 0),
      h + KeyPressMessage("KT_KEYUP", 65, 0),   h + MouseClickMessage(5, 6),
      h + LoadURLMessage("http://127.0.0.1/")};
  EXPECT_EQ(stub.Messages(), expected);
  stub.Clear();
  panel->ProcessMCRResult({{3, "1234"}, {5, "x\"y"}});
  EXPECT_EQ(stub.Messages(),
            (std::vector<std::string>{h + MCRCallbackMessage(3, "1234"), h + MCRCallbackMessage(5, "x\"y")}));
}

// Shift (2) and Ctrl (4) are read as the keyboard holds them when each
// message goes, for key-downs, key-ups and characters alike.
TEST_F(WebBrowserTest, EveryKeyMessageCarriesTheModifiersHeldWhenItIsSent) {
  struct THeldHost : TFakeScreenHost {
    std::uint32_t Held = 0;
    std::uint32_t HeldModifiers() const override { return Held; }
  } host;
  auto panel = LoadedPanel();
  panel->SetHost(&host);
  ScopeExit detach([&] { panel->SetHost(nullptr); });
  Stub stub = StubOf(*panel);
  const std::string h = std::to_string(panel->Handle()) + ":";
  const struct {
    std::uint32_t held;
    int modifiers;
  } cases[] = {{0, 0}, {kKeyDataShift, 2}, {kKeyDataCtrl, 4}, {kKeyDataShift | kKeyDataCtrl, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifiers);
    host.Held = c.held;
    stub.Clear();
    panel->KeyDown(13, 1);  // the key data carries no modifiers: the keyboard's state counts
    panel->Perform(BCM_KEYUP, 65);
    panel->Perform(BCM_CHAR, 'b');
    panel->Perform(BCM_APPENDNUMBER, 0, 4);
    EXPECT_EQ(stub.Messages(),
              (std::vector<std::string>{
                  h + KeyPressMessage("KT_KEYDOWN", 13, c.modifiers), h + KeyPressMessage("KT_CHAR", 13, c.modifiers),
                  h + KeyPressMessage("KT_KEYUP", 65, c.modifiers), h + KeyPressMessage("KT_CHAR", 'b', c.modifiers),
                  h + KeyPressMessage("KT_CHAR", '4', c.modifiers)}));
  }
}

TEST_F(WebBrowserTest, KeysAreLoggedWithoutTheirPrintableValues) {
  auto log = std::make_shared<TLogLines>();
  for (int level = 0; level <= 5; ++level) SetLogWriter(level, log);
  ScopeExit restore([] {
    for (int level = 0; level <= 5; ++level) SetLogWriter(level, nullptr);
  });
  auto panel = LoadedPanel();
  panel->KeyDown(113, 1);  // F2
  panel->KeyDown('7', 1);
  panel->Perform(BCM_CHAR, 0, 'x');
  std::string all;
  for (const std::string& line : log->Take()) all += line + "\n";
  EXPECT_NE(all.find("compWebBrowser.SendKey: KT_KEYDOWN 0x71 (113)"), std::string::npos) << all;
  EXPECT_NE(all.find("compWebBrowser.SendKey: KT_KEYDOWN * (*)"), std::string::npos) << all;
  EXPECT_NE(all.find("compWebBrowser.SendKey: KT_CHAR * (*)"), std::string::npos) << all;
  EXPECT_EQ(all.find("0x37"), std::string::npos) << all;
  EXPECT_EQ(all.find("120"), std::string::npos) << all;
}

TEST_F(WebBrowserTest, TwoPanelsShareOneLoadAndFramesArriveFromAnotherThread) {
  auto first = LoadedPanel();
  auto second = LoadedPanel();
  ASSERT_GE(first->Handle(), 0);
  ASSERT_NE(first->Handle(), second->Handle());
  EXPECT_EQ(LoadedBrowserLibraryCount(), 1);
  Stub stub = StubOf(*first);
  // The size differs from the (empty) last frame: painting asks for frames of the panel's size.
  stub.Clear();
  first->SendWindowSize();
  ASSERT_EQ(stub.Messages().size(), 1u);
  EXPECT_EQ(stub.Messages()[0], std::to_string(first->Handle()) + ":" + WindowSizeMessage(120, 80));

  EXPECT_EQ(stub.SendFrame(second->Handle(), 120, 80, 0x3060C0), 0);
  EXPECT_EQ(second->OffscreenImage().size(), QSize(120, 80));
  // The picture changes on the GUI thread, from the queued call.
  EXPECT_TRUE(second->HasNoPicture());
  QCoreApplication::processEvents();
  ASSERT_FALSE(second->HasNoPicture());
  EXPECT_EQ(QColor(second->Picture()->Image().pixel(10, 10)), QColor(0x30, 0x60, 0xC0));
  EXPECT_TRUE(first->HasNoPicture());
  stub.Clear();
  second->SendWindowSize();
  EXPECT_TRUE(stub.Messages().empty());
  QDir().mkpath("screenshots");
  EXPECT_TRUE(PaintScreenImage(second.get()).save("screenshots/webwindow_stub.png"));

  // One byte, or an XML query: nothing happens and the buffer stays as it was.
  char one[] = "B";
  EXPECT_EQ(stub.SendBytes(first->Handle(), one, 1), 0);
  char query[] = "<?xml version=\"1.0\"?><Query/>";
  EXPECT_EQ(stub.SendBytes(first->Handle(), query, sizeof query), 0);
  EXPECT_STREQ(query, "<?xml version=\"1.0\"?><Query/>");

  // After destruction the handle reaches nothing, now or from a queued call.
  const int gone = second->Handle();
  stub.Clear();
  second.reset();
  const std::vector<std::string> last = stub.Messages();
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0], std::to_string(gone) + ":" + DestroyMessage());
  EXPECT_EQ(last[1], "done " + std::to_string(gone));
  EXPECT_EQ(stub.SendFrame(gone, 10, 10, 0xFFFFFF), 0);
  QCoreApplication::processEvents();
}

TEST_F(WebBrowserTest, WithoutThePluginEveryCallAnswersMinusOne) {
  BrowserPluginFolder() = "/nonexistent-vq-plugins";
  auto panel = LoadedPanel();
  EXPECT_LT(panel->Handle(), 0);
  EXPECT_EQ(panel->SendMessage(MouseClickMessage(1, 1)), -1);
  EXPECT_TRUE(panel->HasNoPicture());
}

}  // namespace
}  // namespace vq::test
