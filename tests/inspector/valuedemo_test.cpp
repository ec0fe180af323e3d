// The value editors over the demo chain: names of stored tables renamed,
// copied or left (parameter 80), codes already held by another item, the
// parameters' password and enumeration rows, the cube scheme's root table
// and a doser's menu items, all on the collections vq7refserv serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/dosing.h"
#include "domain/halls.h"
#include "domain/menuitems.h"
#include "domain/olapitems.h"
#include "domain/parameters.h"
#include "inspector/propedit.h"
#include "inspector/valueeditors.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "refserv/demodata.h"
#include "rtl/typinfo.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class ValueDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override {
    ItemNameActionHook.Reset();
    ReplaceCodeQuestionHook.Reset();
    chain_.Stop();
  }
  // An editor of an item's property, as the inspector makes it for the row.
  static std::unique_ptr<TvqPropertyEditor> Row(const std::vector<TObject*>& objects, const char* property) {
    const TPropInfo* prop = objects.front()->ClassType()->FindProperty(property);
    EXPECT_NE(prop, nullptr) << property;
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, objects.front());
    EXPECT_NE(cls, nullptr) << property;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, int(objects.size()), nullptr));
    for (size_t i = 0; i < objects.size(); ++i) editor->SetPropEntry(int(i), objects[i], prop);
    return editor;
  }
  static std::string Text(TvqPropertyEditor& e) {
    std::string text;
    e.GetValueText(text);
    return text;
  }
  // The stored tables named name.
  static std::vector<Tvq7Table*> TablesNamed(const std::string& name) {
    std::vector<Tvq7Table*> found;
    TReferentCollection* tables = CollectionByRefNo(kTablesRefNo);
    for (int32_t i = 0; i < tables->GetCount(); ++i)
      if (auto* t = ObjectAs<Tvq7Table>(static_cast<TObject*>(tables->GetItem(i))); t && t->GetItemName() == name)
        found.push_back(t);
    return found;
  }
  TDemoLogin chain_;
};

TEST_F(ValueDemo, ATypedTableNameRenamesCopiesOrUndoesByParameter80) {
  TParameter* action = GetParameter(kDemoNameActionParameter);
  ASSERT_NE(action, nullptr);
  auto* table = ObjectAs<Tvq7Table>(FindItemByRefNo(kTablesRefNo, 1, true));
  ASSERT_NE(table, nullptr);
  const int32_t tablesBefore = CollectionByRefNo(kTablesRefNo)->GetCount();
  std::vector<std::string> asked;
  struct Case {
    int32_t parameter;
    int answer;  // the question's button, when asked
    const char* typed;
    bool renamed, copied;
  } cases[] = {
      {2, 2, "U1", false, false},  // asked: Undo
      {1, -1, "C1", false, true},  // a copy, no question
      {2, 1, "C2", false, true},   // asked: Create Copy
      {2, 0, "R2", true, false},   // asked: Rename
      {0, -1, "R1", true, false},
  };
  int copies = 0;
  for (const Case& c : cases) {
    action->FShortValue = c.parameter;
    asked.clear();
    ItemNameActionHook.Set([&](const std::string& q) {
      asked.push_back(q);
      return c.answer;
    });
    const std::string before = table->GetItemName();
    auto row = Row({table}, "Name");
    ASSERT_STREQ(row->EditorClassName(), "TItemMNameEdit");
    if (c.renamed)
      EXPECT_NO_THROW(row->SetValue(c.typed)) << c.typed;
    else
      EXPECT_THROW(row->SetValue(c.typed), EPropertyUnchanged) << c.typed;
    EXPECT_EQ(asked.size(), c.parameter == 2 ? 1u : 0u) << c.typed;
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], "What kind of action do you want to perform with selected items?");
    }
    EXPECT_EQ(table->GetItemName(), c.renamed ? c.typed : before) << c.typed;
    const auto named = TablesNamed(c.typed);
    if (c.copied) {
      ++copies;
      ASSERT_EQ(named.size(), 1u) << c.typed;
      EXPECT_NE(named[0], table);
      EXPECT_EQ(named[0]->FHall.Value(), table->FHall.Value()) << "the copy keeps its hall";
      EXPECT_FALSE(named[0]->HasFlag(TReferentItem::rfNew)) << "the copy is stored";
    } else {
      EXPECT_EQ(named.size(), c.renamed ? 1u : 0u) << c.typed;
    }
  }
  EXPECT_EQ(CollectionByRefNo(kTablesRefNo)->GetCount(), tablesBefore + copies);
}

