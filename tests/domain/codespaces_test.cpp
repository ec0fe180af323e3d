// Code spaces: which collections share a numbering, codes unique per
// restaurant for tables, the range of dosing devices, deleted items that
// keep their external codes; and the checked-property pairs.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/model/codes.h"
#include "domain/model/codespaces.h"
#include "domain_fixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class CodeSpacesTest : public DomainFixture {
 protected:
  CodeSpacesTest() {
    RegisterCodeSpaces();
    plans_ = RegisterLoaded<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    tables_ = RegisterLoaded<Tvq7Tables>(kTablesRefNo, "TABLES");
    for (auto [ident, restaurant] : {std::pair{1, 100}, {2, 100}, {3, 200}})
      static_cast<THallPlan*>(plans_->CreateItem(ident))->FRestaurant = TLinkToRestaurant(restaurant);
  }
  ~CodeSpacesTest() override { ClearCheckedProperties(); }
  Tvq7Table* AddTable(int32_t ident, int32_t plan, int32_t code) {
    auto* t = static_cast<Tvq7Table*>(tables_->CreateItem(ident));
    t->FHall = TLinkToHallPlan(plan);
    t->FCode = code;
    t->FStatus = rsActive;
    return t;
  }

  THallPlans* plans_ = nullptr;
  Tvq7Tables* tables_ = nullptr;
};

TEST_F(CodeSpacesTest, SharedNumberings) {
  TCodeController& cc = CodeController();
  EXPECT_EQ(cc.FindUniverse(10, "Code"), cc.FindUniverse(14, "Code"));  // menu items and modifiers
  EXPECT_NE(cc.FindUniverse(10, "Code"), cc.FindUniverse(65, "Code"));  // menu items and discounts
  EXPECT_EQ(cc.FindUniverse(64, "Code"), cc.FindUniverse(65, "Code"));
  EXPECT_NE(cc.FindUniverse(10, "ExtCode"), cc.FindUniverse(13, "ExtCode"));
  EXPECT_TRUE(cc.FindUniverse(10, "ExtCode")->DeletedKeepCodes);
  EXPECT_FALSE(cc.FindUniverse(10, "Code")->DeletedKeepCodes);
  EXPECT_EQ(cc.FindUniverse(52, "ExtCode")->Caption, "External Code");
  EXPECT_EQ(cc.FindUniverse(65, "MagnCardType")->Caption, "Magnetic card type");
  // Dosing devices count from 1 up to 32767.
  EXPECT_EQ(cc.NextFreeCode(145, "Code", 0, nullptr, ""), 1);
  EXPECT_EQ(cc.FindUniverse(145, "Code")->HighCode, 32767);
}

TEST_F(CodeSpacesTest, TableCodesAreUniquePerRestaurant) {
  AddTable(1, 1, 5);
  Tvq7Table* sameRestaurant = AddTable(2, 2, 6);
  Tvq7Table* otherRestaurant = AddTable(3, 3, 6);
  EXPECT_EQ(CodeOf([&] { CodeController().CheckCode(sameRestaurant, "Code", false, 5); }), 462);
  EXPECT_EQ(CodeOf([&] { CodeController().CheckCode(otherRestaurant, "Code", false, 5); }), 0);
  // A deleted table's code is free again.
  tables_->Find<Tvq7Table>(1)->FStatus = rsDeleted;
  EXPECT_EQ(CodeOf([&] { CodeController().CheckCode(sameRestaurant, "Code", false, 5); }), 0);

  TStringList list;
  ListCodes(CodeController().UsedCodes(kTablesRefNo, "Code", 0, 100, nullptr), list);
  EXPECT_EQ(list.Text(), "0000000006\r\n0000000006\r\n");
}

TEST_F(CodeSpacesTest, CheckedProperties) {
  RegisterCheckedProperties();
  const TPropInfo* use = FindCheckProperty(TVQ7FunctionKey::StaticClass(), "FParameter");
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->Name, "UseFParameter");
  ASSERT_NE(FindCheckProperty(TKbdLayout::StaticClass(), "BackCharColor"), nullptr);
  EXPECT_EQ(FindCheckProperty(TKbdLayout::StaticClass(), "BackCharColor")->Name, "UseBackColor");
  EXPECT_EQ(FindCheckProperty(TKbdLayout::StaticClass(), "MainCharColor"), nullptr);
  RegisterClass(TKbdLayout::StaticClass());
  EXPECT_THROW(registerCheckedProperty("TKbdLayout", "NoSuchColor", "UseBackColor"), Exception);
  UnRegisterClass(TKbdLayout::StaticClass());
}

}  // namespace
}  // namespace vq::test
