// Names of the base items: the 40-character cut, the unique-name counter and
// the empty-name refusal.
#include <gtest/gtest.h>

#include <set>

#include "domain/model/uniquename.h"
#include "domain_fixture.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

TEST(NamesTest, CutTo40CharactersInBothLanguages) {
  std::string latin(41, 'a');
  EXPECT_EQ(CutName(dynstr040(latin)).Value(), std::string(40, 'a'));
  std::string cyrillic;
  for (int i = 0; i < 41; ++i) cyrillic += "\xD0\x96";  // two bytes per character
  EXPECT_EQ(CutName(dynstr040(cyrillic)).Value(), cyrillic.substr(0, 80));
  EXPECT_EQ(CutName(dynstr040("short")).Value(), "short");

  TNamedItem item;
  const TPropInfo* alt = TReferentItem::FindItemProperty(TNamedItem::StaticClass(), "AltName");
  ASSERT_NE(alt, nullptr);
  SetStrProp(&item, alt, latin);
  EXPECT_EQ(item.FAltName.Value().size(), 40u);
  EXPECT_STREQ(alt->PropType->Name.c_str(), "dynstr040");
}

TEST(NamesTest, UniqueNameCounter) {
  struct Case {
    std::string name;
    std::set<std::string> taken;
    std::string expected;
  };
  const Case cases[] = {
      {"N", {"N", "N (1)"}, "N (2)"},
      {"N", {"N"}, "N (1)"},
      {"N (1)", {"N (1)"}, "N (2)"},
      {"N (7)", {"N (7)", "N (8)"}, "N (9)"},
      {"N (abc)", {"N (abc)"}, "N (abc) (1)"},
      {"N ($A)", {"N ($A)"}, "N (11)"},  // the number is read as the platform reads integers
      {"N (1) x", {"N (1) x"}, "N (1) x (1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeUniqueName(c.name, [&](const std::string& n) { return !c.taken.count(n); }), c.expected) << c.name;
  }
}

class NamedItemTest : public DomainFixture {};

TEST_F(NamedItemTest, NewActiveItemGetsTheNextFreeSuffix) {
  NamesUniqueHook.Set([](int32_t refNo) { return refNo == 20; });
  TTestNamedCollection* c = NewCollection(20, "UNIQUES");
  c->Add(1, "N", 1, rsActive);
  c->Add(2, "N (1)", 2, rsActive);
  TTestNamed* fresh = c->Add(3, "", 3, rsActive, true);
  fresh->SetName(dynstr040("N"));
  EXPECT_EQ(fresh->FName.Value(), "N (2)");
  fresh->SetName(dynstr040("M"));
  EXPECT_EQ(fresh->FName.Value(), "M");

  // A stored item keeps its name; where names need not be unique, so does a new one.
  TTestNamed* stored = c->Add(4, "X", 4, rsActive);
  stored->SetEditState(true);
  stored->SetName(dynstr040("N"));
  EXPECT_EQ(stored->FName.Value(), "N");
  TTestNamedCollection* free = NewCollection(21, "FREES");
  free->Add(1, "N", 1, rsActive);
  TTestNamed* other = free->Add(2, "", 2, rsActive, true);
  other->SetName(dynstr040("N"));
  EXPECT_EQ(other->FName.Value(), "N");
}

TEST_F(NamedItemTest, ActivationMakesADraftNameUnique) {
  NamesUniqueHook.Set([](int32_t) { return true; });
  TTestNamedCollection* c = NewCollection(20, "UNIQUES");
  c->Add(1, "N", 1, rsActive);
  TTestNamed* draft = c->Add(2, "N", 2, rsDraft, true);
  draft->FExtCode = 2;
  EXPECT_EQ(draft->FName.Value(), "N");  // a draft is not usable: no clash yet
  draft->SetStatus(rsActive);
  EXPECT_EQ(draft->FName.Value(), "N (1)");
}

TEST_F(NamedItemTest, EmptyNameIsRefused) {
  TTestNamedCollection* c = NewCollection(20, "UNIQUES");
  TTestNamed* item = c->Add(1, "", 1, rsActive);
  EXPECT_EQ(CodeOf([&] { item->Validate(); }), 533);
  item->SetName(dynstr040("A"));
  EXPECT_EQ(CodeOf([&] { item->Validate(); }), 0);
  TNamedItem named;
  EXPECT_EQ(CodeOf([&] { named.Validate(); }), 533);
}

// With the ini option on, an item without a name in either language shows
// "#######"; a name in the other language still stands in.
TEST_F(NamedItemTest, AnEmptyDisplayNameReadsAsAsterisks) {
  TNamedItem named;
  TTestNamed classified;
  EXPECT_EQ(named.GetItemName(), "");
  SetAsteriskAsEmptyName(true);
  ScopeExit off([] { SetAsteriskAsEmptyName(false); });
  EXPECT_EQ(named.GetItemName(), "#######");
  EXPECT_EQ(classified.GetItemName(), "#######");
  classified.FAltName = dynstr040("Zweite");
  EXPECT_EQ(classified.GetItemName(), "Zweite");
}

}  // namespace
}  // namespace vq::test
