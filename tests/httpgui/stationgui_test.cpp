// The plug-in API's windows over HTTP and directly, offscreen: the menu and
// window endpoints against a loopback server with a loaded test plug-in, the
// embedded-window views over a fake window system (close once, close with
// the window, sized with the panel) and the Extensions entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <pugixml.hpp>
#include <set>
#include <thread>

#include "core/system/rpc.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/olap/extbases.h"
#include "http/apiv1station.h"
#include "http/httpserver.h"
#include "http/pluginsmgr.h"
#include "httpclient.h"
#include "httpgui/embeddedwindowview.h"
#include "httpgui/foreignwindows.h"
#include "httpgui/pluginactions.h"
#include "httpgui/stationgui.h"
#include "kernel/netkernel.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "shell/frame/mainframe.h"
#include "shell/menus/refmenuview.h"
#include "support/loadeditems.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ_TEST_PLUGINS_DIR[];

namespace vq::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPluginForm = "{11111111-2222-3333-4444-555555555555}";

// Windows that exist while the test says so; what was asked of them is kept.
class TFakeWindows : public IForeignWindows {
 public:
  std::set<uint64_t> Live{1001, 1002, 4242};
  std::vector<uint64_t> Closed;
  bool IsWindow(uint64_t handle) override { return Live.count(handle) != 0; }
  QWidget* Embed(uint64_t handle, QWidget* parent) override {
    auto* w = new QWidget(parent);
    w->setObjectName(QString("window%1").arg(handle));
    w->setAutoFillBackground(true);
    w->setStyleSheet("background: #2e7d5b");
    return w;
  }
  void SendClose(uint64_t handle) override { Closed.push_back(handle); }
  void Destroy(uint64_t handle) {
    Live.erase(handle);
    OnDestroyed(handle);
  }
};

TTempFolder& PluginFolder() {
  static TTempFolder folder("vq-httpgui-plugins");
  return folder;
}

// The one plug-in manager of this process: the u16 test plug-in.
TVQ7EditorPluginsManager& Plugins() {
  if (EditorPluginsManager() == nullptr) {
    fs::copy_file(fs::path(VQ_TEST_PLUGINS_DIR) / "testplugin_u16.so", PluginFolder().File("testplugin_u16.so"));
    LoadPlugins(PluginFolder().Path(), {}, "", [] { return 0; });
  }
  return *EditorPluginsManager();
}

