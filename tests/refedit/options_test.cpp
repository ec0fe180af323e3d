// The editor's option bits from system parameters, the "fc" switch and the
// form's mask.
#include <gtest/gtest.h>

#include <map>

#include "refedit/window/editoptions.h"

namespace vq::test {
namespace {

// The parameters of the running case; missing ones answer their fallback.
std::map<int32_t, bool>& Params() {
  static std::map<int32_t, bool> params;
  return params;
}
bool ReadParam(int32_t ident, bool fallback) {
  auto found = Params().find(ident);
  return found == Params().end() ? fallback : found->second;
}

TEST(EditorOptions, ParametersMaskAndSwitch) {
  struct Case {
    const char* what;
    std::map<int32_t, bool> params;
    uint8_t mask;
    bool fc;
    uint8_t expected;
  } cases[] = {
      {"no parameters: 305 defaults on", {}, 0, false, 0x80},
      {"305 off", {{305, false}}, 0, false, 0x00},
      {"all parameters on", {{79, true}, {273, true}, {298, true}, {305, true}}, 0, false, 0xE1},
      {"the mask switches parameter bits off", {{79, true}, {273, true}, {298, true}}, 0xE1, false, 0x00},
      {"the switch sets 0x20 despite the mask", {}, 0x20, true, 0xA0},
      {"the switch alone", {{305, false}}, 0, true, 0x20},
      {"form-only bits in the mask change nothing", {{79, true}}, 0x1C, false, 0x81},
  };
  for (const Case& c : cases) {
    Params() = c.params;
    EXPECT_EQ(BaseEditorOptions(c.mask, &ReadParam, c.fc), c.expected) << c.what;
  }
  Params().clear();
}

TEST(EditorOptions, CommandLineSwitch) {
  struct Case {
    std::vector<std::string> args;
    bool found;
  } cases[] = {
      {{"-fc"}, true},   {{"/FC"}, true},   {{"x", "-Fc"}, true}, {{"fc"}, false},
      {{"-fcx"}, false}, {{"--fc"}, false}, {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindCmdLineSwitch(c.args, "fc"), c.found) << (c.args.empty() ? "" : c.args.back());
}

TEST(EditorOptions, ProgramArgumentsReachTheOptions) {
  ProgramArgumentsHook.Set([] { return std::vector<std::string>{"/fc"}; });
  EXPECT_TRUE(BaseEditorOptions(0x20) & eoCheckOnChange);
  ProgramArgumentsHook.Reset();
  // Without parameters loaded: no 0x20 unless the switch is given.
  EXPECT_FALSE(BaseEditorOptions(0) & eoCheckOnChange);
}

}  // namespace
}  // namespace vq::test
