// The settings items of the price copy and the waiter message: their
// arguments, when OK is enabled and which values are kept for next time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "inspector/settings/settingsform.h"
#include "inspector/settings/settingsitem.h"
#include "kernel/net_support.h"
#include "refedit/commands/settingscommands.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/currentdialogs.h"
#include "support/tempfolder.h"
#include "ui/qtdialogs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(SettingsCommands, ThePriceCopyNeedsTwoDifferentPriceTypes) {
  TCopyPriceTypeValuesSettings settings;
  EXPECT_EQ(settings.Caption, "Price values copying");
  EXPECT_EQ(settings.GetDictionaryPrefix(), "configCopyPriceTypeValuesSettings");
  struct Case {
    TArrayOfConst args;
    int32_t from, into;
    bool ok;
  } cases[] = {
      {{TVarRec(0), TVarRec(7)}, 0, 7, false},  // the selected type is the target; no source yet
      {{TVarRec(3), TVarRec(7)}, 3, 7, true},
      {{TVarRec(7), TVarRec(7)}, 7, 7, false},
      {{TVarRec(3)}, 3, 0, false},  // a missing element gives 0
      {{}, 0, 0, false},
  };
  for (const Case& c : cases) {
    settings.SetArgs(c.args);
    EXPECT_EQ(settings.FCopyFromPriceType.Value(), c.from);
    EXPECT_EQ(settings.FCopyIntoPriceType.Value(), c.into);
    EXPECT_EQ(settings.CanApply(), c.ok) << c.from << " into " << c.into;
  }
  EXPECT_THROW(settings.SetArgs({TVarRec(std::string("3")), TVarRec(7)}), Exception) << "an element of another kind";
  settings.AfterConstruction();
  EXPECT_TRUE(settings.StoredProperties().empty()) << "remembers no property";
}

TEST(SettingsCommands, TheWaiterMessageNeedsACashGroupAWaiterAndAText) {
  TSendWaiterMessageSettings settings;
  EXPECT_EQ(settings.Caption, "Send message to waiter");
  EXPECT_EQ(settings.GetActionCaption("Okay"), "") << "the action runs on OK without a button of its own";
  // No cash groups are loaded here: any ident gives none, read back as 0.
  settings.SetArgs({TVarRec(12)});
  EXPECT_EQ(settings.GetCashGroup().Value(), 0);
  settings.FWaiter = TLinkToEmployee(5);
  settings.FMessageTxt = "Table 4 waits";
  EXPECT_FALSE(settings.CanApply()) << "no cash group";
  settings.AfterConstruction();
  EXPECT_EQ(settings.StoredProperties(), (std::vector<std::string>{"Name", "Tag", "Waiter", "MessageTxt"}))
      << "the cash group always comes from the selection";
  settings.RunAction("Okay");  // without a cash group nothing is sent
}

// The price-copy dialog: OK waits for a source other than the target.
TEST(SettingsCommands, ThePriceCopyDialogEnablesOkForADifferentSource) {
  EnsureApplication();
  TTempFolder temp("vqpricecopy");
  TCopyPriceTypeValuesSettings settings;
  settings.SetArgs({TVarRec(0), TVarRec(7)});
  TSettingsFormModel model(settings, temp.File("user.ini"), test::CurrentProgramDialogs());
  TfmSettingsForm form(model);
  EXPECT_EQ(form.windowTitle().toStdString(), "Price values copying");
  EXPECT_FALSE(form.OkButton()->isEnabled());
  settings.FCopyFromPriceType = TLinkToPriceTypeUsual(3);
  form.UpdateOk();
  EXPECT_TRUE(form.OkButton()->isEnabled());
  form.resize(420, 200);
  form.show();
  EXPECT_TRUE(uitest::SaveScreenshot(form, "refedit_price_copy_dialog"));
  // The item closes its own dialog.
  settings.RequestClose(false);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
}

// The message reaches a loopback station playing the cash server with its
// six arguments; a station that refuses it makes the send raise.
TEST(SettingsCommands, TheWaiterMessageReachesTheCashServer) {
  std::vector<TArrayOfConst> received;
  RegisterOwnServerFunction("RPCWaiterNotifyMessage", [&](const TArrayOfConst& args, TArrayOfConst&) {
    TArrayOfConst copy;
    SetRPCValues(args, copy);
    received.push_back(std::move(copy));
  });
  std::unique_ptr<TNetKernel> manager, cash;
  test::StartStationPair(manager, cash);
  ScopeExit stop([&] {
    test::StopStationPair(*manager, *cash);
    // The recorder goes with the test; the program keeps a function that does nothing.
    RegisterOwnServerFunction("RPCWaiterNotifyMessage", [](const TArrayOfConst&, TArrayOfConst&) {});
  });
  SendWaiterMessage("B", 17, 5, "Table 4 waits");
  ASSERT_EQ(received.size(), 1u);
  const TArrayOfConst& args = received[0];
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0].VInteger(), 17);
  EXPECT_EQ(args[1].VInteger(), 5);
  EXPECT_EQ(args[2].VString(), "Table 4 waits");
  EXPECT_EQ(args[3].VInteger(), 0);
  EXPECT_EQ(args[4].VInteger(), 13);
  EXPECT_EQ(args[5].VInteger(), 0);
  EXPECT_THROW(SendWaiterMessage("NOSUCH", 17, 5, "x"), Exception) << "an unknown cash server";
  EXPECT_EQ(received.size(), 1u);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The question whether changes go to the child elements: each button's
// answer, and a title-bar close that pressed none means Cancel.
TEST(InheritanceQuestion, EachButtonAnswersAndClosingItCancels) {
  EnsureApplication();
  TQtDialogs windows;
  TProgramContext program(&windows);
  struct Case {
    const char* button;  // null: closed by the title bar
    int answer;
  } cases[] = {
      {"Apply all changes", 2},
      {"Apply shared changes", 1},
      {"Don't apply to childs", 0},
      {"Cancel", -1},
      {nullptr, -1},
  };
  for (const Case& c : cases) {
    std::string title;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle().toStdString();
      if (c.button == nullptr) {
        box->close();
        return;
      }
      for (QAbstractButton* button : box->buttons())
        if (button->text().toStdString() == c.button) button->click();
    });
    EXPECT_EQ(AskInheritanceMode(test::CurrentProgramDialogs()), c.answer) << (c.button ? c.button : "title bar");
    EXPECT_EQ(title, "Apply changes to child elements");
  }
}

}  // namespace
}  // namespace vq::test
