#include "refs/streams/propmasks.h"

#include <gtest/gtest.h>

#include "refs/streams/neterrors.h"

namespace vq::test {
namespace {

bool Selects(const TMask* m, const char* name, const char* cls = "") { return m == nullptr || m->Matches(name, cls); }

TEST(PropMask, CreateMaskStarIsNullAndEmptyTextSelectsNothing) {
  EXPECT_EQ(CreateMask("*"), nullptr);
  EXPECT_EQ(CreateMask(" * "), nullptr);
  TMaskPtr empty = CreateMask("");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_FALSE(empty->Matches("NAME"));
}

TEST(PropMask, ParsingSplitsOnlyOutsideBracketsAndBraces) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
    bool inverted;
  } cases[] = {
      {"Name, Code", {"CODE", "NAME"}, false},
      {"Items(Name,Code)", {"ITEMS(NAME,CODE)"}, false},
      {"{Ident,Name}", {"{IDENT,NAME}"}, false},
      {" ! Name ", {"NAME"}, true},
      {"Font . Size,Code*", {"CODE*", "FONT.SIZE"}, false},
      {"a,,b,", {"A", "B"}, false},
  };
  for (const Case& c : cases) {
    TMaskPtr m = CreateMask(c.text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Entries(), c.entries) << c.text;
    EXPECT_EQ(m->Inverted, c.inverted) << c.text;
  }
}

TEST(PropMask, MatchingTable) {
  struct Case {
    const char* mask;
    const char* name;
    const char* cls;
    bool selected;
  } cases[] = {
      {"Name", "NAME", "", true},
      {"Name", "CODE", "", false},
      {"!Name", "NAME", "", false},
      {"!Name", "CODE", "", true},
      {"Code*", "CODE", "", true},
      {"Code*", "CODEALT", "", true},
      {"Code*", "COD", "", false},
      {"Code*", "NAME", "", false},
      {"Font.Size", "FONT", "", true},
      {"Font.Size", "FONTS", "", false},
      {"TClassA:Name", "NAME", "TClassA", true},
      {"TClassA:Name", "NAME", "tclassa", true},
      {"TClassA:Name", "NAME", "TClassB", false},
      {"TClassA:Name", "NAME", "", false},
      {"*,Name", "ANY", "", true},
      {"{Ident,Name}", "NAME", "", false},
  };
  for (const Case& c : cases) {
    TMaskPtr m = CreateMask(c.mask);
    EXPECT_EQ(Selects(m.get(), c.name, c.cls), c.selected) << c.mask << " / " << c.name << " / " << c.cls;
  }
  TMask invertedEmpty;
  invertedEmpty.Inverted = true;
  EXPECT_TRUE(invertedEmpty.Matches("ANY"));
}

TEST(PropMask, SubMasks) {
  TMaskPtr m = CreateMask("Font.Size, Code");
  TMaskPtr font = m->SubMask("FONT");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->Matches("SIZE"));
  EXPECT_FALSE(font->Matches("COLOR"));
  // No entry about the sub-object: it selects nothing, except when inverted.
  TMaskPtr none = m->SubMask("CODE2");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->Matches("SIZE"));
  EXPECT_EQ(CreateMask("!Name")->SubMask("FONT"), nullptr);
  // The whole sub-object.
  EXPECT_EQ(CreateMask("Font,Font.Size")->SubMask("FONT"), nullptr);
  EXPECT_EQ(CreateMask("Font.*")->SubMask("FONT"), nullptr);
  // NAME.(A,B) and NAME.CLS(A,B).
  TMaskPtr list = CreateMask("Font.(Size,Color)")->SubMask("FONT");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->Matches("SIZE"));
  EXPECT_TRUE(list->Matches("COLOR"));
  EXPECT_FALSE(list->Matches("NAME"));
  TMaskPtr cls = CreateMask("RIChildItems.TDish(Name)")->SubMask("RICHILDITEMS");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->ClassFilter, std::vector<std::string>{"TDISH"});
  EXPECT_TRUE(cls->Matches("NAME"));
  EXPECT_FALSE(cls->Matches("CODE"));
  TMaskPtr clsAll = CreateMask("RIChildItems.TDish(*)")->SubMask("RICHILDITEMS");
  ASSERT_NE(clsAll, nullptr);
  EXPECT_TRUE(clsAll->MatchAll);
  EXPECT_TRUE(clsAll->Matches("ANYTHING"));
  // A dotted rest before any bracket is a plain entry.
  TMaskPtr deep = CreateMask("A.B.C(x)")->SubMask("A");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Entries(), std::vector<std::string>{"B.C(X)"});
}

TEST(PropMask, ItemsMasks) {
  // Own property only: the items mask selects nothing.
  TMaskPtr items = CreateMask("Name")->ItemsMask();
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->IsEmpty());
  TMaskPtr braces = CreateMask("{Ident,Name}")->ItemsMask();
  ASSERT_NE(braces, nullptr);
  EXPECT_TRUE(braces->Matches("IDENT"));
  EXPECT_TRUE(braces->Matches("NAME"));
  EXPECT_FALSE(braces->Matches("CODE"));
  TMaskPtr viaItems = CreateMask("Items.Code")->ItemsMask();
  ASSERT_NE(viaItems, nullptr);
  EXPECT_TRUE(viaItems->Matches("CODE"));
  EXPECT_FALSE(viaItems->Matches("NAME"));
  EXPECT_EQ(CreateMask("!Name")->ItemsMask(), nullptr);
}

TEST(PropMask, MalformedEntriesRaise336) {
  struct Case {
    const char* mask;
    const char* sub;  // nullptr: items mask
  } cases[] = {
      {"Font.", "FONT"},
      {"Font.(Size", "FONT"},
      {"Font.TCls(Size", "FONT"},
      {"{Ident,Name", nullptr},
  };
  for (const Case& c : cases) {
    TMaskPtr m = CreateMask(c.mask);
    try {
      if (c.sub)
        m->SubMask(c.sub);
      else
        m->ItemsMask();
      ADD_FAILURE() << c.mask;
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.Code, 336) << c.mask;
      EXPECT_NE(e.Message().find("Illegal select string"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vq::test