// The last open-form text the loaded test plug-in received.
std::string LastOpenForm() {
  void* module = dlopen(PluginFolder().File("testplugin_u16.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return "(not loaded)";
  auto received = reinterpret_cast<const char* (*)(int)>(dlsym(module, "testPluginReceived"));
  std::string text = received(2);
  dlclose(module);
  return text;
}

class StationAPI : public uitest::GuiFixture {
 protected:
  StationAPI() {
    Plugins();
    frame_ = std::make_unique<TfmMain>();
    menu_ = std::make_unique<TRefMenu>(*frame_, std::vector<std::string>{"vq7man"}, "");
    menu_->UpdateMenuState();
    auto windows = std::make_unique<TFakeWindows>();
    windows_ = windows.get();
    gui_ = new TStationGUI(*frame_, *menu_, std::move(windows));
    RegisterStationAPIv1Endpoints(api_, managers_);
    THTTPSettings settings;
    settings.Threads = 2;
    server_ = std::make_unique<Tvq7HTTPServer>(settings, &managers_);
    server_->SetBindAddress("127.0.0.1");
    server_->SetBindPort(0);
    server_->SwitchServerMode(kHTTPActive | kHTTPPlain);
  }
  ~StationAPI() override {
    // Plug-in entries with item types registered actions.
    ClearRefEditActions();
    server_.reset();
    delete gui_;
    menu_.reset();
    frame_.reset();
  }

  // The request answered while the GUI loop runs.
  THttpAnswer Ask(const std::string& path, const std::string& body, bool post = true, std::string user = "",
                  std::string password = "") {
    THttpAnswer answer;
    std::atomic<bool> done{false};
    const std::string url = "http://127.0.0.1:" + std::to_string(server_->GetPort()) + path;
    std::thread client([&] {
      answer = CurlRequest(temp_.Path(), url, user, password, body, post);
      done = true;
    });
    RunLoopUntil([&] { return done.load(); }, 60000);
    client.join();
    return answer;
  }
  THttpAnswer AsPlugin(const std::string& path, const std::string& body) {
    return Ask(path, body, true, "testplugin_u16.so", Plugins().Password());
  }
  int Views() const {
    int n = 0;
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
      n += qobject_cast<TfmEmbeddedWindowView*>(sub->widget()) != nullptr;
    return n;
  }

  TTempFolder temp_{"vq-httpgui"};
  std::unique_ptr<TfmMain> frame_;
  std::unique_ptr<TRefMenu> menu_;
  TFakeWindows* windows_ = nullptr;
  TStationGUI* gui_ = nullptr;
  TAPIv1Handlers api_;
  THTTPContentManagers managers_;
  std::unique_ptr<Tvq7HTTPServer> server_;
};

TEST_F(StationAPI, TheUIEndpointsNeedALoadedPluginsNameAndThisRunsPassword) {
  struct Case {
    const char* path;
    const char* user;
    std::string password;
    int status;
    const char* realm;
  };
  const std::string pass = Plugins().Password();
  const Case cases[] = {
      {"/vq7api/v1/userMainMenu.xml", "", "", 401, "Basic realm=\"userMainMenu.xml\""},
      {"/vq7api/v1/userMainMenu.xml", "testplugin_u16.so", pass.substr(0, pass.size() - 1) + "0", 401,
       "Basic realm=\"userMainMenu.xml\""},
      {"/vq7api/v1/userMainMenu.xml", "other.so", pass, 401, "Basic realm=\"userMainMenu.xml\""},
      {"/vq7api/v1/userMainMenu.xml", "TESTPLUGIN_U16.SO", pass, 200, nullptr},
      {"/vq7api/v1/openWindow.xml", "", "", 401, "Basic realm=\"apiv1\""},
      {"/vq7api/v1/openWindow.xml", "testplugin_u16.so", kDefaultStaticHTTPUserPass, 401, "Basic realm=\"apiv1\""},
      // The read-only endpoint stays open.
      {"/vq7api/v1/HTTPSServIntfInfo.xml", "", "", 200, nullptr},
  };
  for (const Case& c : cases) {
    const THttpAnswer a = Ask(c.path, "", false, c.user, c.password);
    EXPECT_EQ(a.Status, c.status) << c.path << " " << c.user;
    if (c.realm) {
      EXPECT_NE(a.Headers.find(c.realm), std::string::npos) << a.Headers;
    }
  }
}

// Wrong plug-in passwords in a row are answered ever later, as wrong
// station hellos are; a right one is never delayed and starts the count again.
TEST_F(StationAPI, WrongPluginPasswordsAreAnsweredEverLater) {
  auto delayOf = [&](const std::string& password) {
    THTTPRequest request;
    request.Command = "GET";
    request.URI = request.Document = "/vq7api/v1/userMainMenu.xml";
    request.PeerAddress = "127.0.0.1";
    request.AuthExists = true;
    request.AuthUsername = "testplugin_u16.so";
    request.AuthPassword = password;
    THTTPResponse response;
    server_->HandleRequest(request, response);
    return std::make_pair(response.ResponseNo, response.DelayMs);
  };
  const std::string right = Plugins().Password();
  const std::string wrong = right.substr(0, right.size() - 1) + (right.back() == '0' ? "1" : "0");
  const struct {
    const std::string* password;
    int status, delayMs;
  } steps[] = {{&right, 200, 0},   {&wrong, 401, 0}, {&wrong, 401, 200}, {&wrong, 401, 400},
               {&wrong, 401, 800}, {&right, 200, 0}, {&wrong, 401, 0}};
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(step++);
    EXPECT_EQ(delayOf(*s.password), std::make_pair(s.status, s.delayMs));
  }
}

TEST_F(StationAPI, AMenuExchangeMakesItemsOnceAndHandsThemToItsPlugin) {
  const THttpAnswer empty = AsPlugin("/vq7api/v1/userMainMenu.xml", "");
  ASSERT_EQ(empty.Status, 200) << empty.Body;
  EXPECT_NE(empty.Headers.find("Content-Type: application/xml"), std::string::npos) << empty.Headers;
  pugi::xml_document before;
  ASSERT_TRUE(before.load_string(empty.Body.c_str())) << empty.Body;
  EXPECT_STREQ(before.child("usermainmenu").attribute("version").value(), "1.0");
  // A built-in entry carries its GUID, a frame item without one carries none.
  EXPECT_TRUE(
      before.select_node("//menuitem[@itemname='bbMenu' and @itemguid='{0D68C773-59C5-418D-AEF6-B3790E5514BC}']"));
  const int topLevel = static_cast<int>(frame_->menuBar()->actions().size());

  const std::string request =
      "<usermainmenu version=\"1.0\">"
      "<menuitem itemguid=\"{A0000000-0000-0000-0000-00000000000A}\" username=\"\xD0\x9A\xD0\xBE\xD1\x84\xD0\xB5\" "
      "beginsgroup=\"true\">"
      "<menuitem itemguid=\"" +
      std::string(kPluginForm) +
      "\" username=\"Open\"/>"
      "<menuitem itemguid=\"{B0000000-0000-0000-0000-00000000000B}\" username=\"Off\" itemenabled=\"false\"/>"
      "</menuitem></usermainmenu>";
  const THttpAnswer made = AsPlugin("/vq7api/v1/userMainMenu.xml", request);
  ASSERT_EQ(made.Status, 200) << made.Body;
  pugi::xml_document after;
  ASSERT_TRUE(after.load_string(made.Body.c_str()));
  const pugi::xml_node sub =
      after.select_node("/usermainmenu/menuitem[@itemguid='{A0000000-0000-0000-0000-00000000000A}']").node();
  ASSERT_TRUE(sub) << made.Body;
  EXPECT_STREQ(sub.attribute("itemname").value(), "bbPluginMenuItemGUIDA000000000000000000000000000000A");
  EXPECT_STREQ(sub.attribute("username").value(), "\xD0\x9A\xD0\xBE\xD1\x84\xD0\xB5");
  EXPECT_STREQ(sub.attribute("beginsgroup").value(), "true");
  std::string children;
  for (pugi::xml_node c : sub.children("menuitem"))
    children += std::string(c.attribute("username").value()) + ":" + c.attribute("itemenabled").value() + ";";
  EXPECT_EQ(children, "Open:true;Off:false;");
  EXPECT_EQ(static_cast<int>(frame_->menuBar()->actions().size()), topLevel + 2) << "the item and its separator";

  // The plug-in now owns the made GUIDs: opening one reaches it (which refuses this one).
  try {
    Plugins().OpenForm("{B0000000-0000-0000-0000-00000000000B}", "<OPENFORM/>");
    ADD_FAILURE();
  } catch (const EVQ7EditorPluginException& e) {
    EXPECT_EQ(e.Message(), "Plugin error (code: 7): code 7 from the test plug-in");
  }
  // Clicking the made entry opens the plug-in's form in a view.
  menu_->FindMenuItemByGuid(kPluginForm)->trigger();
  ASSERT_EQ(Views(), 1);
  EXPECT_NE(gui_->FindView(4242), nullptr);

  // Again: the same items, none made, so the plug-in's list of made items is empty.
  ASSERT_EQ(AsPlugin("/vq7api/v1/userMainMenu.xml", request).Status, 200);
  EXPECT_EQ(static_cast<int>(frame_->menuBar()->actions().size()), topLevel + 2);
  try {
    Plugins().OpenForm("{B0000000-0000-0000-0000-00000000000B}", "<OPENFORM/>");
    ADD_FAILURE();
  } catch (const EVQ7EditorPluginException& e) {
    EXPECT_EQ(e.Message(), "No plugin with this formID: {B0000000-0000-0000-0000-00000000000B}");
  }
  // A body that is not XML is the server's failure.
  EXPECT_EQ(AsPlugin("/vq7api/v1/userMainMenu.xml", "<usermainmenu").Status, 500);
}

TEST_F(StationAPI, OpenWindowReportsEachWindowAndShowsAHandleInOneView) {
  struct Case {
    std::string body;
    int status;
    std::string answer;  // handle:status:failtext;...
  };
  auto window = [](const std::string& handle, const std::string& caption) {
    return "<window><whandle>" + handle + "</whandle><caption>" + caption + "</caption></window>";
  };
  const Case cases[] = {
      {"", 422, ""},
      {"not xml at all", 422, ""},
      {"<windows>" + window("77", "Nothing") + window("1001", "Plug-in \xE2\x98\x95") + "</windows>", 200,
       "77:fail:77 is not a valid window handle;1001:ok:;"},
      {"<windows>" + window("1001", "Again") + window("0", "Zero") + "</windows>", 200,
       "1001:ok:;0:fail:0 is not a valid window handle;"},
      {"<windows><window><whandle>1002</whandle></window></windows>", 500, ""},
      {"<windows>" + window("12x", "Bad") + "</windows>", 500, ""},
  };
  frame_->resize(900, 700);
  frame_->show();
  for (const Case& c : cases) {
    const THttpAnswer a = AsPlugin("/vq7api/v1/openWindow.xml", c.body);
    EXPECT_EQ(a.Status, c.status) << c.body << "\n" << a.Body;
    if (c.status != 200) continue;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(a.Body.c_str())) << a.Body;
    EXPECT_STREQ(doc.child("windowlist").attribute("version").value(), "1.0");
    std::string got;
    for (pugi::xml_node w : doc.child("windowlist").children("window"))
      got +=
          std::string(w.child_value("handle")) + ":" + w.child_value("status") + ":" + w.child_value("failtext") + ";";
    EXPECT_EQ(got, c.answer);
  }
  EXPECT_EQ(Views(), 1);
  TfmEmbeddedWindowView* view = gui_->FindView(1001);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle().toStdString(), "Plug-in \xE2\x98\x95") << "the first caption stays";
  EXPECT_EQ(frame_->MdiArea()->activeSubWindow()->widget(), view);
  uitest::SaveScreenshot(*frame_, "embedded-window-view");
}