TEST_F(ValueDemo, ACodeAnotherDishHoldsAsksAndTakesTheNextFreeOne) {
  TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
  std::vector<TVQ7MenuItem*> dishes;
  for (int32_t i = 0; i < menu->GetCount() && dishes.size() < 2; ++i)
    if (auto* d = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); d && d->GetCode() > 0)
      dishes.push_back(d);
  ASSERT_EQ(dishes.size(), 2u);
  TVQ7MenuItem *dish = dishes[0], *other = dishes[1];
  const int32_t own = dish->GetCode(), taken = other->GetCode();
  auto row = Row({dish}, "Code");
  ASSERT_STREQ(row->EditorClassName(), "TItemRefCodeEdit");
  EXPECT_FALSE(row->GetAttribute(paMultiSelect));
  std::vector<std::string> asked;
  bool answer = false;
  ReplaceCodeQuestionHook.Set([&](const std::string& q) {
    asked.push_back(q);
    return answer;
  });
  // No: nothing changes.
  EXPECT_THROW(row->SetValue(std::to_string(taken)), EPropertyUnchanged);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Code " + std::to_string(taken) + " is already assigned to item '" + other->GetItemName() +
                          "' (" + other->GetClassCaption() + "). Replace with valid code?");
  EXPECT_EQ(dish->GetCode(), own);
  // Yes: the next free code of the menu, which no other dish holds.
  answer = true;
  row->SetValue(std::to_string(taken));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_NE(dish->GetCode(), taken);
  EXPECT_GT(dish->GetCode(), 0);
  for (int32_t i = 0; i < menu->GetCount(); ++i) {
    auto* d = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i)));
    if (d != nullptr && d != dish) {
      ASSERT_NE(d->GetCode(), dish->GetCode()) << d->GetItemName();
    }
  }
  // A free code is stored without a question; text that is no number is refused.
  const int32_t free = dish->GetCode();
  dish->SetCode(own);
  row->SetValue(std::to_string(free));
  EXPECT_EQ(dish->GetCode(), free);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_THROW(row->SetValue("12A"), Exception);
  EXPECT_EQ(dish->GetCode(), free);
}

TEST_F(ValueDemo, ParameterRowsMaskPasswordsAndOfferTheirEnumerationWithinBounds) {
  TParameter* password = GetParameter(kDemoPasswordParameter);
  TParameter* plain = GetParameter(kDemoBoolParameter + 2);
  TParameter* mode = GetParameter(kDemoEnumParameter);
  ASSERT_TRUE(password && plain && mode);
  plain->FStringValue = dynstr255("Thank you");
  struct Case {
    std::vector<TObject*> objects;
    const char* shown;
    bool multiSelect;
  } cases[] = {
      {{password}, "********", false},
      {{plain}, "Thank you", true},
      {{plain, password}, "********", false},
  };
  for (const Case& c : cases) {
    auto row = Row(c.objects, "StringValue");
    ASSERT_STREQ(row->EditorClassName(), "TParameterStringValue");
    EXPECT_EQ(Text(*row), c.shown);
    EXPECT_EQ(row->GetAttribute(paMultiSelect), c.multiSelect);
  }
  EXPECT_EQ(password->FStringValue.Value(), "s3cret") << "masking never writes";

  auto row = Row({mode}, "EnumValue");
  ASSERT_STREQ(row->EditorClassName(), "TParameterEnumEdit");
  std::vector<std::string> offered;
  row->GetValues([&](const std::string& v, TObject*) { offered.push_back(v); });
  EXPECT_EQ(offered, (std::vector<std::string>{"ffmFilter", "ffmFilterAndData"}));
  EXPECT_EQ(Text(*row), "ffmFilter");
  row->SetValue("FFMFILTERANDDATA");
  EXPECT_EQ(mode->GetShortValue(), 2);
  EXPECT_EQ(Text(*row), "ffmFilterAndData");
  for (int attribute : {paValueList, paMultiSelect, paRevertable}) EXPECT_TRUE(row->GetAttribute(attribute));
  for (int attribute : {paSubProperties, paDialog, paReadOnly, paSortList}) EXPECT_FALSE(row->GetAttribute(attribute));
}

TEST_F(ValueDemo, TheSchemesRootTableAndTheDishesADoserPours) {
  auto* scheme = ObjectAs<Tvq7OlapCubeScheme>(FindItemByRefNo(kOlapCubeSchemesRefNo, kDemoSalesScheme, true));
  ASSERT_NE(scheme, nullptr);
  auto root = Row({scheme}, "RootTable");
  ASSERT_STREQ(root->EditorClassName(), "TRootTableView");
  EXPECT_EQ(Text(*root), "Sales");
  EXPECT_TRUE(root->GetAttribute(paReadOnly));
  const int32_t kept = scheme->FRootTable;
  scheme->FRootTable = 999999;
  EXPECT_EQ(Text(*root), "Unknown Table");
  scheme->FRootTable = kept;

  // Two dosers (not stored) pour demo dishes; a gone dish is left out.
  auto* first = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 1, true));
  auto* second = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 2, true));
  ASSERT_TRUE(first && second);
  TDosingDevice a, b;
  a.GetDosingDeviceAssigns()->CreateItem(1);
  a.GetDosingDeviceAssigns()->CreateItem(999999);
  b.GetDosingDeviceAssigns()->CreateItem(2);
  auto list = Row({&a, &b}, "DosingDeviceAssigns");
  ASSERT_STREQ(list->EditorClassName(), "TDosingDeviceLst");
  EXPECT_EQ(Text(*list), std::to_string(first->GetCode()) + " " + first->GetItemName() + ", " +
                             std::to_string(second->GetCode()) + " " + second->GetItemName());
  EXPECT_TRUE(list->GetAttribute(paReadOnly));
}

}  // namespace
}  // namespace vq::test
