// The system parameters editor over the demo chain: which value rows a
// parameter shows, the help line from its comments, what may be added and
// moved, the exceptions' captions in the overview and the tree's order.
#include "refedit/forms/parametersform.h"
#include "demoeditors.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "inspector/base/objinspector.h"
#include "refedit/tree/classtree.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"

namespace vq::test {
namespace {

using ParametersEditor = DemoEditors;

constexpr int32_t kBool = kDemoBoolParameter, kInteger = kDemoBoolParameter + 1, kEnum = kDemoBoolParameter + 5;

TEST_F(ParametersEditor, AParameterShowsTheValueRowOfItsTypeAndAGroupShowsAll) {
  TfmRefEdit& w = Open("TfmParameters");
  EXPECT_EQ(w.Caption().rfind("Parameters", 0), 0u) << w.Caption();
  const char* names[] = {"BoolValue", "ShortValue", "StringValue", "TimeValue", "RefValue"};
  struct Case {
    TReferentItem* group;
    int shown;  // index into names; -1 none, 5 all
  } cases[] = {
      {Demo<TParameter>(kParametersRefNo, kBool), 0},
      {Demo<TParameter>(kParametersRefNo, kInteger), 1},
      {Demo<TParameter>(kParametersRefNo, kDemoBoolParameter + 2), 2},
      {Demo<TParameter>(kParametersRefNo, kDemoBoolParameter + 3), 3},
      {Demo<TParameter>(kParametersRefNo, kDemoBoolParameter + 4), 4},
      {Demo<TParameter>(kParametersRefNo, kEnum), -1},
      {Demo<TParameterHierarhy>(kParameterHierarhiesRefNo, kDemoParameterGroup), 5},
  };
  const int properties = static_cast<int>(w.TabSet().List().size()) - 1;
  ASSERT_TRUE(w.TabSet().List()[size_t(properties)].Properties);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group->GetItemName());
    ASSERT_TRUE(w.SelectGroups({c.group}));
    ASSERT_TRUE(w.SelectTab(properties));
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(w.Policies().Inspect->ShowProperty(names[n]), c.shown == 5 || c.shown == n) << names[n];
    EXPECT_TRUE(w.Policies().Inspect->ShowProperty("Comment"));
  }
  // The inspector follows: a Boolean parameter has its row and no other.
  ASSERT_TRUE(w.SelectGroups({Demo<TParameter>(kParametersRefNo, kBool)}));
  ASSERT_TRUE(w.SelectTab(properties));
  auto shown = [&](const char* name) {
    TvqInspectorRow* row = w.Inspector().FindRow(name);
    return row != nullptr && TvqInspectorModel::IsShown(row);
  };
  EXPECT_TRUE(shown("BoolValue"));
  EXPECT_FALSE(shown("ShortValue"));
  EXPECT_FALSE(shown("StringValue"));
  // A list of parameters shows every value column.
  const int list = TabOf(w, kParametersRefNo);
  ASSERT_GE(list, 0);
  ASSERT_TRUE(w.SelectGroups({Demo<TParameterHierarhy>(kParameterHierarhiesRefNo, kDemoParameterGroup + 1)}));
  ASSERT_TRUE(w.SelectTab(list));
  for (const char* name : names) EXPECT_TRUE(w.Policies().Inspect->ShowProperty(name)) << name;
}