TEST_F(StationAPI, WithoutAnX11ServerNoHandleIsAWindow) {
  // The platform's own windows, offscreen here.
  delete gui_;
  gui_ = new TStationGUI(*frame_, *menu_, MakePlatformForeignWindows());
  const THttpAnswer a = AsPlugin("/vq7api/v1/openWindow.xml",
                                 "<windows><window><whandle>4194304</whandle><caption>X</caption></window></windows>");
  EXPECT_NE(a.Body.find("<status>fail</status>"), std::string::npos) << a.Body;
  EXPECT_NE(a.Body.find("<failtext>4194304 is not a valid window handle</failtext>"), std::string::npos) << a.Body;
  EXPECT_EQ(Views(), 0);
}

TEST_F(StationAPI, ClosingReleasesARequestWaitingForTheGUIThread) {
  THttpAnswer answer;
  const std::string url = "http://127.0.0.1:" + std::to_string(server_->GetPort()) + "/vq7api/v1/userMainMenu.xml";
  // The request's call to the GUI thread is held when it arrives, as a busy
  // GUI thread would hold it: the request waits until the station closes.
  struct THold : QObject {
    std::atomic<bool> Arrived{false};
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::MetaCall) return false;
      Arrived = true;
      return true;
    }
  } hold;
  gui_->installEventFilter(&hold);
  std::thread client(
      [&] { answer = CurlRequest(temp_.Path(), url, "testplugin_u16.so", Plugins().Password(), "", true); });
  // Arrived alone may come before the caller starts waiting: wait for both.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(hold.Arrived && gui_->WaitingCalls() == 1) && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(hold.Arrived) << "the request reached the GUI thread";
  EXPECT_EQ(gui_->WaitingCalls(), 1) << "the request waits for the GUI thread";
  gui_->Close();
  server_.reset();  // waits for the request being served
  client.join();
  EXPECT_EQ(gui_->WaitingCalls(), 0) << "closing left the request waiting for the GUI thread";
  EXPECT_EQ(answer.Status, 500);
}

