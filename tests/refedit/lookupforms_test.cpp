// The device-data look-up editors over the demo chain: the rows of an
// owner, the owner of a new row, the captions, and one kind of row per
// editor or tab.
#include <set>

#include "demoeditors.h"
#include "domain/menu/menuitems.h"
#include "domain/staff/employees.h"
#include "domain/stations/devicelookup.h"
#include "refedit/forms/lookupforms.h"
#include "refedit/window/editoptions.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

using LookUpEditors = DemoEditors;

std::set<std::string> RowTexts(TfmRefEdit& w) {
  std::set<std::string> texts;
  for (const TListRow& row : w.Rows().Rows())
    texts.insert(ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(row.first))->FRAWInputData);
  return texts;
}

TEST_F(LookUpEditors, TheBarCodesOfADishAreItsOwnAndANewOneIsItsToo) {
  auto& w = dynamic_cast<TfmLookUpItemsCommonForm&>(Open("TfmLookUpItemsRIBarCodes"));
  EXPECT_EQ(w.Caption().rfind("Items Lookup Table", 0), 0u) << "no owner yet: " << w.Caption();
  struct Case {
    int32_t dish;
    std::set<std::string> codes;
  } cases[] = {{kDemoBarCodeDish, {"4006381333931", "4006381333948"}},
               {kDemoBarCodeDish + 1, {"5012345678900"}},
               {kDemoBarCodeDish + 2, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dish);
    w.SetOwnerRefNo(kMenuItemsRefNo);
    w.SetOwnerIdent(c.dish);
    ASSERT_NE(w.OwnerItem(), nullptr);
    w.drawListItems();
    EXPECT_EQ(RowTexts(w), c.codes);
    EXPECT_EQ(w.Caption().rfind("Bar Codes for Dish '" + w.OwnerItem()->GetItemName() + "'", 0), 0u) << w.Caption();
  }
  EXPECT_NE(w.Policies().Inspect->GetEditorOptions() & eoFitGridColumns, 0);
  EXPECT_NE(w.Policies().Inspect->GetEditorOptions() & eoNoCopyOnAdd, 0);

  w.SetOwnerIdent(kDemoBarCodeDish);
  TReferentItem* made = w.Transfer().AddNewItem(nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  auto* row = ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(made));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetRealClass(), TDeviceDataRIBarCode::StaticClass());
  EXPECT_EQ(row->FObjRefNo, kMenuItemsRefNo);
  EXPECT_EQ(row->FObjIdent, kDemoBarCodeDish);
  EXPECT_TRUE(w.Session().Undo());

  // An owner collection that names no item, or no collection, is no owner.
  w.SetOwnerIdent(99999);
  EXPECT_EQ(w.OwnerItem(), nullptr);
  w.SetOwnerRefNo(0);
  EXPECT_EQ(w.OwnerItem(), nullptr);
  w.SetOwnerRefNo(kMenuItemsRefNo);
  w.SetOwnerIdent(kDemoBarCodeDish);
  Shoot(w, "TfmLookUpItemsRIBarCodes");
}

TEST_F(LookUpEditors, TheMenuTablesListEveryRowOfTheirKindAndMakeRowsWithoutOwner) {
  struct Case {
    const char* form;
    const char* caption;
    std::set<std::string> rows;
    TClass cls;
  } cases[] = {
      {"TfmLookUpItemsBlockLists",
       "Stop List",
       {"6001234500017", "6001234500024"},
       TDeviceDataBlockList::StaticClass()},
      {"TfmLookUpItemsBefProcess", "Input Data Replacements", {";0042="}, TDeviceDataBefSubsts::StaticClass()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    auto& w = dynamic_cast<TfmLookUpItemsCommonForm&>(Open(c.form));
    EXPECT_EQ(w.Caption().rfind(c.caption, 0), 0u) << w.Caption();
    EXPECT_EQ(w.Rows().ViewMode(), vmTable);
    EXPECT_EQ(RowTexts(w), c.rows);
    TReferentItem* made = w.Transfer().AddNewItem(nullptr, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    auto* row = ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(made));
    EXPECT_EQ(row->GetRealClass(), c.cls);
    EXPECT_EQ(row->FObjRefNo, 0);
    EXPECT_EQ(row->FObjIdent, 0);
    EXPECT_TRUE(w.Session().Undo());
    Shoot(w, c.form);
  }
}

// A stop-list row without its card data is refused on saving.
TEST_F(LookUpEditors, AStopListRowWithoutInputIsNotSaved) {
  std::vector<std::string> errors;
  dialogs_.OnError = [&errors](const std::string& text, const std::string&) {
    errors.push_back(text);
    return false;
  };
  ScopeExit reset([this] { dialogs_.OnError = nullptr; });
  auto& w = dynamic_cast<TfmLookUpItemsCommonForm&>(Open("TfmLookUpItemsBlockLists"));
  ASSERT_NE(w.Transfer().AddNewItem(nullptr, nullptr, nullptr), nullptr);
  EXPECT_FALSE(w.Session().Save());
  std::string all;
  for (const std::string& e : errors) all += e + "\n";
  EXPECT_NE(all.find("Can not save lookup table item: input data is empty"), std::string::npos) << all;
  // The row stays pending for the user to complete or undo.
  EXPECT_NE(w.Session().Modified(), mmNone);
  EXPECT_TRUE(w.Session().SaveUndoEnabled());
}

TEST_F(LookUpEditors, SubstitutionsAreSplitOverEightTabsByKind) {
  TfmRefEdit& w = Open("TfmLookUpItemsAftProcess");
  std::vector<TClass> classes;
  for (const TvqTab& tab : w.TabSet().List())
    if (!tab.Properties) classes.push_back(tab.ItemClass);
  const std::vector<TClass> expected = {
      TDeviceDataAftSubstMenuItem::StaticClass(),         TDeviceDataAftSubstCurrency::StaticClass(),
      TDeviceDataAftSubstEmployee::StaticClass(),         TDeviceDataAftSubstDiscount::StaticClass(),
      TDeviceDataAftSubstEntranceCardType::StaticClass(), TDeviceDataAftSubstFunctionKey::StaticClass(),
      TDeviceDataAftSubstInterface::StaticClass(),        TDeviceDataAftSubstChangeableOrderType::StaticClass()};
  EXPECT_EQ(classes, expected);
  ASSERT_TRUE(w.SelectTab(0));
  EXPECT_EQ(RowTexts(w), (std::set<std::string>{"COFFEE"})) << "bar codes are no dish substitutions";
  ASSERT_TRUE(w.SelectTab(1));
  EXPECT_EQ(RowTexts(w), (std::set<std::string>{"CARD"}));
  ASSERT_TRUE(w.SelectTab(2));
  EXPECT_TRUE(w.Rows().Rows().empty());
  TReferentItem* made = w.Transfer().AddNewItem(nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassType(), TDeviceDataAftSubstEmployee::StaticClass());
  EXPECT_EQ(ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(made))->FObjRefNo, kEmployeesRefNo)
      << "a new substitution keeps the kind of object it yields";
  EXPECT_GE(w.Rows().RowOf(made), 0);
  EXPECT_TRUE(w.Session().Undo());
  ASSERT_TRUE(w.SelectTab(0));
  Shoot(w, "TfmLookUpItemsAftProcess");
}

}  // namespace
}  // namespace vq::test
