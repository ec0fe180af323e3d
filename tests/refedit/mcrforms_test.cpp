// The MCR algorithms editor over the demo chain: its caption, options and
// test command, and the test window that runs the card-reader executor on a
// typed input, lists what each algorithm made of it and keeps its inputs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

#include "domain/stations/cardreaders.h"
#include "kernel/programcontext.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/forms/mcrforms.h"
#include "refedit/forms/refforms.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "script/commonns.h"
#include "script/mcrexecutor.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class McrEditorChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    script::RegisterScriptNamespaces();
    // As the manager's start-up routine installs it.
    McrTestInputHook.Set([this](int32_t type, int32_t device, const std::string& input) {
      calls_.push_back(std::to_string(type) + " " + std::to_string(device) + " " + input);
      script::TMcrExecutor executor;
      script::TMCRParseResult results(input, int16_t(device));
      executor.ProcessInput(type, device, &results, input);
      std::vector<std::string> lines;
      for (int i = 0; i < results.Count(); ++i) lines.push_back(results.Get(i));
      return lines;
    });
  }
  void TearDown() override {
    McrTestInputHook.Reset();
    chain_.Stop();
  }
  // Types into the window's rows and presses Test.
  static void Test(TfmMCRTest& form, int typeIndex, int device, const char* data) {
    form.DeviceTypeBox()->setCurrentIndex(typeIndex);
    form.DeviceIDBox()->setValue(device);
    form.TestDataBox()->setText(QString::fromUtf8(data));
    form.RunTest();
  }
  static std::string CellText(const TfmMCRTest& form, int row, int column) {
    QTableWidgetItem* item = form.Results()->item(row, column);
    return item ? item->text().toStdString() : std::string();
  }
  TDemoLogin chain_;
  std::vector<std::string> calls_;
};

TEST_F(McrEditorChain, TheEditorOffersItsTestWindow) {
  TRefEditFormClass cls = FindRefFormClass("TfmMcsAlgorithms");
  ASSERT_NE(cls, nullptr);
  // The window asks through the dialogs current when it is made.
  TScriptedContext context;
  std::unique_ptr<TfmRefEdit> window(cls->Create(ProgramDialogs()));
  window->AfterConstruction();
  std::string caption;
  int image = 0;
  window->GetCaptionInfo(caption, image);
  EXPECT_EQ(caption, "MCR Algorithms");
  EXPECT_EQ(image, 50);
  EXPECT_EQ(window->OptionMask(), 1);
  auto* tools = dynamic_cast<IFormToolCommands*>(window.get());
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->ToolCommands().size(), 1u);
  EXPECT_STREQ(tools->ToolCommands()[0].Name, "aMCRTest");
  EXPECT_STREQ(tools->ToolCommands()[0].Caption, "MCR Algorithms test");
  // An algorithm brought back from the recycle bin is active again.
  TReferentItem* reader = FindItemByRefNo(kMcrAlgorithmsRefNo, kDemoEmployeeCardReader, true);
  EXPECT_EQ(window->RestoreStatus(reader), rsActive);

  window->FormShow();
  EXPECT_EQ(window->Rows().Rows().size(), 5u) << "the demo chain's algorithms";
  TfmRefEditView view(*window);
  view.resize(900, 420);
  view.show();
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "mcr-algorithms-editor"));

  // The bar's command opens the test window, which finds the staff card.
  int shown = 0, rows = 0;
  context.Dialogs.OnModal(&ShowMcrTest, [&](TfmMCRTest& form) {
    ++shown;
    Test(form, 0, 0, "1234");
    rows = form.Results()->rowCount();
  });
  QAction* command = view.findChild<QAction*>("aMCRTest");
  ASSERT_NE(command, nullptr);
  command->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(rows, 1);
}

