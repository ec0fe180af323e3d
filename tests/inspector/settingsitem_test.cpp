// Settings items and their dialog without widgets: the item's defaults and
// actions, OK with the child-elements question, the automatic OK, what
// EditSettingsItem hands back, and the values kept in user.ini.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QPushButton>
#include "core/text/localize.h"
#include "core/values/vqclass.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/settings/settingsform.h"
#include "inspector/settings/settingsitem.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class TConnectionSettings : public TSettingsItem {
  VQ_OBJECT(TConnectionSettings, TSettingsItem)
 public:
  TConnectionSettings() {
    AddAction("CheckLink", "Test", [this] { ++checks; });
    AddAction("Okay", "", [this] {
      if (failOkay) throw Exception("The server did not answer");
      ++okays;
    });
  }
  void SetArgs(const TArrayOfConst& args) override {
    if (!args.empty()) FServer = args[0].VString();
  }
  bool CanApply() override { return !FServer.empty(); }
  void StoreProperty(const std::string& name, bool& store) override { store = name != "Port"; }
  void Apply() override {
    if (failApply) throw Exception("Apply refused");
    ++applies;
  }
  std::string FServer;
  TPasswordString FPassword;
  int FPort = 0;
  int checks = 0, okays = 0, applies = 0;
  bool failOkay = false, failApply = false;
};

}  // namespace
}  // namespace vq::test

using vq::test::TConnectionSettings;
VQ_BEGIN_CLASS(TConnectionSettings)
VQ_PROP(Server, &TConnectionSettings::FServer, &TConnectionSettings::FServer);
VQ_PROP(Password, &TConnectionSettings::FPassword, &TConnectionSettings::FPassword);
VQ_PROP(Port, &TConnectionSettings::FPort, &TConnectionSettings::FPort);
VQ_END_CLASS

