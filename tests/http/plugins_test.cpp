// The plug-in manager over the test plug-in's variants copied into a
// plug-in folder of the test's own: what each plug-in receives, the menus in
// both encodings, the plug-ins that are skipped, error texts and opening forms.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <pugixml.hpp>
#include <regex>
#include <string>
#include <vector>

#include "http/pluginsmgr.h"
#include "rtl/unicode.h"
#include "support/tempfolder.h"

extern const char VQ_TEST_PLUGINS_DIR[];

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFormGUID = "{11111111-2222-3333-4444-555555555555}";

class PluginManager : public ::testing::Test {
 protected:
  // Copies the named variants into the plug-in folder.
  void Install(std::initializer_list<const char*> variants) {
    for (const char* v : variants)
      fs::copy_file(fs::path(VQ_TEST_PLUGINS_DIR) / (std::string("testplugin_") + v + ".so"),
                    folder_ / (std::string("testplugin_") + v + ".so"));
  }
  // What the loaded copy in the plug-in folder received (0 context, 1 interface, 2 open form).
  std::string Received(const char* variant, int which) {
    void* module = dlopen((folder_ / (std::string("testplugin_") + variant + ".so")).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module) return "(not loaded)";
    auto received = reinterpret_cast<const char* (*)(int)>(dlsym(module, "testPluginReceived"));
    std::string text = received(which);
    dlclose(module);
    return text;
  }

  test::TTempFolder temp_;
  fs::path folder_ = [this] {
    fs::path p = fs::path(temp_.Path()) / "plugins";
    fs::create_directories(p);
    return p;
  }();
  TVQ7PluginContextUser user_{.UserId = 17,
                              .RoleGUID = "{R}",
                              .UserGUID = "{U}",
                              .UserName = "Анна",
                              .PasswordHash = "0123456789ABCDEF0123456789ABCDEF",
                              .UseAltLang = true};
};

TEST_F(PluginManager, HandsEachPluginItsContextAndReadsMenusInBothEncodings) {
  Install({"u16", "u8"});
  TVQ7EditorPluginsManager manager;
  manager.LoadFromFolder(folder_.string(), user_, 8123);
  EXPECT_EQ(manager.LoadedFileNames(), (std::vector<std::string>{"testplugin_u16.so", "testplugin_u8.so"}));

  EXPECT_EQ(Received("u16", 0),
            "<VQCONTEXT version=\"1.0\"><VQCONTEXT/><USER user_id=\"17\" user_name=\"Анна\" user_guid=\"{U}\" "
            "hash_pass=\"0123456789ABCDEF0123456789ABCDEF\" role_guid=\"{R}\" use_alt_lang=\"1\"/></VQCONTEXT>");
  const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
  EXPECT_TRUE(std::regex_match(manager.Password(), guid)) << manager.Password();
  EXPECT_EQ(Received("u8", 1),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VQ7PLUGININFO>\r\n"
            "<HTTPINTERFACE httphost=\"127.0.0.1\" httpport=\"8123\" username=\"testplugin_u8.so\" "
            "password=\"" +
                manager.Password() + "\" httppath=\"/vq7api/v1/\"/>\r\n</VQ7PLUGININFO>");

  const TVQ7PluginMenuInfoList menu = manager.GetMenuInfo();
  ASSERT_EQ(menu.size(), 2u);  // the entry that does not convert is left out of each
  for (const TVQ7PluginMenuInfoItem& m : menu) {
    EXPECT_EQ(m.menuItemDisplayTxt, u"\u041a\u043e\u0444\u0435 \u2615");
    EXPECT_EQ(m.pluginFormGUIDCode, kFormGUID);
    EXPECT_EQ(m.menuParentsGUIItem, kFormGUID);
    EXPECT_EQ(m.pluginFormIconData, "hello");
    EXPECT_EQ(m.ItemTypes.size(), 2u);
  }
  EXPECT_EQ(fs::path(menu[0].pluginsDLLFileName).filename(), "testplugin_u16.so");

  // The API's credentials: a loaded plug-in's file name and this run's password.
  struct Login {
    std::string user, password;
    bool ok;
  };
  const Login logins[] = {{"testplugin_u8.so", manager.Password(), true},
                          {"TESTPLUGIN_U16.SO", manager.Password(), true},
                          {"testplugin_u8.so", kDefaultStaticHTTPUserPass, false},
                          {"testplugin_u8.so", manager.Password().substr(1), false},
                          {"testplugin_u8.so", "", false},
                          {"other.so", manager.Password(), false},
                          {"", "", false}};
  for (const Login& l : logins)
    EXPECT_EQ(manager.CheckCredentials(l.user, l.password), l.ok) << l.user << " " << l.password.size();

  // Another manager (another run) makes another password; the setting's value stays.
  EXPECT_NE(TVQ7EditorPluginsManager().Password(), manager.Password());
  EXPECT_EQ(TVQ7EditorPluginsManager(kDefaultStaticHTTPUserPass).Password(), kDefaultStaticHTTPUserPass);
}