TEST_F(ParametersEditor, TheHelpLineReadsTheCommentOfTheDataLanguage) {
  TfmRefEdit& w = Open("TfmParameters");
  auto* parameter = Demo<TParameter>(kParametersRefNo, kBool);
  ASSERT_TRUE(w.SelectGroups({parameter}));
  ASSERT_TRUE(w.SelectTab(static_cast<int>(w.TabSet().List().size()) - 1));
  TvqInspectorRow* value = w.Inspector().FindRow("BoolValue");
  TvqInspectorRow* comment = w.Inspector().FindRow("Comment");
  TvqInspectorRow* altComment = w.Inspector().FindRow("AltComment");
  ASSERT_NE(value, nullptr);
  ASSERT_NE(comment, nullptr);
  ASSERT_NE(altComment, nullptr);
  struct Case {
    TvqInspectorRow* row;
    bool alt;
    std::string help;
  } cases[] = {
      {value, false, parameter->FComment},         {value, true, parameter->FAltComment},
      {comment, true, parameter->FComment},        {comment, false, parameter->FComment},
      {altComment, false, parameter->FAltComment},
  };
  for (const Case& c : cases) {
    std::string help = "unchanged";
    EXPECT_TRUE(ParameterRowHelp(c.row->Editor, c.alt, help));
    EXPECT_EQ(help, c.help) << c.row->Caption << " alt " << c.alt;
  }
  // An exception's rows read its parameter's comments.
  auto* exception = Demo<TParameterException>(kParameterExceptionsRefNo, 1);
  ASSERT_TRUE(w.SelectTab(TabOf(w, kParameterExceptionsRefNo)));
  ASSERT_GE(w.Rows().RowOf(exception), 0);
  ASSERT_TRUE(w.SelectRows({w.Rows().RowOf(exception)}, true));
  TvqInspectorRow* exceptionValue = w.Inspector().FindRow("BoolValue");
  ASSERT_NE(exceptionValue, nullptr);
  std::string help;
  EXPECT_TRUE(ParameterRowHelp(exceptionValue->Editor, false, help));
  EXPECT_EQ(help, parameter->FComment);
  // Rows of other names keep their help.
  TvqInspectorRow* name = nullptr;
  for (TvqInspectorRow* row : w.Inspector().Rows())
    if (row->Editor != nullptr && row->Editor->Name() != "BoolValue") name = row;
  ASSERT_NE(name, nullptr);
  help = "own";
  EXPECT_FALSE(ParameterRowHelp(name->Editor, false, help));
  EXPECT_EQ(help, "own");

  ASSERT_TRUE(w.SelectGroups({parameter}));
  ASSERT_TRUE(w.SelectTab(static_cast<int>(w.TabSet().List().size()) - 1));
  w.Inspector().SetFocusedRow(w.Inspector().FindRow("BoolValue"));
  EXPECT_NE(w.Inspector().HelpText().find(parameter->FComment), std::string::npos) << w.Inspector().HelpText();
  Shoot(w, "TfmParameters");
}

TEST_F(ParametersEditor, OnlyExceptionsAreAddedAndMovedOntoAParameterOfTheirType) {
  TfmRefEdit& w = Open("TfmParameters");
  TReferentCollection* exceptions = GetCollectionByRefNo(kParameterExceptionsRefNo, true, true);
  TReferentCollection* parameters = GetCollectionByRefNo(kParametersRefNo, true, true);
  EXPECT_TRUE(w.Policies().Make->CollectionAllowAdd(exceptions, TParameterException::StaticClass()));
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(parameters, TParameter::StaticClass()));
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(parameters, TParameterHierarhy::StaticClass()));
  auto* exception = Demo<TParameterException>(kParameterExceptionsRefNo, 1);
  auto* own = Demo<TParameter>(kParametersRefNo, kBool);
  auto* other = Demo<TParameter>(kParametersRefNo, kInteger);
  struct Case {
    TReferentItem* target;
    bool allowed;
  } cases[] = {{own, true},
               {other, false},
               {nullptr, false},
               {Demo<TParameterHierarhy>(kParameterHierarhiesRefNo, kDemoParameterGroup), false}};
  for (const Case& c : cases)
    for (int flag : {0, 1})
      EXPECT_EQ(w.Policies().Make->AllowMoveItem(exception, own, flag, c.target), c.allowed) << flag;
  auto* second = Demo<TParameter>(kParametersRefNo, kInteger + 1);
  second->FParType = ptBoolean;
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(exception, own, 0, second)) << "another Boolean parameter";
  second->FParType = ptString;
}

TEST_F(ParametersEditor, TheOverviewNamesTheParameterOfAnExceptionAndGroupsComeFirst) {
  TfmRefEdit& w = Open("TfmParameters");
  auto* exception = Demo<TParameterException>(kParameterExceptionsRefNo, 1);
  const std::string own = exception->GetItemName();
  EXPECT_EQ(w.GetItemCaption(exception), own);
  ASSERT_TRUE(w.SetBrowseMode(bmOverview));
  EXPECT_EQ(w.GetItemCaption(exception), "Print bill before payment: " + own);

  // Groups with children before leaf parameters, each part by name.
  const auto& top = w.Tree()->TopNodes();
  ASSERT_EQ(top.size(), 1u);
  TvqClassTree::TNode* general = top.front().get();
  w.Tree()->Expand(general);
  std::vector<std::string> order;
  for (const auto& n : general->Children) order.push_back(n->Item->GetItemName());
  EXPECT_EQ(order,
            (std::vector<std::string>{"Printing", "Cash drawers as devices", "Cube filter mode", "Day closes at",
                                      "Default currency", "Loyalty server password", "Name change of stored items",
                                      "Reference cash group", "Rounding mode", "Video surveillance"}));
  TvqClassTree::TNode* printing = general->Children.front().get();
  w.Tree()->Expand(printing);
  order.clear();
  for (const auto& n : printing->Children) order.push_back(n->Item->GetItemName());
  EXPECT_EQ(order, (std::vector<std::string>{"Bill copies", "Print bill before payment", "Receipt footer",
                                             "Receipt format form", "Receipt layout"}))
      << "parameters with exceptions have children too: alphabetical among themselves";
}

}  // namespace
}  // namespace vq::test
