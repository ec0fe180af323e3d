#include <gtest/gtest.h>

#include "rtl/sysutils.h"
#include "ui/password.h"

namespace vq {
namespace {

class PasswordTest : public ::testing::Test {
 protected:
  ~PasswordTest() override {
    TVQ7PasswordGateway::Instance().Reset();
    SetEmployeePasswordHook(nullptr);
  }
  TVQ7PasswordGateway& gateway = TVQ7PasswordGateway::Instance();
};

TEST_F(PasswordTest, WeightTableAndTheStrongLimitAbove90) {
  struct {
    const char* password;
    int weight;
    bool strong;
  } cases[] = {
      {"", 0, false},
      {"aaaaaaaaaaaaaaaaaaaa", 15, false},
      {"secret", 35, false},          // 5 distinct, one class
      {"Secret12", 65, false},        // 7 distinct, three classes
      {"abcdefghijklmn", 80, false},  // 14 distinct, one class
      {"abcdefgHIJ12", 90, false},    // exactly 90 is not strong
      {"abcdefgHIJ12!", 105, true},   // 13 distinct, four classes
      {"Пароль-2024xyZ", 105, true},  // letters outside ASCII count as other
  };
  for (auto& c : cases) {
    TPasswordWeight w = gateway.PasswordWeight(c.password);
    EXPECT_EQ(w.Result, 0);
    EXPECT_EQ(w.Weight, c.weight) << c.password;
    EXPECT_EQ(gateway.StrongPassword(c.password, nullptr), c.strong) << c.password;
  }
  std::vector<std::string> excluded{"abcdefgHIJ12!"};
  EXPECT_FALSE(gateway.StrongPassword("abcdefgHIJ12!", &excluded));
  gateway.SetWeigher(true, [](const std::u16string&) { return 91; });
  EXPECT_TRUE(gateway.StrongPassword("x", nullptr));
  gateway.SetWeigher(true, [](const std::u16string&) { return 90; });
  EXPECT_FALSE(gateway.StrongPassword("x", nullptr));
  gateway.SetWeigher(false, nullptr);
  EXPECT_EQ(gateway.PasswordWeight("x").Result, 1);
  gateway.SetWeigher(true, nullptr);
  EXPECT_EQ(gateway.PasswordWeight("x").Result, 2);
  EXPECT_FALSE(gateway.StrongPassword("abcdefgHIJ12!", nullptr));
}

TEST_F(PasswordTest, OwnPasswordChangeCommitsCurrentAndNewPassword) {
  TVQ7LoginInfoUpdateHelper helper;
  std::string sentCode, sentPassword;
  SetEmployeePasswordHook([&](const std::string& code, const std::string& password) {
    sentCode = code;
    sentPassword = password;
  });
  TLoginEditModel m;
  m.Mode = 1;
  m.UserName = "Anna";
  m.Helper = &helper;
  m.Show();
  EXPECT_EQ(m.Caption, "Change password for 'Anna'");
  EXPECT_EQ(m.CodeLabel, "Password");
  EXPECT_EQ(m.GroupCaption, "New password");
  EXPECT_TRUE(m.CodeIsPassword);
  EXPECT_EQ(m.PasswordMaxLength, 50);
  EXPECT_FALSE(m.OkEnabled());
  m.CodeChanged("old-one", true);
  m.Pass1Changed("x", true);
  m.Pass2Changed("x", true);
  EXPECT_TRUE(m.OkEnabled()) << "no employee: no policy even for a weak password";
  EXPECT_TRUE(m.Ok([](std::exception_ptr) { ADD_FAILURE() << "no error expected"; }));
  EXPECT_EQ(sentCode, "old-one");
  EXPECT_EQ(sentPassword, "x");
  EXPECT_EQ(m.ChangeFlags, kPasswordEnteredTwice | kCodeChanged);
}

TEST_F(PasswordTest, DifferentPasswordsReport507AndEmptyBothEdits) {
  TLoginEditModel m;
  m.Show();
  m.Pass1Changed("one", true);
  m.Pass2Changed("two", true);
  std::string shown;
  EXPECT_FALSE(m.Ok([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& ex) {
      shown = ex.Message();
    }
  }));
  EXPECT_EQ(shown, "Passwords entered are not the same.");
  EXPECT_EQ(m.Pass1, "");
  EXPECT_EQ(m.Pass2, "");
  EXPECT_EQ(m.FocusTo, TLoginEditModel::Focus::Pass1);
}

TEST_F(PasswordTest, PolicyWithoutTheWeigherNeverAcceptsAndAFailedCommitKeepsTheDialog) {
  TLoginEditModel m;
  m.PolicyBindsEmployee = [] { return true; };
  m.Show();
  m.Pass1Changed("abcdefgHIJ12!", true);
  EXPECT_TRUE(m.PolicyMet);
  EXPECT_EQ(m.PassCheckText, "Password meets the policy");
  gateway.SetWeigher(false, nullptr);
  m.Pass1Changed("abcdefgHIJ12!", true);
  EXPECT_FALSE(m.PolicyMet);
  EXPECT_FALSE(m.OkEnabled());
  EXPECT_EQ(m.PassCheckText, "Password does not meet policy");

  gateway.Reset();
  TLoginInfoUpdateHelper helper;
  SetEmployeePasswordHook([](const std::string&, const std::string&) { throw Exception("refused"); });
  m.Helper = &helper;
  m.Pass1Changed("abcdefgHIJ12!", true);
  m.Pass2Changed("abcdefgHIJ12!", true);
  int errors = 0;
  EXPECT_FALSE(m.Ok([&](std::exception_ptr) { ++errors; }));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(m.FocusTo, TLoginEditModel::Focus::Code);
}

}  // namespace
}  // namespace vq