TEST_F(StationAPI, AViewAsksItsWindowToCloseOnceAndClosesWhenTheWindowGoes) {
  frame_->resize(900, 700);
  frame_->show();
  gui_->OpenWindow(1001, "A");
  gui_->OpenWindow(1002, "B");
  ASSERT_EQ(Views(), 2);
  // Sized with its panel.
  QMdiSubWindow* subA = frame_->MdiArea()->subWindowList().at(0);
  auto* a = qobject_cast<TfmEmbeddedWindowView*>(subA->widget());
  ASSERT_NE(a, nullptr);
  subA->resize(520, 410);
  subA->show();
  RunLoopUntil([&] { return a->Container()->size() == a->Panel()->size() && a->Panel()->width() > 400; });
  EXPECT_EQ(a->Container()->size(), a->Panel()->size());
  EXPECT_GT(a->Panel()->width(), 400) << a->Panel()->width() << " " << subA->width();

  subA->close();
  RunLoopUntil([&] { return Views() == 1; });
  EXPECT_EQ(windows_->Closed, std::vector<uint64_t>{1001});

  // The program ends its window itself: the view goes and asks nothing.
  windows_->Destroy(1002);
  RunLoopUntil([&] { return Views() == 0; });
  EXPECT_EQ(windows_->Closed, std::vector<uint64_t>{1001});
}