TEST_F(PluginManager, SkipsLibrariesThatFailAndAnyOutsideTheFolder) {
  Install({"u16", "noopenform", "badmenu", "menufails", "nomenu"});
  // A link to a library elsewhere and a library in a subfolder are not plug-ins of this folder.
  fs::create_directories(folder_ / "sub");
  fs::copy_file(fs::path(VQ_TEST_PLUGINS_DIR) / "testplugin_u8.so", folder_ / "sub" / "testplugin_u8.so");
  fs::create_symlink(fs::path(VQ_TEST_PLUGINS_DIR) / "testplugin_u8.so", folder_ / "linked.so");
  TVQ7EditorPluginsManager manager;
  manager.LoadFromFolder(folder_.string(), user_, 0);
  EXPECT_EQ(manager.LoadedFileNames(), (std::vector<std::string>{"testplugin_nomenu.so", "testplugin_u16.so"}));
  EXPECT_EQ(manager.GetMenuInfo().size(), 1u);  // the plug-in without a menu adds none
  EXPECT_EQ(Received("u8", 0), "(not loaded)");
  // A folder that does not exist loads nothing.
  TVQ7EditorPluginsManager none;
  none.LoadFromFolder((folder_ / "missing").string(), user_, 0);
  EXPECT_TRUE(none.LoadedFileNames().empty());
}

TEST_F(PluginManager, OpensFormsOfTheOwningPluginAndReportsItsErrors) {
  Install({"u16", "errtxtna"});
  TVQ7EditorPluginsManager manager;
  manager.LoadFromFolder(folder_.string(), user_, 0);
  const std::string xml = PluginOpenFormXML(kFormGUID, {{"{T1}", "{I1}"}, {"{T2}", "{I2}"}, {"{T1}", "{I3}"}});
  EXPECT_EQ(xml, std::string("<OPENFORM version=\"1.0\" openformguid=\"") + kFormGUID +
                     "\" fromformguid=\"fromFormGUID\"><ITEMSLIST><ITEM itemtype=\"{T1}\" itemguid=\"{I3}\"/>"
                     "<ITEM itemtype=\"{T2}\" itemguid=\"{I2}\"/></ITEMSLIST></OPENFORM>");
  EXPECT_EQ(manager.OpenForm("{11111111-2222-3333-4444-555555555555}", xml), 4242u);
  // The first owner in load order (by name) opened it.
  EXPECT_EQ(Received("errtxtna", 2), xml);
  EXPECT_EQ(Received("u16", 2), "");

  struct Case {
    const char* dll;
    const char* message;
  };
  // A form the plug-in owns through the API but refuses to open: its own error text, or "N/A".
  const Case cases[] = {{"testplugin_u16.so", "Plugin error (code: 7): code 7 from the test plug-in"},
                        {"testplugin_errtxtna.so", "Plugin error (code: 7): N/A"}};
  for (const Case& c : cases) {
    TVQ7EditorPluginsManager one;
    one.LoadFromFolder(folder_.string(), user_, 0);
    for (const char* other : {"testplugin_u16.so", "testplugin_errtxtna.so"})
      one.SetPluginMenuItems(
          other, std::string(other) == c.dll ? std::vector<std::string>{"{API-FORM}"} : std::vector<std::string>{});
    try {
      one.OpenForm("{api-form}", PluginOpenFormXML("{API-FORM}", {}));
      ADD_FAILURE() << c.dll;
    } catch (const EVQ7EditorPluginException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  try {
    manager.OpenForm("{99999999-0000-0000-0000-000000000000}", xml);
    ADD_FAILURE();
  } catch (const EVQ7EditorPluginException& e) {
    EXPECT_EQ(e.Message(), "No plugin with this formID: {99999999-0000-0000-0000-000000000000}");
  }
}

TEST_F(PluginManager, LoadPluginsMakesTheManagerOnceAndStartsTheServerForIt) {
  Install({"u8"});
  ASSERT_EQ(EditorPluginsManager(), nullptr);
  int starts = 0;
  auto start = [&starts] {
    ++starts;
    return 9001;
  };
  EXPECT_EQ(LoadPlugins(folder_.string(), user_, kDefaultStaticHTTPUserPass, start).size(), 1u);
  ASSERT_NE(EditorPluginsManager(), nullptr);
  EXPECT_EQ(EditorPluginsManager()->Port(), 9001);
  EXPECT_EQ(EditorPluginsManager()->Password(), kDefaultStaticHTTPUserPass);
  EXPECT_NE(Received("u8", 1).find("httpport=\"9001\""), std::string::npos);
  EXPECT_TRUE(LoadPlugins(folder_.string(), user_, "", start).empty());
  EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace vq
