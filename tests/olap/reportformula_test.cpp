// Fact formulas shown by user names and stored by formula names, which
// fields may be operands or linked, and the rows that edit both.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "domain/olap/olapitems.h"
#include "inspector/base/propreg.h"
#include "olap/editors/reportformula.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

// Revenue and VAT are plain facts, Profit a formula fact after grouping,
// Margin one before grouping, Waiter a dimension.
class FactFormulaTest : public ::testing::Test {
 protected:
  FactFormulaTest() {
    RegisterFactFormulaEditors();
    sales_ = Add(1, "SALES", "Revenue", daFact, fcmNone);
    tax_ = Add(2, "TAX", "VAT", daFact, fcmNone);
    profit_ = Add(3, "PROFIT", "Profit", daFact, fcmDoFormula);
    profit_->FLinkPath.clear();
    margin_ = Add(4, "MARGIN", "Margin", daFact, fcmDoFormula);
    margin_->SetFlags(TFieldFlags{tfCalcBeforeGroup});
    waiter_ = Add(5, "WAITER", "Waiter", daVertDim, fcmNone);
    aggregate_ = Add(6, "AVGSUM", "Average", daFact, fcmAggregate);
  }
  Tvq7OlapCubeField* Add(int32_t ident, const char* sysName, const char* userName, tdDimAxis axis,
                         TFieldCalculationMode calc) {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(ident));
    f->FLinkPath = std::string("\x28\0\xFF", 3);
    f->SetSysFieldName(String40(sysName));
    f->SetUserName(String255(userName));
    f->SetAxis(axis);
    f->SetCalculationType(calc);
    return f;
  }
  std::unique_ptr<TvqPropertyEditor> RowOf(std::vector<TObject*> objects, const char* property) {
    const TPropInfo* prop = objects.front()->ClassType()->FindProperty(property);
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, objects.front());
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, int(objects.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    for (size_t i = 0; i < objects.size(); ++i) editor->SetPropEntry(int(i), objects[i], prop);
    return editor;
  }
  TFactFormulaModel ModelOfFacts() {
    TFactFormulaModel model;
    for (auto* f : {sales_, tax_, margin_}) model.AddFact(f);
    return model;
  }

  TScriptedContext context_;
  Tvq7OlapCube cube_;
  Tvq7OlapCubeField *sales_, *tax_, *profit_, *margin_, *waiter_, *aggregate_;
};

TEST_F(FactFormulaTest, FormulasAreShownByUserNamesAndStoredByFormulaNames) {
  EXPECT_EQ(FormulaName(sales_), "SALES");
  EXPECT_EQ(FormulaName(profit_), "PROFIT") << "calculated: the split alias";
  struct Case {
    const char* stored;
    const char* shown;
    const char* back;
  } cases[] = {
      {"SALES+TAX", "[Revenue]+[VAT]", "SALES+TAX"},
      {"Sales+Tax", "[Revenue]+[VAT]", "SALES+TAX"},
      {"SALES*2+SALES", "[Revenue]*2+[Revenue]", "SALES*2+SALES"},
      {"SALESX+1-(TAX)/100", "SALESX+1-([VAT])/100", "SALESX+1-(TAX)/100"},
      {"MARGIN_1 + MARGIN", "MARGIN_1 + [Margin]", "MARGIN_1 + MARGIN"},
      {"PROFIT", "PROFIT", "PROFIT"},
  };
  for (const Case& c : cases) {
    TFactFormulaModel model = ModelOfFacts();
    model.SetFormula(c.stored);
    EXPECT_EQ(model.Shown(), c.shown) << c.stored;
    model.Accept();
    EXPECT_EQ(model.Formula(), c.back) << c.stored;
  }
  TFactFormulaModel edited = ModelOfFacts();
  edited.SetFormula("SALES");
  edited.SetShown("[VAT]*[VAT]-[Unknown]");
  edited.Accept();
  EXPECT_EQ(edited.Formula(), "TAX*TAX-[Unknown]");
}