TEST_F(StationAPI, ServerInterfaceAnswersPortZeroWhileNoServerIsKnown) {
  const THttpAnswer a = Ask("/vq7api/v1/HTTPSServIntfInfo.xml", "", false);
  ASSERT_EQ(a.Status, 200);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(a.Body.c_str())) << a.Body;
  const pugi::xml_node root = doc.child("HTTPSServIntfInfo");
  EXPECT_STREQ(root.attribute("version").value(), "1.0");
  EXPECT_STREQ(root.attribute("IP").value(), "");
  EXPECT_STREQ(root.attribute("Port").value(), "0");
}

TEST_F(StationAPI, ExtensionsListEachFormOnceWithItsLastCaption) {
  auto entry = [](const char16_t* caption, const char* form, std::vector<std::string> types = {}) {
    TVQ7PluginMenuInfoItem item;
    item.menuItemDisplayTxt = caption;
    item.pluginFormGUIDCode = form;
    item.ItemTypes = std::move(types);
    return item;
  };
  gui_->AddExtensionsEntries({});
  EXPECT_TRUE(menu_->Action("bbPluginsDummyButton")->isVisible()) << "no plug-in entries";
  gui_->AddExtensionsEntries({entry(u"First", kPluginForm), entry(u"Orders", "{C0000000-0000-0000-0000-00000000000C}"),
                              entry(u"For items", "{D0000000-0000-0000-0000-00000000000D}", {"{T}"}),
                              entry(u"Coffee", kPluginForm)});
  std::string captions, names;
  for (QAction* a : menu_->Menu("bsPlugins")->actions())
    if (a->isVisible()) {
      captions += a->text().toStdString() + ";";
      names += a->objectName().toStdString() + ";";
    }
  EXPECT_EQ(captions, "Coffee;Orders;");
  EXPECT_EQ(names, "bbPluginButton0000;bbPluginButton0001;") << "numbered by line from 0";
  // An entry opens its form.
  for (QAction* a : menu_->Menu("bsPlugins")->actions())
    if (a->text() == "Coffee") a->trigger();
  EXPECT_NE(gui_->FindView(4242), nullptr);
  EXPECT_EQ(gui_->FindView(4242)->windowTitle().toStdString(), "Coffee");
}

// Item actions over loaded class infos and menu items.
class PluginItemActions : public StationAPI {
 protected:
  PluginItemActions() {
    StartBaseReferenceManager(false, "STATION1");
    // Marked loaded once its items are in, as a load does: a loaded
    // collection finds its infos through their order by class name.
    auto* infos = new TClassInfos();
    RefCollectionNames()[kClassInfosRefNo] = "CLASSINFOS";
    infos->SetName("CLASSINFOS");
    LoadedItem<TClassInfoItem>(infos, 7, [](TClassInfoItem* i) {
      i->SetNameOfClass(String32("TVQ7MenuItemUsual"));
      i->SetGUIDString("{C1000000-0000-0000-0000-000000000001}");
    });
    infos->MarkLoaded();
    auto* menu = RegisterLoaded(new TVQ7MenuItems(), kMenuItemsRefNo, "MENUITEMS");
    for (int32_t ident : {1, 2})
      dishes_.push_back(LoadedItem<TVQ7MenuItemUsual>(menu, ident, [&](TVQ7MenuItemUsual* d) {
        d->SetGUIDString("{D0000000-0000-0000-0000-00000000000" + std::to_string(ident) + "}");
      }));
  }
  ~PluginItemActions() override { StopBaseReferenceManager(); }
  std::vector<TReferentItem*> dishes_;
};