#include <QPushButton>
#include <QTest>

#include "support/scriptedcontext.h"
#include "ui/loginedit.h"
#include "ui/unicodeedit.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

using LoginEditTest = GuiFixture;

TEST_F(LoginEditTest, TypingTwiceEnablesOkOnTheDialog) {
  TVQ7LoginInfoUpdateHelper helper;
  TLoginEditModel model;
  model.Mode = 1;
  model.UserName = "Anna";
  model.Helper = &helper;
  TfmLoginEdit dialog(model);
  dialog.show();
  dialog.activateWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.WideCaption(), "Change password for 'Anna'");
  // The own password changes starting from the current one.
  EXPECT_EQ(dialog.focusWidget(), dialog.CodeEdit());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  QTest::keyClicks(dialog.Pass1(), "n3w");
  QTest::keyClicks(dialog.Pass2(), "n3w");
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  EXPECT_EQ(model.Password, "n3w");
  SaveScreenshot(dialog, "password_dialog");
  dialog.hide();
}

// Counts the commits the dialog asks for.
class TCountingHelper : public TLoginInfoUpdateHelper {
 public:
  void Commit(const std::string& codeText, const std::string& password, int) override {
    ++Commits;
    Code = codeText;
    Password = password;
  }
  int Commits = 0;
  std::string Code, Password;
};

// The keys walk the fields as they stand on the screen: the current password,
// then the new one twice, then the buttons; Enter and Down go on to the next
// field, Up back, and Enter in the confirmation commits once.
TEST_F(LoginEditTest, KeysWalkTheFieldsInTheirOrderOnTheScreen) {
  test::TScriptedContext context;
  TCountingHelper helper;
  TLoginEditModel model;
  model.Mode = 1;
  model.UserName = "Anna";
  model.Helper = &helper;
  TfmLoginEdit dialog(model);
  dialog.show();
  dialog.activateWindow();
  QCoreApplication::processEvents();
  auto focusName = [] {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : std::string("none");
  };
  ASSERT_EQ(focusName(), "meCode");
  QTest::keyClicks(dialog.CodeEdit(), "old");
  QTest::keyClicks(dialog.Pass1(), "n3w");
  QTest::keyClicks(dialog.Pass2(), "n3w");
  dialog.CodeEdit()->setFocus();
  std::vector<std::string> tabbed;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    tabbed.push_back(focusName());
  }
  EXPECT_EQ(tabbed, (std::vector<std::string>{"mePass1", "mePass2", "btnOK", "btnCancel", "meCode"}));
  struct {
    Qt::Key key;
    const char* from;
    const char* to;
  } const steps[] = {{Qt::Key_Return, "meCode", "mePass1"}, {Qt::Key_Down, "mePass1", "mePass2"},
                     {Qt::Key_Up, "mePass2", "mePass1"},    {Qt::Key_Enter, "mePass1", "mePass2"},
                     {Qt::Key_Up, "mePass2", "mePass1"},    {Qt::Key_Up, "mePass1", "meCode"},
                     {Qt::Key_Down, "meCode", "mePass1"}};
  dialog.CodeEdit()->setFocus();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.from);
    ASSERT_EQ(focusName(), step.from);
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(focusName(), step.to);
    EXPECT_EQ(helper.Commits, 0);
  }
  dialog.Pass2()->setFocus();
  QTest::keyClick(dialog.Pass2(), Qt::Key_Return);
  EXPECT_EQ(helper.Commits, 1);
  EXPECT_EQ(helper.Code, "old");
  EXPECT_EQ(helper.Password, "n3w");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(context.Dialogs.MessageTexts(), std::vector<std::string>{"Password successfully changed."});
}

}  // namespace
}  // namespace vq::uitest
