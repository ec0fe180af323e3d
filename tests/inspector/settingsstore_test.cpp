// What a settings dialog keeps in user.ini: the item's published properties
// in class order that the item agrees to store, never a password.
#include <gtest/gtest.h>

#include "core/values/vqclass.h"
#include "inspector/settings/settingsstore.h"
#include "rtl/classes.h"

namespace vq::test {
namespace {

class TLinkSettings : public TPersistent {
  VQ_OBJECT(TLinkSettings, TPersistent)
 public:
  std::string FServer;
  TPasswordString FPassword;
  int FPort = 0;
};

class TExportSettings : public TLinkSettings {
  VQ_OBJECT(TExportSettings, TLinkSettings)
 public:
  TPasswordString FCryptKey;
  int FTimeout = 0;
};

}  // namespace
}  // namespace vq::test

using vq::test::TExportSettings;
using vq::test::TLinkSettings;
VQ_BEGIN_CLASS(TLinkSettings)
VQ_PROP(Server, &TLinkSettings::FServer, &TLinkSettings::FServer);
VQ_PROP(Password, &TLinkSettings::FPassword, &TLinkSettings::FPassword);
VQ_PROP(Port, &TLinkSettings::FPort, &TLinkSettings::FPort);
VQ_END_CLASS
VQ_BEGIN_CLASS(TExportSettings)
VQ_PROP(CryptKey, &TExportSettings::FCryptKey, &TExportSettings::FCryptKey);
VQ_PROP(Timeout, &TExportSettings::FTimeout, &TExportSettings::FTimeout);
VQ_END_CLASS

namespace vq::test {
namespace {

using TNames = std::vector<std::string>;

TEST(SettingsStore, PasswordsStayOutWhateverTheItemAnswers) {
  ASSERT_EQ(TExportSettings::StaticClass()->FindProperty("Password")->PropType, TypeInfo_TPasswordString());
  const auto all = [](const std::string&) { return true; };
  const auto notPort = [](const std::string& name) { return name != "Port"; };
  const struct {
    TClass cls;
    std::function<bool(const std::string&)> store;
    TNames expected;
  } cases[] = {
      {TLinkSettings::StaticClass(), all, {"Server", "Port"}},
      {TLinkSettings::StaticClass(), nullptr, {"Server", "Port"}},
      {TExportSettings::StaticClass(), all, {"Server", "Port", "Timeout"}},
      {TExportSettings::StaticClass(), notPort, {"Server", "Timeout"}},
      {TExportSettings::StaticClass(), [](const std::string&) { return false; }, {}},
      {nullptr, all, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingsStoredProperties(c.cls, c.store), c.expected) << (c.cls ? c.cls->ClassName() : "none");
}

}  // namespace
}  // namespace vq::test
