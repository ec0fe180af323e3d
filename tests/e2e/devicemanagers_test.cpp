// Two managers on the demo chain set up one cash station's devices: A plugs
// a host and a printer into "Cash 2", answers Yes to the printer's logical
// device and saves; B's devices editor then shows the new device and its
// device tree the modules, while B could not change the station A held.
// A test station reads the stored configuration and the device's module,
// and a template of the printer's values saved by A is loaded by B.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editmanagers.h"

extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class DeviceManagers : public EditManagers {
 protected:
  DeviceManagers() : EditManagers("vqe2edev") {}

  // The devices editor on "Cash 2", its Drivers tab showing.
  static std::string OpenCash2(TChildProcess& station) {
    EXPECT_EQ(station.Ask("form TfmDevices").rfind("OK", 0), 0u);
    EXPECT_EQ(station.Ask("group 71 2"), "OK");
    return station.Ask("devtree");
  }
};

TEST_F(DeviceManagers, APrinterPluggedAndSavedByOneManagerReachesTheOtherAndItsTemplateTravels) {
  auto a = Manager("A", true);
  auto b = Manager("B", true);
  ASSERT_EQ(OpenCash2(*a), "OK ");
  ASSERT_EQ(OpenCash2(*b), "OK ");

  // A: the host on the top level, then the receipt printer into its first
  // COM slot (the row after the host); the printer's device is made.
  ASSERT_EQ(a->Ask("answer yes"), "OK");
  const std::string hosted = a->Ask("devplug VQHOST.DLL -1");
  ASSERT_EQ(hosted.rfind("OK Cash station host", 0), 0u) << hosted;
  const std::string plugged = a->Ask("devplug VQPRN.DLL 1");
  ASSERT_NE(plugged.find("Receipt printer"), std::string::npos) << plugged;
  EXPECT_EQ(a->Ask("held 71"), "OK 2");
  EXPECT_NE(a->Ask("questions").find("Do you want to add logical device for module"), std::string::npos);

  // B cannot change the station A holds: its tree stays empty.
  const std::string refused = b->Ask("devplug VQHOST.DLL -1");
  EXPECT_EQ(refused.rfind("ERR", 0), 0u) << refused;
  EXPECT_EQ(b->Ask("devtree"), "OK ");

  ASSERT_EQ(a->Ask("save"), "OK");
  EXPECT_EQ(a->Ask("held 71"), "OK");
  ASSERT_EQ(a->Ask("devselect VQPRN.DLL").rfind("OK", 0), 0u);
  const std::string linked = a->Ask("devlinked");
  ASSERT_GT(linked.size(), 3u) << "the printer's logical device is made: " << linked;
  const std::string device = linked.substr(3);

  // B's editor follows: the tree shows the modules A stored.
  std::string last;
  EXPECT_TRUE(AnswersEventually(*b, "devtree", plugged, &last)) << last;

  // The stored configuration and the printer's logical device.
  auto reader = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, StationIni("T", false), 60000);
  ASSERT_EQ(reader->ReadLine().value_or(""), "READY");
  ASSERT_EQ(reader->Ask("login Admin " + password_).rfind("OK 1 ", 0), 0u);
  EXPECT_EQ(reader->Ask("stationmodules CASHES 2"), "OK VQHOST.DLL#0,VQPRN.DLL#0");
  EXPECT_EQ(reader->Ask("devicemodule DEVICES " + device), "OK VQPRN.DLL#0");

  // A keeps the printer's values as "Kitchen"; B loads them into its printer.
  ASSERT_EQ(a->Ask("devselect VQPRN.DLL").rfind("OK", 0), 0u);
  ASSERT_EQ(a->Ask("devvalue 1 9600"), "OK 9600");
  ASSERT_EQ(a->Ask("devtemplate save VQPRN.DLL:Kitchen"), "OK");
  ASSERT_EQ(a->Ask("undo"), "OK");
  ASSERT_EQ(b->Ask("devselect VQPRN.DLL").rfind("OK", 0), 0u);
  EXPECT_EQ(b->Ask("devvalue 1"), "OK ");
  ASSERT_EQ(b->Ask("devtemplate load VQPRN.DLL:Kitchen"), "OK");
  EXPECT_EQ(b->Ask("devvalue 1"), "OK 9600");
  EXPECT_EQ(b->Ask("held 71"), "OK 2") << "the loaded values put the station into editing";
}

}  // namespace
}  // namespace vq::test
