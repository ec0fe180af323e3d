// The sequence headers as a user meets them: the modifiers of a group
// ordered by name say so above the rows, and a click on that header brings back the
// sequence; the taxes' tree stands in its sequence under its own header.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class SequenceScenario : public Scenario {};

bool Has(const std::string& answer, const std::string& part) { return answer.find(part) != std::string::npos; }

TEST_F(SequenceScenario, TheHeaderTellsTheOrderAndAClickReturnsToTheSequence) {
  const std::string sequence = "Rare|Medium rare|Medium|Medium well|Well done|Blue";
  ASSERT_TRUE(A().Do({"menu Menu/Modifiers", "tree Doneness", "until 5 rows => " + sequence}));
  EXPECT_TRUE(Has(A().Ask("buttons"), "Items sequence editing mode"));
  // The arrange entries order what has the focus: the rows, once one is clicked.
  ASSERT_TRUE(A().Do({"row Rare", "action By Name"}));
  EXPECT_TRUE(A().Do({"until 5 rows => Blue|Medium|Medium rare|Medium well|Rare|Well done"}));
  const std::string header = "Sort order by Name (click to proceed to sequence editing mode)";
  EXPECT_TRUE(Has(A().Ask("buttons"), header));
  ASSERT_TRUE(A().Do({"button " + header, "until 5 rows => " + sequence}));
  EXPECT_TRUE(Has(A().Ask("buttons"), "Items sequence editing mode"));
  ASSERT_TRUE(A().Do({"close", "menu Money/Taxes"}));
  EXPECT_TRUE(Has(A().Ask("buttons"), "Groups sequence editing mode"));
}

}  // namespace
}  // namespace vq::test
