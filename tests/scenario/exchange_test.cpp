// The XML exchange as a manager uses it: a dish put into the "XML
// Import/export" window from the menu editor's actions, saved to a file, and
// that file loaded back into the same window, which then offers the import.
#include <filesystem>
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class XMLExchangeScenario : public Scenario {};

TEST_F(XMLExchangeScenario, AFileJustSavedFromTheWindowLoadsBackIntoIt) {
  const std::string file = folder_.File("caesar.xml");
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Salads", "row Caesar salad", "action Save item(-s) to XML file...",
                      "until 10 window => XML Import/export"}));
  // The dish's link under its group's link, chosen as a user looks at what the window holds.
  ASSERT_TRUE(A().Do({"tree Item 0/Salads", "row Caesar salad", "until 5 inspect Obj ID => 81"}));
  const std::string save = A().Ask("action Save XML File");
  ASSERT_TRUE(StartsWith(save, "OK dialog ")) << save;
  ASSERT_TRUE(A().Do({"file " + file}));
  ASSERT_TRUE(std::filesystem::exists(file));

  const std::string load = A().Ask("action Load XML File");
  ASSERT_TRUE(StartsWith(load, "OK dialog ")) << load;
  ASSERT_TRUE(A().Do({"file " + file}));
  // Loaded over the links it showed, the window offers the import instead of
  // another save or load and lists what the file holds: the dish and its group.
  EXPECT_TRUE(A().Do({"until 10 enabled Add items => enabled", "until 5 enabled Load XML File => disabled",
                      "until 5 window => XML Import/export", "until 10 rows => Caesar salad|Salads"}));
}

}  // namespace
}  // namespace vq::test