TEST_F(PluginItemActions, AnEntryWithItemTypesBecomesAnActionOnTheClassesItsInfosName) {
  TVQ7PluginMenuInfoItem entry;
  entry.menuItemDisplayTxt = u"Send to kitchen";
  entry.pluginFormGUIDCode = kPluginForm;
  entry.ItemTypes = {"{c1000000-0000-0000-0000-000000000001}", "{C9000000-0000-0000-0000-000000000009}"};
  gui_->AddExtensionsEntries({entry});
  EXPECT_TRUE(menu_->Action("bbPluginsDummyButton")->isVisible()) << "no Extensions entry for it";
  ASSERT_EQ(GetRefEditActions().size(), 1u);
  TRefEditActionCommon* action = GetRefEditActions().front();
  EXPECT_EQ(action->GetItemClasses(), std::vector<TClass>{TVQ7MenuItemUsual::StaticClass()})
      << "one class of two GUIDs";
  EXPECT_TRUE(action->SupportsClass(TVQ7MenuItemUsual::StaticClass()));

  TRefEditActionInfo info;
  info.Items = dishes_;
  info.Area = 2;
  info.Visible = true;
  action->RunUpdate(info);
  EXPECT_EQ(info.Caption, "Send to kitchen");
  action->RunExecute(info);
  // Two items of one class: one ITEM, for the second.
  EXPECT_EQ(LastOpenForm(), std::string("<OPENFORM version=\"1.0\" openformguid=\"") + kPluginForm +
                                "\" fromformguid=\"fromFormGUID\"><ITEMSLIST><ITEM "
                                "itemtype=\"{C1000000-0000-0000-0000-000000000001}\" "
                                "itemguid=\"{D0000000-0000-0000-0000-000000000002}\"/></ITEMSLIST></OPENFORM>");
  ASSERT_NE(gui_->FindView(4242), nullptr);
  EXPECT_EQ(gui_->FindView(4242)->windowTitle().toStdString(), "Send to kitchen");
}

// The report server the program works with, known to the references.
class ServerInterface : public StationAPI {
 protected:
  ServerInterface() {
    StartBaseReferenceManager(false, "STATION1");
    auto* servers = RegisterLoaded(new TVQReportServers(), kReportServersRefNo, "REPORTSERVERS");
    LoadedItem<TVQReportServer>(servers, 3, [](TVQReportServer* s) {
      s->FNetworkName = SNString("REFSRV");
      s->SetHTTPServPort(THTTPPort(8443));
    });
    // An item without a port of its own: its HTTP interface is its station port.
    LoadedItem<TVQReportServer>(servers, 4, [](TVQReportServer* s) {
      s->FNetworkName = SNString("SHARED");
      s->SetHTTPServPort(THTTPPort(0));
    });
    TNetSettings settings;
    settings.StationName = "STATION1";
    settings.Listen = false;
    settings.Servers = {{"SHARED", "127.0.0.1:4711"}};
    kernel_ = std::make_unique<TNetKernel>(settings);
    SetNetKernel(kernel_.get());
  }
  ~ServerInterface() override {
    SetNetKernel(savedKernel_);
    RefServerName = saved_;
    StopBaseReferenceManager();
  }
  std::string saved_ = RefServerName;
  TNetKernel* savedKernel_ = NetKernel();
  std::unique_ptr<TNetKernel> kernel_;
};

TEST_F(ServerInterface, AKnownServerGivesItsPortAndWhyItsAddressIsMissing) {
  struct Case {
    const char* server;
    const char* ip;
    const char* port;
  };
  const Case cases[] = {{"refsrv", "Unable to load connection info", "8443"},
                        {"OTHER", "", "0"},
                        {"shared", "Unable to load connection info", "4711"}};
  for (const Case& c : cases) {
    RefServerName = c.server;
    const THttpAnswer a = Ask("/vq7api/v1/HTTPSServIntfInfo.xml", "", false);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(a.Body.c_str())) << a.Body;
    EXPECT_STREQ(doc.child("HTTPSServIntfInfo").attribute("IP").value(), c.ip) << c.server;
    EXPECT_STREQ(doc.child("HTTPSServIntfInfo").attribute("Port").value(), c.port) << c.server;
  }
}

}  // namespace
}  // namespace vq::test
