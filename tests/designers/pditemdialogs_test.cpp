#include "designers/printlayout/pditemdialogs.h"

#include "designers/printlayout/pddimattrs.h"
#include "domain/menu/classifications.h"
#include "domain/staff/employees.h"
#include "kernel/programcontext.h"
#include "pdlayout_fixture.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

// Classifiers 8 (menu items) and 61 (roles); the roles offered already
// filtered as the program's source does.
class FakeParamSource final : public TRepParamSource {
 public:
  std::vector<TParamChoice> Classifiers() override { return {{"Menu items", 8}, {"Roles", 61}}; }
  std::vector<TParamChoice> Values(int32_t refNo) override {
    if (refNo == 8) return {{"Soup", 1001}, {"Tea", 1002}};
    return {};
  }
  int32_t PickValue(int32_t, TUserDialogs&) override { return 1002; }
};

class ItemDialogsTest : public PDLayoutFixture {
 protected:
  ~ItemDialogsTest() override {
    RefPropertyTypeHook.Reset();
    RefPropertyExistsHook.Reset();
  }
  FakeParamSource source_;
};

TEST_F(ItemDialogsTest, ParameterOffersLinkFieldsAndTheirItems) {
  TPDReportParam* param = report_.RepParams()->Add();
  param->FieldName = "dish";
  param->Value = 1002;
  TRepParamModel model(report_, *param, source_, ProgramDialogs());
  EXPECT_EQ(model.Fields, std::vector<std::string>{"Dish"}) << "only link fields";
  ASSERT_EQ(model.Field, 0);
  EXPECT_EQ(model.Classifier, 0) << "the field's collection";
  ASSERT_EQ(model.Values.size(), 3u);
  EXPECT_EQ(model.Values[0].Caption, "") << "an empty first entry";
  EXPECT_EQ(model.Value, 2);
  EXPECT_FALSE(model.FieldLocked());
  model.Value = 0;
  model.Store();
  EXPECT_EQ(param->Value, 0) << "the empty entry means no item";
  EXPECT_EQ(param->RefID, 8);
  model.PickValue();
  EXPECT_EQ(model.Value, 2);

  model.SelectClassifier(-1);
  EXPECT_FALSE(model.CanOk());
  EXPECT_TRUE(model.Values.empty());

  param->Locked = true;
  TRepParamModel locked(report_, *param, source_, ProgramDialogs());
  EXPECT_TRUE(locked.FieldLocked());
  TfrmRepParamItem form;
  form.Bind(&locked);
  EXPECT_TRUE(SaveScreenshot(form, "TfrmRepParamItem"));
}

TEST_F(ItemDialogsTest, BuiltInRolesAndUnusedGroupsAreNeverOffered) {
  for (auto [ident, offered] : std::initializer_list<std::pair<int32_t, bool>>{{100008, false},
                                                                               {100009, false},
                                                                               {100010, false},
                                                                               {100011, true},
                                                                               {100012, false},
                                                                               {100013, false},
                                                                               {100014, true},
                                                                               {100015, false},
                                                                               {100017, false},
                                                                               {100018, false},
                                                                               {5, true}}) {
    TRole role(ident);
    EXPECT_EQ(IsOfferedParamValue(role), offered) << ident;
  }
  TClassificatorGroup classification;
  classification.SetIdent(0x100);
  EXPECT_FALSE(IsOfferedParamValue(classification)) << "not used in reports";
  classification.SetUseInReports(true);
  EXPECT_TRUE(IsOfferedParamValue(classification));
  TClassificatorGroup category;
  category.SetIdent(0x101);
  category.SetUseInReports(true);
  EXPECT_FALSE(IsOfferedParamValue(category)) << "a category, not a whole classification";
}

TEST_F(ItemDialogsTest, UnionTablesLeaveOutTheirOwnDataSetAndNeedAnIdentifier) {
  auto* item = static_cast<TPDUnionItem*>(report_.UnionTables()->Add());
  item->Name = "Dishes";
  item->Table1 = "Pays";
  TUnionItemModel model(report_, *item, ProgramDialogs());
  EXPECT_EQ(model.Tables, std::vector<std::string>{"Pays"}) << "a union named like a dataset does not offer it";
  EXPECT_EQ(model.Table1, 0);
  EXPECT_EQ(model.Table2, -1);
  EXPECT_FALSE(model.CanOk());

  AddDataSet("Cards", {{"Number", TPDVarType::vtString, 0}});
  item->Name = "Cards";  // its own dataset lies after the tables
  item->Table1 = "Dishes";
  item->Table2 = "Pays";
  TUnionItemModel both(report_, *item, ProgramDialogs());
  EXPECT_EQ(both.Table1, 0);
  EXPECT_EQ(both.Table2, 1);
  both.Name = "1abc";
  EXPECT_FALSE(both.CloseQuery());
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(), "Invalid name identifier: 1abc");
  both.Name = "Joined";
  ASSERT_TRUE(both.CloseQuery());
  both.Store();
  EXPECT_EQ(item->Table1, "Dishes");
  EXPECT_EQ(item->Name, "Joined");

  EXPECT_FALSE(TfrmUnionItem::EditItem(report_.DataSource(), item, context_.Dialogs)) << "an owner outside the layout";
  TfrmUnionItem form;
  form.Bind(&both);
  EXPECT_TRUE(SaveScreenshot(form, "TfrmUnionItem"));
}

TEST_F(ItemDialogsTest, CalculatedFieldsAreCheckedAsFieldPaths) {
  TPDFieldDef* field = band_->CalcFields()->AddField(TPDVarType::vtNone, "Calc");
  TFieldDefModel model(*band_, *field, ProgramDialogs());
  model.FieldName = "Total";
  model.Expression = "Nope";
  EXPECT_FALSE(model.CloseQuery());
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(), "Invalid expression: \"Nope\"");

  model.Expression = "Quantity";
  model.FieldName = "1st";
  EXPECT_FALSE(model.CloseQuery()) << "a leading digit, also with a plain field";
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(), "Invalid name identifier: \"1st\"");

  model.FieldName = "Total";
  EXPECT_TRUE(model.CloseQuery());
  model.Store();
  EXPECT_EQ(field->FieldName(), "Total");
  EXPECT_EQ(field->Expression, "Quantity");

  RefPropertyExistsHook.Set(
      [](int32_t col, const std::string& path) { return col == 8 && (path == "Category" || path == "Category^Name"); });
  RefPropertyTypeHook.Set([](int32_t, const std::string&) { return TypeInfoOf<int32_t>(); });
  model.Expression = "Dish.Category";
  ASSERT_TRUE(model.CloseQuery());
  EXPECT_EQ(model.TypeCode(), 2) << "an integer property through the link";
  model.Expression = "Dish.Category^Name";
  ASSERT_TRUE(model.CloseQuery());
  EXPECT_EQ(model.TypeCode(), 1) << "a text of the referenced item";

  model.TakeAttribute("");
  EXPECT_EQ(model.Expression, "") << "a cancelled picker empties the expression";
  model.TakeAttribute("[Dish name]");
  EXPECT_EQ(model.Expression, "Dish name");

  TfrmFieldDef form;
  form.Bind(&model);
  EXPECT_TRUE(SaveScreenshot(form, "TfrmFieldDef"));
}

}  // namespace
}  // namespace vq::test
