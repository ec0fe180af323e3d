// The property-group view: an inspector over the same objects that shows
// only the properties whose names match the group's pattern (any case,
// under a match limit), and its row that ends unchanged when nothing changed.
#include <gtest/gtest.h>

#include "core/values/vqclass.h"
#include "inspector/base/propreg.h"
#include "inspector/base/propsgroupview.h"
#include "rtl/classes.h"
#include "rtl/typinfo.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class TGroupedThing : public TPersistent {
  VQ_OBJECT(TGroupedThing, TPersistent)
 public:
  std::string FName = "Soup";
  int32_t FPrice = 250;
  int32_t FPriceMode = 1;
  std::string FComment;
  TViewPropsGroupString FPrices;
};

}  // namespace
}  // namespace vq::test

using vq::test::TGroupedThing;
VQ_BEGIN_CLASS(TGroupedThing)
VQ_PROP(Name, &TGroupedThing::FName, &TGroupedThing::FName);
VQ_PROP(Price, &TGroupedThing::FPrice, &TGroupedThing::FPrice);
VQ_PROP(PriceMode, &TGroupedThing::FPriceMode, &TGroupedThing::FPriceMode);
VQ_PROP(Comment, &TGroupedThing::FComment, &TGroupedThing::FComment);
VQ_PROP(Grouped, &TGroupedThing::FPrices, &TGroupedThing::FPrices);
VQ_END_CLASS

namespace vq::test {
namespace {

TEST(PropsGroupPattern, NamesMatchWithoutCaseAndABadPatternHidesNothing) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"^price", "PriceMode", true},
      {"^price", "Name", false},
      {"MODE$", "PriceMode", true},
      {"([", "Name", true},
      {"(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TPropsGroupPattern(c.pattern).Matches(c.name), c.matches) << c.pattern;
  EXPECT_FALSE(TPropsGroupPattern("([").Valid());
}

// A row whose group is given directly.
class TFixedGroupRow : public TPropEditViewPropsGroup {
  VQ_PROPERTY_EDITOR(TFixedGroupRow, TPropEditViewPropsGroup);
  std::string GroupExpression() override { return "^price"; }
};

class PropsGroupView : public uitest::GuiFixture {};

TEST_F(PropsGroupView, TheWindowShowsTheGroupAndTheRowEndsUnchangedWithoutAChange) {
  test::TScriptedContext context;
  RegisterStandardPropertyEditors();
  TGroupedThing a, b;
  TPropFormViewPropsGroupModel model({&a, &b}, "^price", context.Dialogs);
  EXPECT_EQ(model.Inspector.Dump(), "[Other]\n  Price = 250\n  Price mode = 1\n");
  TPropFormViewPropsGroup form(model);
  EXPECT_EQ(form.windowTitle().toStdString(), "Properties");
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TPropFormViewPropsGroup"));
  EXPECT_FALSE(model.Modified);
  model.Inspector.CommitValue(model.Inspector.FindRow("Price"), "300");
  EXPECT_TRUE(model.Modified);
  EXPECT_EQ(a.FPrice, 300);
  EXPECT_EQ(b.FPrice, 300);

  TFixedGroupRow row(nullptr, 1, nullptr);
  row.SetDialogs(context.Dialogs);
  row.SetPropEntry(0, &a, TGroupedThing::StaticClass()->FindProperty("Grouped"));
  EXPECT_EQ(row.Value(), "[Double-Click to Open]");
  EXPECT_TRUE(row.GetAttribute(paDialog));
  std::string shown;
  context.Dialogs.OnModal(&DefaultShowPropsGroupForm, [&](TPropFormViewPropsGroupModel& m) {
    shown = m.Inspector.Dump();
    return false;
  });
  TEditInfo info;
  EXPECT_THROW(row.ButtonClick(info), EPropertyUnchanged);
  EXPECT_EQ(shown, "[Other]\n  Price = 300\n  Price mode = 1\n");
  context.Dialogs.OnModal(&DefaultShowPropsGroupForm, [](TPropFormViewPropsGroupModel& m) {
    m.Inspector.CommitValue(m.Inspector.FindRow("PriceMode"), "2");
    return m.Modified;
  });
  EXPECT_NO_THROW(row.ButtonClick(info));
  EXPECT_EQ(a.FPriceMode, 2);
}

}  // namespace
}  // namespace vq::test
