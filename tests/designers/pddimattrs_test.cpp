#include "designers/printlayout/pddimattrs.h"

#include <QTreeWidget>

#include "pdlayout_fixture.h"
#include "print/pdprnt.h"

namespace vq::test {
namespace {

// Dishes link to collection 8 (menu items), whose category links on to 9.
std::vector<TRefAttribute> FakeAttributes(int32_t refNo) {
  if (refNo == 8)
    return {{"Main", "The item's names", "Name", "Item name", "The printed name", 0},
            {"Main", "", "Category", "Category", "", 9},
            {"Prices", "", "Price", "Price / base", "", 0}};
  if (refNo == 9) return {{"Main", "", "Name", "Category name", "", 0}, {"Other", "", "Code", "Code", "", 0}};
  return {};
}

class DimAttrsTest : public PDLayoutFixture {
 protected:
  DimAttrsTest() { report_.IVars()->Add("Total", TPDVarType::vtInteger)->UserName = "Total"; }
  ~DimAttrsTest() override { ClearPrinterCodes(); }
  // The node reached through captions from a root.
  static TAttrNode* Path(TDimAttrsModel& model, std::initializer_list<std::string> captions) {
    TAttrNode* node = nullptr;
    for (const std::string& caption : captions) {
      node = node ? node->Child(caption) : model.Root(caption);
      if (!node) return nullptr;
      model.Expand(node);
    }
    return node;
  }
};

TEST_F(DimAttrsTest, GroupsColoursAndDataSetsOfTheBand) {
  TDimAttrsModel model(&report_, band_, &FakeAttributes);
  model.BuildTree();
  ASSERT_NE(model.Root("Escape"), nullptr) << "present even without printer commands";
  EXPECT_TRUE(model.Root("Escape")->Children.empty());
  EXPECT_EQ(model.Root("Internal")->Rec.Colour, kClrRed);
  EXPECT_EQ(model.Root("Dishes")->Rec.Colour, kClrGreen);
  EXPECT_EQ(model.Root("Pays"), nullptr) << "only the band's own and enclosing datasets";
  EXPECT_TRUE(model.Root("Dishes")->Expanded);
  std::vector<std::string> fields;
  for (const auto& child : model.Root("Dishes")->Children) fields.push_back(child->Rec.Caption);
  EXPECT_EQ(fields, (std::vector<std::string>{"Dish", "Dish name", "Name", "Price", "Quantity", "Weight"}));
  EXPECT_TRUE(model.Root("Dishes")->Child("Dish")->HasPlaceholder());
  EXPECT_FALSE(model.CanChoose(model.Root("Dishes")->Child("Dish"))) << "a node with children is not a choice";

  model.AllDataSets = true;
  LoadPrinterCodesFromText("W2 = #15;\nCut = #25;\n", "test table");
  model.BuildTree();
  ASSERT_NE(model.Root("Pays"), nullptr);
  EXPECT_EQ(model.Root("Escape")->Children.size(), 2u);
  model.Chosen = model.Root("Escape")->Child("Cut");
  EXPECT_EQ(model.Result(false), "<Cut>");
  model.Chosen = model.Root("Pays")->Child("Sum");
  EXPECT_EQ(model.Result(false), "[Pays.Sum]");

  auto* inner = new TPDBand(band_);
  inner->SetBandType(btDetailData);
  inner->SetDataSetName("Pays");
  TDimAttrsModel nested(&report_, inner, &FakeAttributes);
  nested.BuildTree();
  EXPECT_NE(nested.Root("Pays"), nullptr);
  EXPECT_NE(nested.Root("Dishes"), nullptr) << "the enclosing band's dataset";
}

TEST_F(DimAttrsTest, ResultsInBracketAndScriptForm) {
  TDimAttrsModel model(&report_, band_, &FakeAttributes);
  model.BuildTree();
  struct Case {
    std::initializer_list<std::string> Path;
    const char* Bracket;
    const char* Script;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{"Dishes", "Quantity"}, "[Quantity]", "Dishes.Quantity"},
           {{"Dishes", "Dish name"}, "[Dishname]", "Dishes.Dishname"},
           {{"Dishes", "Dish", "Prices", "Price / base"}, "[Dish.Pricebase]", "Dishes.Dish.Pricebase"},
           {{"Dishes", "Dish", "Main", "Category", "Main", "Category name"},
            "[Dish.Category.Categoryname]",
            "Dishes.Dish.Category.Categoryname"},
           {{"Internal", "Total"}, "[Total]", "Total"},
       }) {
    model.Chosen = Path(model, c.Path);
    ASSERT_NE(model.Chosen, nullptr) << *c.Path.begin();
    EXPECT_EQ(model.Result(false), c.Bracket);
    EXPECT_EQ(model.Result(true), c.Script);
  }
  TAttrNode* dish = model.Root("Dishes")->Child("Dish");
  ASSERT_EQ(dish->Children.size(), 2u) << "one node per band";
  EXPECT_EQ(dish->Child("Main")->Rec.Help, "The item's names");
  EXPECT_TRUE(dish->Child("Main")->Expanded) << "few children open one level more";
  EXPECT_EQ(dish->Child("Main")->Child("Item name")->Rec.Colour, kClrBlue);

  TfmPDDimAttrs form;
  form.Bind(&model);
  EXPECT_GT(form.Tree()->topLevelItemCount(), 2);
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDDimAttrs"));

  context_.Dialogs.OnModal(&ShowDimAttrs, [](TDimAttrsModel& m) {
    m.Chosen = m.Root("Dishes")->Child("Weight");
    return true;
  });
  EXPECT_EQ(TfmPDDimAttrs::PickAttribute(context_.Dialogs, &report_, band_, false), "[Weight]");
  context_.Dialogs.OnModal(&ShowDimAttrs, [](TDimAttrsModel&) { return false; });
  EXPECT_EQ(TfmPDDimAttrs::PickAttribute(context_.Dialogs, &report_, band_, false), "");
}

}  // namespace
}  // namespace vq::test
