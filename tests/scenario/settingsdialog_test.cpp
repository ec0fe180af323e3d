// A plugin's configuration in the settings dialog as a user meets it: the
// caption and help text of the row in focus show under the rows.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class SettingsDialogScenario : public Scenario {};

TEST_F(SettingsDialogScenario, TheFocusedParametersHelpShowsUnderTheRows) {
  ASSERT_TRUE(
      A().Do({"menu Service/Plugins configurations", "tree Loyalty service/Loyalty branch", "row Riverside loyalty"}));
  const std::string opened = A().Ask("edit Config RAWXML");
  ASSERT_TRUE(StartsWith(opened, "OK dialog Loyalty branch: Riverside loyalty")) << opened;
  const struct {
    const char* row;
    const char* help;
  } rows[] = {{"Port", "Port:: Port of the loyalty service"}, {"Server", "Server:: Server of the loyalty service"}};
  for (const auto& r : rows) {
    ASSERT_TRUE(A().Do({std::string("current ") + r.row}));
    EXPECT_EQ(A().Ask("dialog"), std::string("OK Loyalty branch: Riverside loyalty: ") + r.help);
  }
  EXPECT_TRUE(A().Do({"button Cancel", "until 5 window => Plugins configurations"}));
}

}  // namespace
}  // namespace vq::test
