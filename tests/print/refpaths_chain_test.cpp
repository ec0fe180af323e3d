// Reference paths of layouts over the demo chain: vq7refserv --init-demo
// makes a data folder, vq7refserv serves it on loopback as a child process,
// this process loads every collection through the manager's login hooks, and
// a layout's paths through a dish field ("Lines.Dish.Parent.Name") are read
// from the loaded dishes and categories.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itempaths.h"
#include "domain/staff/manuser.h"
#include "kernel/net_support.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "print/refpaths/refpaths.h"
#include "refload/refloader.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/inifiles.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq::test {
namespace {

class DemoChainPaths : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    InstallPrintRefPaths();
  }
  void TearDown() override {
    RefPropertyExistsHook.Reset();
    RefPropertyTypeHook.Reset();
    RefPropertyTextHook.Reset();
    RefPropertiesHook.Reset();
    RefCollectionNameHook.Reset();
    RefCollectionNumberHook.Reset();
    chain_.Stop();
  }

  // The first dishes of the menu, as the demo made them.
  std::vector<TVQ7MenuItem*> Dishes(int count) {
    std::vector<TVQ7MenuItem*> dishes;
    TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
    for (int32_t i = 0; menu && i < menu->GetCount() && static_cast<int>(dishes.size()) < count; ++i)
      if (auto* dish = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); dish && dish->GetIdent() != 0)
        dishes.push_back(dish);
    return dishes;
  }

  TDemoLogin chain_;
};

TEST_F(DemoChainPaths, LayoutPathsReadDishesAndTheirCategories) {
  const std::vector<TVQ7MenuItem*> dishes = Dishes(2);
  ASSERT_EQ(dishes.size(), 2u);
  ASSERT_NE(CollectionByRefNo(kCategListRefNo), nullptr);
  TReferentItem* category = CollectionByRefNo(kCategListRefNo)->Find(dishes[0]->GetParent().Value());
  ASSERT_NE(category, nullptr);
  const std::string categoryName = PropValueTextByName(category, "Name");
  ASSERT_FALSE(categoryName.empty());

  TPDReport report;
  TPDDataSource source;
  TPDDocument* doc = report.AddPage();
  report.TwoPasses = false;
  report.SetDataSource(&source);
  auto* lines = new TPDDataSet;
  lines->SetName("Lines");
  lines->FieldDefs()->AddField(TPDVarType::vtInteger, "Dish", {}, kMenuItemsRefNo);
  lines->SetRawRecCount(5);
  lines->SetValueAt(0, 0, VarFromInt(dishes[0]->GetIdent()));
  lines->SetValueAt(1, 0, VarFromInt(dishes[1]->GetIdent()));
  lines->SetValueAt(2, 0, VarFromInt(int64_t{1} << 40));
  lines->SetValueAt(3, 0, VarFromInt(999999));
  lines->SetValueAt(4, 0, VarFromInt(0));
  source.AddDataSet(lines);
  auto* band = new TPDBand(doc);
  band->SetBandType(btMasterData);
  band->SetDataSetName("Lines");
  band->Header()->StoreSize(0);
  band->Body()->StoreSize(1);
  band->Footer()->StoreSize(0);
  auto* memo = new TPDMemo(band);
  memo->SetWidth(80);
  memo->Content()->Add("[Dish.Name]|[Lines.Dish.Parent.Name]|[Dish.Ident]|[Dish.NoSuchProperty]");
  report.Prepare();
  const std::string expected =
      PropValueTextByName(dishes[0], "Name") + "|" + categoryName + "|" + std::to_string(dishes[0]->GetIdent()) +
      "|\r\n" + PropValueTextByName(dishes[1], "Name") + "|" +
      PropValueTextByName(CollectionByRefNo(kCategListRefNo)->Find(dishes[1]->GetParent().Value()), "Name") + "|" +
      std::to_string(dishes[1]->GetIdent()) + "|\r\n" +
      // An ident past 32 bits or one the menu does not
      // have names no dish; none linked reads empty.
      "Error!|Error!|Error!|\r\nError!|Error!|Error!|\r\n|||\r\n";
  EXPECT_EQ(report.Printer()->OutBufList()->GetText(), expected);

  EXPECT_TRUE(report.IsRefPath("Lines.Dish.Parent.Name"));
  EXPECT_TRUE(report.IsRefPath("Lines.Dish.MainParent.Name"));
  EXPECT_FALSE(report.IsRefPath("Lines.Dish.Parent.NoSuchProperty"));
  EXPECT_FALSE(report.IsRefPath("Lines.Dish.NoSuchProperty"));
  EXPECT_NE(lines->RefPropertyType("Dish.Parent.Name"), nullptr);
  EXPECT_EQ(lines->RefPropertyType("Dish.Parent.Nothing"), nullptr);

  // The translation manager lists what a path leads to: the dish's own
  // properties, then the category's.
  const auto names = [](const std::vector<TPDRefProperty>& list) {
    std::vector<std::string> out;
    for (const TPDRefProperty& p : list) out.push_back(p.Name);
    return out;
  };
  const std::vector<std::string> own = names(RefPropertiesHook(kMenuItemsRefNo, ""));
  const std::vector<std::string> parent = names(RefPropertiesHook(kMenuItemsRefNo, "Parent"));
  EXPECT_NE(std::find(own.begin(), own.end(), "Parent"), own.end());
  EXPECT_NE(std::find(parent.begin(), parent.end(), "Name"), parent.end());
  EXPECT_NE(own, parent);
  EXPECT_TRUE(RefPropertiesHook(kMenuItemsRefNo, "NoSuchProperty").empty());
}

TEST_F(DemoChainPaths, ParametersFindCollectionsByName) {
  TPDReportParams params;
  TPDReportParam* p = params.Add();
  p->FieldName = "Dish";
  TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
  ASSERT_NE(menu, nullptr);
  const std::string menuName = menu->GetNameText();
  ASSERT_FALSE(menuName.empty());
  p->SetRefName(menuName);
  EXPECT_EQ(p->RefID, kMenuItemsRefNo);
  EXPECT_EQ(p->RefName(), menuName);
  const std::vector<TVQ7MenuItem*> dishes = Dishes(1);
  ASSERT_EQ(dishes.size(), 1u);
  p->Value = dishes[0]->GetIdent();
  EXPECT_THROW(p->SetRefName("NoSuchCollection"), Exception);
  EXPECT_EQ(p->RefID, kMenuItemsRefNo);
  // Neither is stored: the parameters' string form carries the number only.
  const std::string stored = params.SaveToString();
  EXPECT_EQ(stored.find(menuName), std::string::npos);
  TPDReportParams back;
  back.LoadFromString(stored);
  EXPECT_EQ(back.Param(0)->RefID, kMenuItemsRefNo);
  EXPECT_EQ(back.Param(0)->RefName(), menuName);
}

}  // namespace
}  // namespace vq::test