TEST_F(FactFormulaTest, OperandsAndLinkCandidatesFollowTheCalculations) {
  auto accepted = [&](auto rule, TObject* edited) {
    std::set<int32_t> idents;
    for (int32_t i = 0; i < cube_.GetFields()->GetCount(); ++i)
      if (rule(edited, cube_.GetFields()->ItemAt(i))) idents.insert(cube_.GetFields()->ItemAt(i)->GetIdent());
    return idents;
  };
  EXPECT_EQ(accepted(IsFormulaOperand, profit_), (std::set<int32_t>{1, 2, 4, 6}));
  EXPECT_EQ(accepted(IsFormulaOperand, sales_), (std::set<int32_t>{2, 4, 6}));
  EXPECT_EQ(accepted(IsDimensionLinkCandidate, sales_), (std::set<int32_t>{5}));
  EXPECT_EQ(accepted(IsDimensionLinkCandidate, waiter_), (std::set<int32_t>{}));
  EXPECT_EQ(accepted(IsFieldLinkCandidate, waiter_), (std::set<int32_t>{1, 2, 3, 4, 6}));

  struct Case {
    TFieldCalculationMode edited;
    std::set<int32_t> offered;
  } cases[] = {
      {fcmCondition, {1, 2, 4}},       // no aggregate, formulas only before grouping
      {fcmDivision, {1, 2, 3, 4, 6}},  // any fact
      {fcmAggregate, {1, 2, 3, 4}},    // no aggregate
      {fcmNone, {1, 2, 3, 4}},
  };
  Tvq7OlapCubeField* edited = Add(7, "EDITED", "Edited", daFact, fcmNone);
  for (const Case& c : cases) {
    edited->SetCalculationType(c.edited);
    EXPECT_EQ(accepted(IsFactLinkCandidate, edited), c.offered) << int(c.edited);
  }
  EXPECT_EQ(accepted(IsFactLinkCandidate, &cube_), (std::set<int32_t>{1, 2, 3, 4, 7})) << "not a field";
  // Fields of two lists have no owner in common.
  Tvq7OlapCube other;
  auto* stranger = static_cast<Tvq7OlapCubeField*>(other.GetFields()->CreateItem(1));
  EXPECT_EQ(OwnerFields({sales_, tax_}), cube_.GetFields());
  EXPECT_EQ(OwnerFields({sales_, stranger}), nullptr);
  EXPECT_EQ(OwnerFields({sales_, &cube_}), nullptr);
}

TEST_F(FactFormulaTest, TheFormulaRowEditsTheFirstField) {
  profit_->GetFactFormula()->SetText("SALES-TAX\r\n+MARGIN\r\n");
  auto row = RowOf({profit_}, "FactFormula");
  EXPECT_STREQ(row->EditorClassName(), "TFactFormulaEdit");
  EXPECT_EQ(row->Value(), "(2 Lines)");
  EXPECT_TRUE(row->GetAttribute(paDialog));
  EXPECT_TRUE(row->GetAttribute(paReadOnly));
  EXPECT_FALSE(row->GetAttribute(paValueList));

  std::vector<std::string> offered;
  context_.Dialogs.OnModal(&ShowFactFormula, [&](TFactFormulaModel& model, TUserDialogs&) {
    for (const auto& fact : model.Facts()) offered.push_back(fact.UserName);
    EXPECT_EQ(model.Shown(), "[Revenue]-[VAT]\r\n+[Margin]\r\n");
    model.SetShown("[Revenue]*[Average]");
    model.Accept();
    return true;
  });
  row->Edit(false);
  EXPECT_EQ(offered, (std::vector<std::string>{"Revenue", "VAT", "Margin", "Average"}));
  EXPECT_EQ(profit_->GetFactFormula()->Text(), "SALES*AVGSUM\r\n");

  context_.Dialogs.OnModal(&ShowFactFormula, [](TFactFormulaModel& model, TUserDialogs&) {
    model.SetShown("");
    return false;
  });
  EXPECT_THROW(row->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(profit_->GetFactFormula()->Text(), "SALES*AVGSUM\r\n");
}

TEST_F(FactFormulaTest, LinkRowsNameTheLinkedField) {
  auto row = RowOf({aggregate_}, "FactSrcFact");
  EXPECT_STREQ(row->EditorClassName(), "TCubeFactLinkEdit");
  EXPECT_STREQ(RowOf({aggregate_}, "ConditionField")->EditorClassName(), "TCubeDimensionLinkEdit");
  EXPECT_EQ(row->Value(), "");
  std::vector<std::string> values;
  row->GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
  EXPECT_EQ(values, (std::vector<std::string>{"Revenue", "VAT", "Profit", "Margin"}));

  struct Case {
    const char* typed;
    int32_t ident;
    const char* shown;
  } cases[] = {
      {"re", 1, "Revenue"}, {"M", 4, "Margin"}, {"zz", 0, ""}, {"", 0, ""}, {"Av", 0, ""},  // itself is no candidate
  };
  for (const Case& c : cases) {
    row->SetValue(c.typed);
    EXPECT_EQ(aggregate_->FFactSrcFact, c.ident) << c.typed;
    EXPECT_EQ(row->Value(), c.shown) << c.typed;
  }
  aggregate_->FFactSrcFact = 99;
  EXPECT_EQ(row->Value(), "99") << "a field no longer in the cube";

  context_.Dialogs.OnModal(&ShowSelFact, [](TSelFactModel& model) {
    EXPECT_EQ(model.Facts().size(), 4u);
    model.Selected = 1;
    return true;
  });
  row->Edit(false);
  EXPECT_EQ(aggregate_->FFactSrcFact, 2);
  context_.Dialogs.OnModal(&ShowSelFact, [](TSelFactModel&) { return true; });
  row->Edit(false);
  EXPECT_EQ(aggregate_->FFactSrcFact, 0) << "nothing selected";
}

}  // namespace
}  // namespace vq::test
