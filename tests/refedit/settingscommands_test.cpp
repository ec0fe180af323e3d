// The settings items of the price copy and the waiter message: their
// arguments, when OK is enabled and which values are kept for next time.
#include <gtest/gtest.h>

#include <QPushButton>

#include "inspector/settingsform.h"
#include "inspector/settingsitem.h"
#include "refedit/settingscommands.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"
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
  TSettingsFormModel model(settings, temp.File("user.ini"));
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

}  // namespace
}  // namespace vq::test