namespace vq::test {
namespace {

class SettingsItems : public ::testing::Test {
 protected:
  ~SettingsItems() override { FlushSharedIniImage(); }
  TTempFolder temp_{"vqsettings"};
  test::TScriptedContext context_;
};

// A password row never shows its text: the mask left as it is keeps the
// password, a typed text replaces it.
TEST_F(SettingsItems, APasswordRowShowsAMaskAndKeepsThePasswordUntilTyped) {
  TConnectionSettings item;
  item.FServer = "cash-1";
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObjects({&item});
  TvqInspectorRow* row = inspector.FindRow("Password");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(dynamic_cast<TPasswordProperty*>(row->Editor), nullptr);
  inspector.LoadValue(row);
  EXPECT_EQ(row->Editor->Value(), "") << "no password, no mask";
  item.FPassword = TPasswordString("secret");
  EXPECT_EQ(row->Editor->Value(), "********");
  EXPECT_FALSE(inspector.CommitValue(row, "********"));
  EXPECT_EQ(item.FPassword.Value(), "secret");
  EXPECT_TRUE(inspector.CommitValue(row, "n3w"));
  EXPECT_EQ(item.FPassword.Value(), "n3w");
  EXPECT_EQ(inspector.Dump().find("n3w"), std::string::npos) << inspector.Dump();
}

TEST_F(SettingsItems, DefaultsActionsAndShownProperties) {
  TSettingsItem plain;
  plain.AfterConstruction();
  EXPECT_EQ(plain.Caption, "Dummy Settings Caption");
  EXPECT_EQ(plain.Name(), "instanceOfTSettingsItem");
  EXPECT_EQ(plain.GetFormOptions(), foDictionaryAliases);
  EXPECT_EQ(plain.GetDictionaryPrefix(), "configCommon");
  const std::pair<const char*, bool> shown[] = {{"Name", false}, {"TAG", false}, {"Server", true}, {"Names", true}};
  for (const auto& [name, expected] : shown) {
    bool allow = !expected;
    plain.ShowProperty(name, allow);
    EXPECT_EQ(allow, expected) << name;
  }

  TConnectionSettings item;
  item.AfterConstruction();
  EXPECT_EQ(item.Name(), "instanceOfTConnectionSettings");
  item.RunAction("checklink");
  item.RunAction("Missing");
  EXPECT_EQ(item.checks, 1);
  EXPECT_EQ(item.GetActionCaption("CHECKLINK"), "Test");
  EXPECT_EQ(item.GetActionCaption("Okay"), "") << "run on OK, no button";
  EXPECT_EQ(item.GetActionCaption("Missing"), "");
  EXPECT_EQ(item.StoredProperties(), (std::vector<std::string>{"Name", "Tag", "Server"}))
      << "no password, and Port refused";

  TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
  EXPECT_FALSE(model.OkEnabled());
  item.FServer = "cash-1";
  EXPECT_TRUE(model.OkEnabled());
  EXPECT_EQ(model.CloseRequested(), -1);
  item.RequestClose(false);
  EXPECT_EQ(model.CloseRequested(), 0);
  item.RequestClose(true);
  EXPECT_EQ(model.CloseRequested(), 1);
}

TEST_F(SettingsItems, OkAsksHowChangesPassToChildren) {
  test::TScriptedContext context;
  struct Case {
    const char* what;
    uint8_t flags;
    uint8_t mode;  // the item's mode before OK
    int answer;    // of the child-elements question
    bool confirm;
    bool closes;
    uint8_t modeAfter;
    int asked, confirmed;
  } cases[] = {
      {"no question without the flag", 0, imUndecided, 2, true, true, imUndecided, 0, 0},
      {"Cancel, or the title bar, keeps the dialog open", sfAskInheritance, imUndecided, -1, true, false, imUndecided,
       1, 0},
      {"all changes, chosen now: not confirmed again", sfAskInheritance, imUndecided, 2, false, true, imAllChanges, 1,
       0},
      {"own only", sfAskInheritance, imUndecided, 0, false, true, imOwnOnly, 1, 0},
      {"a mode from before is confirmed", sfAskInheritance, imSharedChanges, 2, true, true, imSharedChanges, 0, 1},
      {"and No keeps the dialog open", sfAskInheritance, imAllChanges, 2, false, false, imAllChanges, 0, 1},
      {"own only from before is not confirmed", sfAskInheritance, imOwnOnly, 2, false, true, imOwnOnly, 0, 0},
  };
  for (const Case& c : cases) {
    TConnectionSettings item;
    item.FServer = "cash-1";
    item.AskInheritance = (c.flags & sfAskInheritance) != 0;
    item.InheritanceMode = c.mode;
    int asked = 0, confirmed = 0;
    // The buttons answer 2, 1 and 0 in the order shown, the fourth -1.
    context.Dialogs.OnChoice = [&](const TChoice&) { return ++asked, c.answer >= 0 ? 2 - c.answer : 3; };
    context.Dialogs.OnQuestion = [&](const std::string& q) {
      EXPECT_EQ(q, "All changes will be applied to all childs. Do you wish to continue?");
      return ++confirmed, c.confirm;
    };
    TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
    EXPECT_EQ(model.Ok(), c.closes) << c.what;
    EXPECT_EQ(item.InheritanceMode, c.modeAfter) << c.what;
    EXPECT_EQ(item.okays, c.closes ? 1 : 0) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(confirmed, c.confirmed) << c.what;
  }

  // A failing "Okay" is shown and keeps the dialog open.
  TConnectionSettings item;
  item.failOkay = true;
  std::vector<std::string> errors;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& m) { errors.push_back(m); };
  TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
  EXPECT_FALSE(model.Ok());
  EXPECT_EQ(errors, std::vector<std::string>{"The server did not answer"});
}

// The program's dialogs put the child-elements question as a choice of four
// buttons and the confirmation as a yes/no question; nobody answering cancels.
TEST_F(SettingsItems, TheChildElementsQuestionIsAFourWayChoiceOfTheProgramsDialogs) {
  test::TScriptedContext context;
  struct Case {
    const char* what;
    int button;  // -1: nothing scripted
    bool closes;
    uint8_t modeAfter;
  } cases[] = {
      {"Apply all changes", 0, true, imAllChanges},  {"Apply shared changes", 1, true, imSharedChanges},
      {"Don't apply to childs", 2, true, imOwnOnly}, {"Cancel", 3, false, imUndecided},
      {"nobody answers", -1, false, imUndecided},
  };
  for (const Case& c : cases) {
    TConnectionSettings item;
    item.FServer = "cash-1";
    item.AskInheritance = true;
    if (c.button >= 0) context.Dialogs.AnswerChoice(c.button);
    TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
    EXPECT_EQ(model.Ok(), c.closes) << c.what;
    EXPECT_EQ(item.InheritanceMode, c.modeAfter) << c.what;
    const TChoice asked = context.Dialogs.Choices().back();
    EXPECT_EQ(asked.Caption, "Apply changes to child elements");
    EXPECT_EQ(asked.Buttons, (std::vector<std::string>{"Apply all changes", "Apply shared changes",
                                                       "Don't apply to childs", "Cancel"}));
    EXPECT_EQ(asked.Buttons[size_t(asked.Cancel)], "Cancel");
  }
  EXPECT_EQ(context.Dialogs.Choices().size(), 5u);
  EXPECT_TRUE(context.Dialogs.Questions().empty()) << "a mode chosen now is not confirmed";

  // A mode from before is confirmed; No keeps the dialog open.
  for (const bool yes : {false, true}) {
    TConnectionSettings item;
    item.FServer = "cash-1";
    item.AskInheritance = true;
    item.InheritanceMode = imSharedChanges;
    context.Dialogs.AnswerYesNo(yes);
    TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
    EXPECT_EQ(model.Ok(), yes);
    EXPECT_EQ(context.Dialogs.Questions().back(),
              "All changes will be applied to all childs. Do you wish to continue?");
  }
}

TEST_F(SettingsItems, EditSettingsItemHandsBackTheItemOnlyAfterOkAndKeepsItsValues) {
  const std::string file = temp_.File("user.ini");
  struct Case {
    const char* what;
    uint8_t flags;
    bool userOk;
    bool returned;
    int okays;
  } cases[] = {
      {"Cancel", 0, false, false, 0},
      {"OK", 0, true, true, 1},
      {"OK with sfFreeAfterOk", sfFreeAfterOk, true, false, 1},
      {"sfAutoAccept: OK at once, Okay not run", sfAutoAccept, false, true, 0},
  };
  for (const Case& c : cases) {
    int okays = 0;
    context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
      if (model.AutoAccepted()) return true;
      if (!c.userOk) return false;
      const bool closes = model.Ok();
      okays = static_cast<TConnectionSettings&>(model.Item()).okays;
      return closes;
    });
    std::unique_ptr<TSettingsItem> item =
        EditSettingsItem(test::CurrentProgramDialogs(), std::make_unique<TConnectionSettings>(),
                         {TVarRec(std::string("cash-1"))}, c.flags, file);
    EXPECT_EQ(item != nullptr, c.returned) << c.what;
    EXPECT_EQ(okays, c.okays) << c.what;
    if (item) {
      EXPECT_EQ(item->Flags, c.flags) << c.what;
      EXPECT_EQ(static_cast<TConnectionSettings&>(*item).FServer, "cash-1") << c.what;
    }
  }

  // The kept values come back at the next showing; the password and the
  // refused port never reach the file.
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [](TSettingsFormModel& model) {
    auto& item = static_cast<TConnectionSettings&>(model.Item());
    item.FServer = "cash-2";
    item.FPassword = TPasswordString("secret");
    item.FPort = 2011;
    return model.Ok();
  });
  ASSERT_NE(EditSettingsItem(test::CurrentProgramDialogs(), std::make_unique<TConnectionSettings>(), {}, 0, file),
            nullptr);
  FlushSharedIniImage();
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("cash-2"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("secret"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("2011"), std::string::npos) << text.str();
  std::string seen;
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    seen = static_cast<TConnectionSettings&>(model.Item()).FServer;
    return false;
  });
  EXPECT_EQ(EditSettingsItem(test::CurrentProgramDialogs(), std::make_unique<TConnectionSettings>(), {}, 0, file),
            nullptr);
  EXPECT_EQ(seen, "cash-2");

  // Apply's refusal keeps the dialog open and writes nothing.
  TConnectionSettings refusing;
  refusing.failApply = true;
  TSettingsFormModel model(refusing, file, test::CurrentProgramDialogs());
  EXPECT_FALSE(model.Close(true));
  EXPECT_EQ(model.LastError, "Apply refused");
}

