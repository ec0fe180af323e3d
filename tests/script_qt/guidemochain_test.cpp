// Scripts of the demo chain compiled as the manager checks them, with the
// GUI namespace registered: every script item through the manager's
// executor map, and a form script that asks the user and looks up a screen
// component through both the executor map and the scripts manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/model/startup.h"
#include "domain/periphery/scripts.h"
#include "refload/startup.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "script/kindexecutors.h"
#include "script/scriptsmanager.h"
#include "support/demologin.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

std::vector<std::string> LinesOf(TVQ7PasScript* item) {
  std::vector<std::string> lines;
  for (int k = 0; k < item->GetSomeScript()->Count(); ++k) lines.push_back(item->GetSomeScript()->Strings(k));
  return lines;
}

class GUIDemoChain : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDomainModel();
    InitReferenceLoader();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override { chain_.Stop(); }
  TDemoLogin chain_{"MANG"};
};

TEST_F(GUIDemoChain, ScriptItemsAndAFormScriptWithGUICompile) {
  TReferentCollection* scripts = GetCollectionByRefNo(kScriptsRefNo, true, true);
  ASSERT_NE(scripts, nullptr);
  script::TManagerScriptsExecutor manager;
  TVQ7PasScript* orderForm = nullptr;
  int checked = 0;
  for (int32_t i = 0; i < scripts->GetCount(); ++i) {
    auto* item = ObjectAs<TVQ7PasScript>(static_cast<TObject*>(scripts->Item(i)));
    if (!item || item->GetIdent() == 0) continue;
    if (item->GetName() == "Order form script") orderForm = item;
    EXPECT_TRUE(manager.CompileItemScript(item, LinesOf(item)))
        << item->GetName() << ": " << (manager.ScriptMessages().empty() ? "" : manager.ScriptMessages()[0]);
    ++checked;
  }
  EXPECT_GE(checked, 7);
  ASSERT_NE(orderForm, nullptr) << "the demo has an order form script";

  // The order form's check asks the user first and reaches for a screen component.
  const std::vector<std::string> form = {
      "procedure CheckOperation20(Operation, Parameter: integer; var ValidResult, CallNextTime: boolean);",
      "var Dishes: TVisualComponent;",
      "begin",
      "  ValidResult := VQ7.CashUser.CanDoOperation(Operation)",
      "    and (GUI.MessageDlg('Run it?', mtConfirmation, mbYes + mbNo, 0) = ID_YES);",
      "  Dishes := GUI.FindComponentByName('pnlDishes');",
      "  if Dishes <> nil then Dishes.SetFocus;",
      "  CallNextTime := not GUI.CheckFormInPayMode;",
      "end;"};
  EXPECT_TRUE(manager.CompileItemScript(orderForm, form))
      << (manager.ScriptMessages().empty() ? "" : manager.ScriptMessages()[0]);

  std::vector<std::string> handlers = form;
  handlers.insert(handlers.end(), {"begin", "end."});
  auto& scriptsManager = script::ScriptsManager();
  const int at = scriptsManager.CompileScript("FormEventsTest", handlers);
  ASSERT_GE(at, 0) << scriptsManager.GetErrors("FormEventsTest").Items(0)->Text;
  EXPECT_EQ(scriptsManager.GetErrors("FormEventsTest").Count(), 0);
  EXPECT_GE(scriptsManager.GetProcedureNames("FormEventsTest").IndexOf("checkoperation20"), 0);

  // An unknown GUI member is the compiler's error, with its position.
  handlers[4] = "    and (GUI.AskUser('Run it?') = ID_YES);";
  EXPECT_EQ(scriptsManager.CompileScript("FormEventsTest", handlers), -1);
  ASSERT_GE(scriptsManager.GetErrors("FormEventsTest").Count(), 1);
  EXPECT_GT(scriptsManager.GetErrors("FormEventsTest").Items(0)->Position, 0);
}

}  // namespace
}  // namespace vq::test
