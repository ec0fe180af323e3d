// The data export's operation words and steps, by its options and by whether
// the chosen configuration has a root.
#include "shell/adoexport.h"

#include <gtest/gtest.h>

namespace vq::shelltest {
namespace {

TEST(ADOExport, TheOperationWordFollowsTheOptionsAndTheRootConfiguration) {
  const struct {
    uint8_t options;
    int32_t root;
    int32_t word;
  } cases[] = {
      {kADOExportDefaultOptions, 5, 32 | 1024},
      {kADOExportDefaultOptions, -1, 32 | 1024 | 6164},
      {adoStructureOnly, 5, 1 | 1024},
      {adoTableCopyMode, 5, 0},
      {adoStructureOnly | adoDescription | adoTableCopyMode, -1, 1 | 32 | 6164},
      {0, -1, 1024 | 6164},
  };
  for (const auto& c : cases) EXPECT_EQ(ADOExportOperationWord(c.options, c.root), c.word) << int(c.options);
  // 6164 is bits 2, 4, 11 and 12.
  EXPECT_EQ(kADONoRootWord, (1 << 2) | (1 << 4) | (1 << 11) | (1 << 12));
}

TEST(ADOExport, TheStepsRunPerDatabaseThenTheFollowUps) {
  using Steps = std::vector<std::tuple<std::string, std::string, int32_t>>;
  auto steps = [](uint8_t options, int32_t root) {
    Steps out;
    for (const TADOExportStep& s : ADOExportSteps(options, root)) out.emplace_back(s.Message, s.BaseName, s.Word);
    return out;
  };
  EXPECT_EQ(steps(kADOExportDefaultOptions, 5), (Steps{{"Exporting references DB...", "vq7", 1056},
                                                       {"Exporting checks DB...", "CheckBase", 1056},
                                                       {"Exporting logbook DB...", "vq7log", 1056},
                                                       {"Creating Tessary objects...", "", 256}}));
  // Without a root configuration the follow-ups are not offered.
  EXPECT_EQ(steps(adoExportVQ7db | adoConfigureParameters | adoCreateVQObjects, -1),
            (Steps{{"Exporting references DB...", "vq7", 1024 | 6164}}));
  EXPECT_EQ(EffectiveADOOptions(kADOExportDefaultOptions, -1), kADOExportDefaultOptions & ~adoCreateVQObjects);
  EXPECT_EQ(steps(adoConfigureParameters, 5), (Steps{{"Configuring Tessary parameters...", "", 128}}));
  // Nothing chosen: no step, only the closing message is left.
  EXPECT_TRUE(steps(0, 5).empty());
  const TADOExportStep test = ADOConnectionTestStep();
  EXPECT_EQ(test.BaseName, "");
  EXPECT_EQ(test.Word, 0);
}

}  // namespace
}  // namespace vq::shelltest
