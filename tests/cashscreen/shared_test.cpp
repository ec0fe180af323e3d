#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bshared.h"
#include "cashscreen/bstatictext.h"
#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "logcapture.h"
#include "rtl/scopeguard.h"
#include "ui/stdhooks.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

TEST(ClassIndex, FirstExactOrAncestorEntry) {
  const TClass base = TBasePanel::StaticClass(), button = TGButton::StaticClass(), text = TGStaticText::StaticClass();
  struct Case {
    const char* Name;
    TClass Cls;
    std::vector<TClass> Classes;
    int Flags, Expected;
  } cases[] = {
      {"an ancestor comes first", button, {base, button}, 0, 0},
      {"exact only", button, {base, button}, kClassIndexExact, 1},
      {"no relation", text, {button}, 0, -1},
      {"an ancestor does not match its descendant", base, {button}, 0, -1},
      {"null entries are skipped", button, {nullptr, base}, 0, 1},
      {"a null class matches only a null entry", nullptr, {base, nullptr}, 0, 1},
      {"a null class and no null entry", nullptr, {base}, 0, -1},
      {"empty list", button, {}, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassIndexInArray(c.Cls, c.Classes, c.Flags), c.Expected) << c.Name;
  TGButton b;
  EXPECT_EQ(ObjectClassIndexInArray(&b, {text, base}), 1);
  EXPECT_EQ(ObjectClassIndexInArray(nullptr, {text, nullptr}), 1);
}

bool EndsWith(const std::string& line, const std::string& tail) {
  return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(DebugMessageWriter, BracketsAnOperationOnlyWhenTheCodeIsLogged) {
  auto log = std::make_shared<test::TLogLines>();
  SetLogWriter(0, log);
  ScopeExit restore([] {
    SetLogWriter(0, nullptr);
    IgnoreErrors({TDebugMessageWriter::kCode});
  });
  { TDebugMessageWriter scope(TDebugMessageWriter::kCode, "load %s", {std::string("hall 3")}); }
  EXPECT_TRUE(log->Take().empty()) << "code 81 is ignored from the start";

  ErrorKernel().ClearErrorSpecials(TDebugMessageWriter::kCode);
  {
    TDebugMessageWriter scope(TDebugMessageWriter::kCode, "load %s %d", {std::string("hall"), 3});
    const std::vector<std::string> started = log->Take();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(EndsWith(started[0], "start load hall 3")) << started[0];
  }
  const std::vector<std::string> ended = log->Take();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(EndsWith(ended[0], "end load hall 3")) << ended[0];
}

// Colours the components draw with: plain, system and scheme colours through
// the colour conversion (whose scheme lookup the start-up installs), and the
// panel defaults SetupSchemeDefaults puts on scheme entries.
TEST(SchemeColours, ComponentsResolveThroughTheColourConversion) {
  EnsureApplication();
  const TPanelDefaults saved = PanelDefaults();
  ColorSchemeHook.Set([](int index) { return index == 102 ? std::optional<TColor>(0x0000FF) : std::nullopt; });
  ScopeExit restore([saved] {
    PanelDefaults() = saved;
    ColorSchemeHook.Reset();
  });
  const auto none = static_cast<std::int32_t>(clNone);
  struct Case {
    const char* Name;
    std::int32_t Colour, Default;
    TColor Expected;
  } cases[] = {
      {"plain", 0x00123456, none, 0x123456},
      {"system button face", static_cast<std::int32_t>(0xFF00000F), none, PlatformSystemColor(15)},
      {"mapped scheme entry", SchemeColorValue(102), none, 0x0000FF},
      {"unmapped scheme entry: the platform's", SchemeColorValue(140), none, PlatformSystemColor(140)},
      {"none takes the default", none, 0x00ABCDEF, 0xABCDEF},
      {"the default resolves too", none, SchemeColorValue(102), 0x0000FF},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveColor(c.Colour, c.Default), c.Expected) << c.Name;

  SetupSchemeDefaults();
  TGPanel panel;
  EXPECT_EQ(panel.ColorValue(), SchemeColorValue(102));
  EXPECT_EQ(panel.BorderColor().Value(), SchemeColorValue(100));
  EXPECT_EQ(ResolveColor(panel.ColorValue()), 0x0000FFu) << "a new panel's face follows the scheme";
}

}  // namespace
}  // namespace vq