TEST_F(McrEditorChain, TheTestWindowListsWhatEachAlgorithmMakesOfTheInput) {
  {
    TScriptedDialogs dialogs;
    TfmMCRTest form(dialogs);
    ASSERT_EQ(form.DeviceTypeBox()->count(), 2);
    EXPECT_EQ(form.DeviceTypeBox()->itemText(0).toStdString(), "Card reader");
    Test(form, 0, 0, "1234");
    ASSERT_EQ(form.Results()->rowCount(), 1);
    EXPECT_EQ(CellText(form, 0, 1), "Staff cards");
    EXPECT_EQ(CellText(form, 0, 2), "1234");
    EXPECT_FALSE(CellText(form, 0, 3).empty()) << "the scope names the object kind";
    EXPECT_EQ(form.Status()->text().toStdString(), "");
    // A device ID above 16 bits reaches the executor as its low half.
    Test(form, 0, 65536 + 7, "no such card");
    EXPECT_EQ(form.Results()->rowCount(), 0);
    EXPECT_EQ(calls_.back(), "1 7 no such card");
    EXPECT_EQ(form.Status()->text().toStdString(), "No algorithm accepts the test data.") << "an empty table says why";
    Test(form, 0, 3, "%V55");
    ASSERT_EQ(form.Results()->rowCount(), 1);
    EXPECT_EQ(CellText(form, 0, 1), "Currency vouchers");
    EXPECT_EQ(CellText(form, 0, 2), "55");
    // A card on the stop list: the executor's error is shown through the
    // form's own dialogs (not the program's), no rows.
    {
      TScriptedContext context;
      Test(form, 0, 0, "GC6001234500017");
      EXPECT_EQ(form.Results()->rowCount(), 0);
      EXPECT_TRUE(context.Dialogs.MessageTexts().empty());
      ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
      EXPECT_NE(dialogs.MessageTexts()[0].find("is locked by MCR Algorithm 'Guest cards'"), std::string::npos)
          << dialogs.MessageTexts()[0];
      EXPECT_EQ(form.Status()->text().toStdString(), "") << "the error says it";
    }
    Test(form, 0, 3, "%V55");
    QDir().mkpath("screenshots");
    EXPECT_TRUE(form.grab().save("screenshots/mcr-test-window.png"));
  }
  // The last inputs come back.
  FlushSharedIniImage();
  TScriptedDialogs dialogs;
  TfmMCRTest again(dialogs);
  EXPECT_EQ(again.DeviceTypeBox()->currentIndex(), 0);
  EXPECT_EQ(again.DeviceIDBox()->value(), 3);
  EXPECT_EQ(again.TestDataBox()->text().toStdString(), "%V55");
}

TEST_F(McrEditorChain, ResultsSplitAtTheFirstSlashAndUnknownTypesRunNothing) {
  McrTestInputHook.Set([this](int32_t, int32_t, const std::string&) {
    calls_.push_back("run");
    return std::vector<std::string>{"1/a/b", "999/x"};
  });
  TMCRTestModel model;
  model.TestData = "any";
  model.Test();
  ASSERT_EQ(model.Rows().size(), 2u);
  EXPECT_EQ(model.Cell(0, "Parameter"), "a/b");
  EXPECT_EQ(model.Cell(0, "Name"), "Staff cards");
  EXPECT_EQ(model.Cell(1, "Parameter"), "x");
  EXPECT_EQ(model.Cell(1, "Code"), "") << "no algorithm 999";
  EXPECT_EQ(model.Cell(0, "Other"), "");

  calls_.clear();
  const struct {
    const char* Type;
    int32_t Value;
  } types[] = {{"77", 77}, {"x", 1}};
  for (const auto& t : types) {
    model.SetDeviceType(t.Type);
    EXPECT_EQ(model.DeviceTypeValue(), t.Value);
  }
  model.SetDeviceType("77");
  model.Test();
  EXPECT_TRUE(model.Rows().empty());
  EXPECT_TRUE(calls_.empty()) << "no device type 77: no test";
  EXPECT_FALSE(model.TestRan());
  EXPECT_EQ(model.Outcome(), "No input device type to test with.");
  model.SetDeviceID("id");
  EXPECT_EQ(model.DeviceIDValue(), 0);
}

}  // namespace
}  // namespace vq::test