class SettingsDialog : public uitest::GuiFixture {
 protected:
  ~SettingsDialog() override { FlushSharedIniImage(); }
  TTempFolder temp_{"vqsettingsform"};
  test::TScriptedContext context_;
};

// An OK whose Apply refuses is no OK: the message shows, the dialog stays
// (its own OK), and a closing OK (an automatic one) hands nothing back.
TEST_F(SettingsDialog, ARefusedApplyIsNoOk) {
  const std::string file = temp_.File("user.ini");
  std::vector<std::string> shown;
  context_.Dialogs.OnMessage = [&](TMessageKind, const std::string& text) { shown.push_back(text); };
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [](TSettingsFormModel& model) {
    static_cast<TConnectionSettings&>(model.Item()).failApply = true;
    return model.Ok();
  });
  EXPECT_EQ(EditSettingsItem(test::CurrentProgramDialogs(), std::make_unique<TConnectionSettings>(),
                             {TVarRec(std::string("cash-1"))}, 0, file),
            nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"Apply refused"}));

  // In the dialog itself OK runs Apply: refused, it stays open; accepted once, it is not run again.
  TConnectionSettings item;
  item.FServer = "cash-1";
  item.failApply = true;
  TSettingsFormModel model(item, file, test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  form.OkButton()->click();
  EXPECT_FALSE(form.isVisible() && form.result() == QDialog::Accepted);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(item.applies, 0);
  item.failApply = false;
  form.OkButton()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(item.applies, 1);
  EXPECT_TRUE(model.Close(true));
  EXPECT_EQ(item.applies, 1);
}

