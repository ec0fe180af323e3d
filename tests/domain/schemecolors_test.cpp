// Scheme colours: entries of 100 and above follow the current colour scheme
// (chosen, else scheme 1), fall back to the default table up to 135, and
// answer black before the colour schemes are loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "collection_fixture.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/schemecolors.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class SchemeColorsTest : public DomainFixture {
 protected:
  TVQ7ColorScheme* AddScheme(TVQ7ColorSchemes* schemes, std::int32_t ident,
                             std::initializer_list<std::pair<std::int32_t, std::int32_t>> entries) {
    auto* scheme = static_cast<TVQ7ColorScheme*>(schemes->CreateItem(ident));
    for (const auto& [entry, colour] : entries)
      static_cast<TVQ7ColorSchemeDetail*>(scheme->GetDetails()->CreateItem(entry))->FMappedValue = colour;
    return scheme;
  }
};

TEST_F(SchemeColorsTest, EntriesFollowTheCurrentSchemeThenTheDefaults) {
  auto* schemes = RegisterLoaded<TVQ7ColorSchemes>(kColorSchemesRefNo, "COLORSCHEMES");
  AddScheme(schemes, 1, {{102, 0x123456}, {140, 0x00AA00}});
  AddScheme(schemes, 7, {{102, 0x654321}});
  struct Case {
    std::int32_t chosen;
    std::int32_t entry;
    std::optional<std::uint32_t> colour;
  };
  const Case cases[] = {
      {0, 15, std::nullopt},   // a system colour of the platform
      {0, 99, std::nullopt},   //
      {0, 102, 0x123456},      // scheme 1's own entry
      {0, 104, 0x0000FF},      // default: red
      {0, 135, 0xFFFFFF},      // the last default: white
      {0, 136, std::nullopt},  // beyond the defaults
      {0, 140, 0x00AA00},      // beyond the defaults, but the scheme has it
      {7, 102, 0x654321},      // the chosen scheme
      {7, 140, std::nullopt},  // the chosen scheme lacks it: scheme 1 is not asked
      {9, 102, 0xC0C0C0},      // a chosen scheme that does not exist: the defaults (silver)
      {9, 100, 0x000000},      //
  };
  for (const Case& c : cases) {
    SetCurrentColorScheme(c.chosen);
    EXPECT_EQ(SchemeColor(c.entry), c.colour) << "scheme " << c.chosen << ", entry " << c.entry;
  }
  SetCurrentColorScheme(7);
  EXPECT_EQ(CurrentColorScheme()->GetIdent(), 7);
  SetCurrentColorScheme(0);
  EXPECT_EQ(CurrentColorScheme()->GetIdent(), 1);
}

TEST_F(SchemeColorsTest, BlackUntilTheSchemesAreLoaded) {
  EXPECT_EQ(SchemeColor(104), 0x000000u) << "no colour-scheme collection";
  auto* schemes = RegisterLoaded<TVQ7ColorSchemes>(kColorSchemesRefNo, "COLORSCHEMES");
  schemes->MarkUnloaded();
  EXPECT_EQ(SchemeColor(104), 0x000000u) << "not loaded yet";
  EXPECT_EQ(SchemeColor(15), std::nullopt);
}

}  // namespace
}  // namespace vq::test
