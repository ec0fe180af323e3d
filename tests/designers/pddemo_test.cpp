// The layout dialogs over the demo chain's reference data: the report
// parameter dialog offers the demo's employees through the class infos, and
// the attributes picker opens a dish field into the menu item's alias bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "designers/printlayout/pddimattrs.h"
#include "designers/printlayout/pditemdialogs.h"
#include "designers/printlayout/pdrepparams.h"
#include "designers/printlayout/pdtoolwindow.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/employees.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DemoLayoutDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterLayoutClasses();
    RegisterPDDataClasses();
    auto* orders = new TPDDataSet;
    orders->SetName("Orders");
    orders->Caption = "Orders";
    orders->FieldDefs()->AddField(TPDVarType::vtInteger, "Waiter", {}, kEmployeesRefNo);
    orders->FieldDefs()->AddField(TPDVarType::vtInteger, "Dish", {}, kMenuItemsRefNo);
    orders->FieldDefs()->AddField(TPDVarType::vtFrac, "Sum");
    orders->FieldDefs()->AddField(TPDVarType::vtInteger, "Cashier role", {}, kRolesRefNo);
    source_.AddDataSet(orders);
    report_.AddPage();
    report_.SetDataSource(&source_);
    band_ = new TPDBand(report_.GetPage(0));
    band_->SetBandType(btMasterData);
    band_->SetDataSetName("Orders");
  }
  void TearDown() override { chain_.Stop(); }

  TDemoLogin chain_;
  TScriptedContext context_;
  TPDDataSource source_;
  TPDReport report_;
  TPDBand* band_ = nullptr;
};

TEST_F(DemoLayoutDialogs, AWaiterParameterOffersTheDemoEmployees) {
  TPDReportParam* param = report_.RepParams()->Add();
  param->FieldName = "Waiter";
  TRepParamModel model(report_, *param, ReferenceParamSource(), ProgramDialogs());
  ASSERT_GE(model.Classifier, 0) << "the class info of the employees";
  EXPECT_EQ(model.Classifiers[size_t(model.Classifier)].Value, kEmployeesRefNo);
  std::vector<std::string> offered;
  for (const TParamChoice& value : model.Values) offered.push_back(value.Caption);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "");
  for (const vq::TDemoLogin& staff : kDemoStaff)
    EXPECT_NE(std::find(offered.begin(), offered.end(), staff.Name), offered.end()) << staff.Name;
  // The dealer role's member is an employee like the others, but never offered.
  auto* engineer = RefItemOf<TEmployee>(kEmployeesRefNo, kDemoDealerEmployee);
  ASSERT_NE(engineer, nullptr);
  EXPECT_EQ(engineer->GetRoleIdent(), kDemoDealerRole);
  EXPECT_TRUE(engineer->FFlags.Contains(efDealerEmployee));
  EXPECT_EQ(std::find(offered.begin(), offered.end(), engineer->GetName()), offered.end());

  TPDReportParam* byRole = report_.RepParams()->Add();
  byRole->FieldName = "Cashier role";
  TRepParamModel roles(report_, *byRole, ReferenceParamSource(), ProgramDialogs());
  ASSERT_GE(roles.Classifier, 0) << "the class info of the roles";
  std::vector<std::string> offeredRoles;
  for (const TParamChoice& value : roles.Values) offeredRoles.push_back(value.Caption);
  EXPECT_NE(std::find(offeredRoles.begin(), offeredRoles.end(), "Waiters 1"), offeredRoles.end());
  EXPECT_EQ(std::find(offeredRoles.begin(), offeredRoles.end(), "Dealers"), offeredRoles.end());
}

TEST_F(DemoLayoutDialogs, ADishFieldOpensIntoTheMenuItemsAliasBands) {
  TDimAttrsModel model(&report_, band_, &ReferenceAttributes);
  model.BuildTree();
  TAttrNode* dish = model.Root("Orders") ? model.Root("Orders")->Child("Dish") : nullptr;
  ASSERT_NE(dish, nullptr);
  ASSERT_TRUE(dish->HasPlaceholder());
  model.Expand(dish);
  std::string bands;
  for (const auto& child : dish->Children) {
    bands += child->Rec.Caption + ":";
    for (const auto& entry : child->Children) bands += " " + entry->Rec.Caption;
    bands += "; ";
  }
  TAttrNode* prices = dish->Child("Prices");
  ASSERT_NE(prices, nullptr) << "the menu items' own band: " << bands;
  EXPECT_NE(prices->Child("Price mode"), nullptr);
  ASSERT_NE(dish->Child("Main data"), nullptr);
  model.Chosen = prices->Child("Price mode");
  EXPECT_EQ(model.Result(false), "[Dish.Pricemode]");
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(DemoLayoutDialogs, ASchemeDetailsParametersRowEditsTheLayoutsParameters) {
  auto* detail = RefItemOf<TMaketSchemeDetail>(kMaketSchemeDetailsRefNo, 1);
  ASSERT_TRUE(detail && detail->GetMaketItem());
  const std::string sourceText = source_.SaveToString();
  BuildDataSourceOnServerHook.Set([&](TMaket*) { return sourceText; });
  ScopeExit restore([] { BuildDataSourceOnServerHook.Reset(); });
  TPDReportParams existing;
  existing.Add()->FieldName = "Waiter";
  std::string params = existing.SaveToString();

  bool lockedSeen = false;
  context_.Dialogs.OnModal(&ShowRepParamItem, [&](TRepParamModel& model) {
    if (model.FieldLocked()) {
      lockedSeen = true;
      return false;
    }
    model.SelectField(1);  // "Dish"
    return true;
  });
  context_.Dialogs.OnModal(&ShowCollEd, [](TCollEdModel& model) {
    EXPECT_EQ(model.Lines(), std::vector<std::string>{"Waiter"});
    model.Select(0);
    model.Edit();
    model.Select(-1);
    model.Add();
    return true;
  });
  ASSERT_TRUE(EditReportParams(detail, params, context_.Dialogs));
  EXPECT_TRUE(lockedSeen) << "an existing parameter keeps its field";
  TPDReportParams stored;
  stored.LoadFromString(params);
  ASSERT_EQ(stored.Count(), 2);
  EXPECT_EQ(stored.Param(1)->FieldName, "Dish");
  EXPECT_EQ(stored.Param(1)->RefID, kMenuItemsRefNo);

  context_.Dialogs.OnModal(&ShowCollEd, [](TCollEdModel&) { return false; });
  std::string unchanged = params;
  EXPECT_FALSE(EditReportParams(detail, unchanged, context_.Dialogs));
  EXPECT_EQ(unchanged, params);
}

}  // namespace
}  // namespace vq::test