// Without captions of their own, a settings item's rows take theirs from the
// dictionary: "[band]caption" under the item's prefix.
TEST_F(SettingsDialog, DictionaryCaptionsAndBandsAndTheHelpLabel) {
  auto dictionary = std::make_unique<TDictionary>();
  dictionary->LangName = "English";
  dictionary->Ext = ".ENG";
  dictionary->AddTranslate("configCommon.Server", "[Connection]Server name", false);
  dictionary->AddTranslate("configCommon.Password", "[connection]Password", false);
  dictionary->AddTranslate("configCommon.Port", "[Connection]", false);
  DictList().Add(std::move(dictionary));
  ScopeExit noDictionary([] { DictList().Clear(); });
  DictList().SetActiveDictIndex(DictList().GetDictCount() - 1, false);
  std::vector<std::string> lines;
  BuildDictionaryAliases(TConnectionSettings::StaticClass(), "configCommon", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"[Connection=Connection]", "Server=Server name", "Password=Password"}));

  TConnectionSettings item;
  TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  EXPECT_EQ(form.Inspector().Dump(),
            "[Other]\n"
            "  Port = 0\n"
            "[Connection]\n"
            "  Password = \n"
            "  Server name = \n");
  // The focused row's caption and help text show under the rows.
  form.show();
  TvqInspectorModel& inspector = form.Inspector();
  form.View()->setCurrentIndex(form.View()->IndexOf(inspector.FindRow("Server"), 0));
  EXPECT_EQ(form.HelpText().toStdString(), "Server name:: ");
}

}  // namespace
}  // namespace vq::test
