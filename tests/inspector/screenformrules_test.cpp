// Screen-form and function-key editor rules: new variants only below form
// class 43 without a template (5111), "TouchScreen" for ftForm only, and
// keys for the active ones of the dropped operations.
#include <gtest/gtest.h>

#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/operations.h"
#include "domain/halls/screenformrules.h"
#include "domain/halls/screenforms.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

class ScreenFormRules : public KernelFixture {
 protected:
  ScreenFormRules() {
    StartBaseReferenceManager(false, "STATION1");
    forms_ = RegisterLoaded<TVQ7Forms>(kFormsRefNo, "FORMS");
    // 43 -> 50 -> 51; 60 stands apart; 43 itself has no parent.
    for (auto [ident, parent] : {std::pair{43, 0}, std::pair{50, 43}, std::pair{51, 50}, std::pair{60, 0}})
      Form(ident)->FParent = TLinkToFormClass(parent);
  }
  ~ScreenFormRules() override { StopBaseReferenceManager(); }
  TVQ7Form* Form(int32_t ident) {
    if (auto* f = forms_->Find<TVQ7Form>(ident)) return f;
    return ObjectAs<TVQ7Form>(static_cast<TObject*>(forms_->CreateItem(ident)));
  }
  TVQ7Forms* forms_ = nullptr;
};

TEST_F(ScreenFormRules, VariantsWithoutATemplateOnlyBelowForm43) {
  struct Case {
    int32_t owner;
    bool hasTemplate;
    int32_t error;
  } cases[] = {{50, false, 0}, {51, false, 0}, {43, false, 5111}, {60, false, 5111}, {60, true, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CodeOf([&] { CheckFormVariantAdd(Form(c.owner), c.hasTemplate); }), c.error) << c.owner;
}

TEST_F(ScreenFormRules, TouchScreenForFormsOfTypeFormOnly) {
  Form(50)->FFormType = ftForm;
  Form(60)->FFormType = ftCheckFormat;
  EXPECT_TRUE(ShowScreenFormProperty("touchscreen", {Form(60), Form(50)}));
  EXPECT_FALSE(ShowScreenFormProperty("TouchScreen", {Form(60)}));
  EXPECT_FALSE(ShowScreenFormProperty("TouchScreen", {}));
  EXPECT_TRUE(ShowScreenFormProperty("Comment", {Form(60)}));
}

TEST(FunctionKeyDrops, InactiveOperationsMakeNoKeys) {
  TVQ7Operation a(1), b(2), c(3);
  a.FStatus = rsActive;
  b.FStatus = rsInactive;
  c.FStatus = rsActive;
  TVQ7Form notAnOperation(4);
  const auto made = OperationsForNewKeys({&a, &b, &notAnOperation, &c});
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0], &a);
  EXPECT_EQ(made[1], &c);
}

}  // namespace
}  // namespace vq::test
