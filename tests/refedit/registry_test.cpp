// The editor-form registry's lookup rules and the item actions' sub-action
// forwarding.
#include <gtest/gtest.h>

#include "domain/money/currencies.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

const TRefEditFormClassInfo kTables{"TfmTables", nullptr};
const TRefEditFormClassInfo kHallTables{"TfmHallPlansTables", nullptr};
const TRefEditFormClassInfo kCurrencies{"TfmCurrencies", nullptr};

class EditorForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearEditorForms();
    // The table class registered twice, as the two table editors do.
    RegisterEditorForm(TCurrencyType::StaticClass(), &kTables, 5);
    RegisterEditorForm(TCurrencyType::StaticClass(), &kHallTables, 2);
    RegisterEditorForm(TCurrency::StaticClass(), &kCurrencies, 2);
    RegisterEditorForm(TNamedClassifierItem::StaticClass(), &kCurrencies, kRefEditModeAll);
  }
  void TearDown() override { ClearEditorForms(); }
};

TEST_F(EditorForms, LookupsFollowTheFirstRegistrationOfTheExactClass) {
  struct Case {
    const char* what;
    TClass cls;
    uint8_t mode;
    TRefEditFormClass expected;
  } cases[] = {
      {"mask 5 registered first wins for mode 2", TCurrencyType::StaticClass(), 2, &kTables},
      {"mask 5 serves mode 4 itself", TCurrencyType::StaticClass(), 4, &kTables},
      {"mode 4 on mask 2 still finds the form", TCurrency::StaticClass(), 4, &kCurrencies},
      {"mode 8 means any", TCurrency::StaticClass(), 8, &kCurrencies},
      {"a subclass of a registered class gives nil", TCurrencyFaceValue::StaticClass(), 2, nullptr},
      {"a class never registered gives nil", TReferentItem::StaticClass(), 7, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindRefEditFormClass(c.cls, c.mode), c.expected) << c.what;
}

TEST_F(EditorForms, ClearedRegistryFindsNothing) {
  ClearEditorForms();
  EXPECT_EQ(FindRefEditFormClass(TCurrency::StaticClass(), 2), nullptr);
}

// An action whose answers the test sets, counting its calls.
class TProbeAction : public TRefEditActionCommon {
 public:
  explicit TProbeAction(uint8_t flags, std::vector<TClass> classes = {})
      : flags_(flags), classes_(std::move(classes)) {}
  uint8_t Flags() const override { return flags_; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    ++updates;
    info.Caption = name;
  }
  void Execute(TRefEditActionInfo&) override { ++executes; }
  std::vector<TClass> GetItemClasses() const override { return classes_; }
  int updates = 0, executes = 0;
  std::string name;

 private:
  uint8_t flags_;
  std::vector<TClass> classes_;
};

class ItemActions : public ::testing::Test {
 protected:
  void SetUp() override { ClearRefEditActions(); }
  void TearDown() override { ClearRefEditActions(); }
};

TEST_F(ItemActions, RegistrationGivesIndexesAndRefusesTwice) {
  TProbeAction a(2), b(2);
  a.Register();
  b.Register();
  EXPECT_EQ(a.Index(), 0);
  EXPECT_EQ(b.Index(), 1);
  EXPECT_EQ(RefEditActionAt(1), &b);
  EXPECT_EQ(RefEditActionAt(2), nullptr);
  try {
    a.Register();
    FAIL() << "registered twice";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("RefEditAction already registered"), std::string::npos);
  }
  EXPECT_EQ(GetRefEditActions().size(), 2u);
}

TEST_F(ItemActions, SupportsClassByInheritance) {
  TProbeAction none(2);
  TProbeAction named(2, {TCurrency::StaticClass(), TNamedClassifierItem::StaticClass()});
  TClass matched = TReferentItem::StaticClass();
  EXPECT_FALSE(none.SupportsClass(TCurrency::StaticClass(), &matched));
  EXPECT_EQ(matched, nullptr);
  EXPECT_TRUE(named.SupportsClass(TRateClass::StaticClass(), &matched));
  EXPECT_EQ(matched, TNamedClassifierItem::StaticClass());
  EXPECT_TRUE(named.SupportsClass(TCurrency::StaticClass(), &matched));
  EXPECT_EQ(matched, TCurrency::StaticClass());
  EXPECT_FALSE(named.SupportsClass(TReferentItem::StaticClass(), &matched));
}

TEST_F(ItemActions, SubActionsTakeUpdatesAndExecutes) {
  TProbeAction first(2), second(2);
  first.name = "first";
  second.name = "second";
  struct Case {
    const char* what;
    uint8_t flags;
    int subActions;
    int32_t tag;
    int parentExecutes, firstExecutes, secondExecutes;
  } cases[] = {
      {"single-sub-action proxy runs its only sub-action", 0x32, 1, 0, 0, 1, 0},
      {"two sub-actions and tag high word 0 run nothing", 0x32, 2, 0, 0, 0, 0},
      {"tag high word 2 runs the second", 0x32, 2, 0x20000, 0, 0, 1},
      {"no sub-actions run the action itself", 0x02, 0, 0, 1, 0, 0},
      {"0x10 without 0x20 is no proxy", 0x12, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TProbeAction parent(c.flags);
    first.executes = second.executes = 0;
    if (c.subActions >= 1) parent.AddSubAction(&first);
    if (c.subActions >= 2) parent.AddSubAction(&second);
    TRefEditActionInfo info;
    info.Tag = c.tag;
    parent.RunExecute(info);
    EXPECT_EQ(parent.executes, c.parentExecutes) << c.what;
    EXPECT_EQ(first.executes, c.firstExecutes) << c.what;
    EXPECT_EQ(second.executes, c.secondExecutes) << c.what;
  }
}

TEST_F(ItemActions, UpdateDecidesVisibilityByAreaAndForwards) {
  // The forwarded update asks the sub-action's own flags too.
  TProbeAction sub(0x04);
  sub.name = "sub";
  TProbeAction proxy(0x31);  // groups only, as a proxy of one sub-action
  proxy.AddSubAction(&sub);
  EXPECT_TRUE(proxy.IsSingleSubActionProxy());
  EXPECT_EQ(proxy.EffectiveFlags(), 0x21);
  struct Case {
    uint8_t area;
    bool visibleBefore;
    bool visible;
  } cases[] = {{1, true, true}, {2, true, false}, {1, false, false}};
  for (const Case& c : cases) {
    TRefEditActionInfo info;
    info.Area = c.area;
    info.Visible = c.visibleBefore;
    info.Tag = 0x10000;
    proxy.RunUpdate(info);
    EXPECT_EQ(info.Visible, c.visible) << int(c.area);
    EXPECT_EQ(info.Caption, c.visible ? "sub" : "");
  }
  EXPECT_EQ(proxy.updates, 0);
}

TEST_F(ItemActions, SubActionsAreBuiltOnFirstCount) {
  class TBuilding : public TRefEditActionCommon {
   public:
    void BuildSubActions() override {
      ++builds;
      AddSubAction(&child);
    }
    TProbeAction child{2};
    int builds = 0;
  } action;
  EXPECT_EQ(action.SubActionCount(), 1);
  EXPECT_EQ(action.SubActionCount(), 1);
  EXPECT_EQ(action.builds, 1);
  EXPECT_EQ(action.SubAction(0), &action.child);
  EXPECT_EQ(action.SubAction(1), nullptr);
  EXPECT_EQ(action.SubAction(-1), nullptr);
}

}  // namespace
}  // namespace vq::test
