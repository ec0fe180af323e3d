// Classifications and dish groups: ident packing, the report flag from a
// parameter, department codes, new idents and the clean-up of duplicate and
// broken placements after a load.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "core/system/errors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/prices.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class ClassificationsTest : public DomainFixture {
 protected:
  ClassificationsTest() {
    RefCollectionNames()[kClassificatorGroupsRefNo] = "CLASSIFICATORGROUPS";
    RefCollectionNames()[kDishGroupsRefNo] = "DISHGROUPS";
    groups_ = new TClassificatorGroups;
    groups_->SetName("CLASSIFICATORGROUPS");
    groups_->CreateItem(0);
    Group(768, 0, "Kitchen");
    Group(773, 768, "Hot");
    Group(775, 768, "Cold");
    Group(1024, 0, "Reports");
    Group(1029, 1024, "Lunch");
    groups_->MarkLoaded();
    menu_ = NewCollection(kMenuItemsRefNo, "MENUITEMS");
    menu_->Add(1, "Soup", 1, rsActive);
    menu_->Add(2, "Salad", 2, rsActive);
  }
  TClassificatorGroup* Group(int32_t ident, int32_t parent, const std::string& name) {
    auto* g = static_cast<TClassificatorGroup*>(groups_->CreateItem(ident));
    g->FParent = parent;
    g->FName = dynstr040(name);
    g->FStatus = rsActive;
    return g;
  }
  // A loaded DISHGROUPS with one link: dish 1 in category 773.
  TDishGroupItems* SoupInHotCategory() {
    RefCollectionNames()[kDishGroupsRefNo] = "DISHGROUPS";
    auto* links = new TDishGroupItems;
    links->SetName("DISHGROUPS");
    auto* link = static_cast<TDishGroupItem*>(links->CreateItem(1));
    link->FChild = TLinkToVQ7MenuItem(1);
    link->FParent = TLinkToClassificatorGroup(773);
    links->MarkLoaded();
    return links;
  }
  TClassificatorGroup* G(int32_t ident) { return groups_->Find<TClassificatorGroup>(ident); }
  TClassificatorGroups* groups_ = nullptr;
  TTestNamedCollection* menu_ = nullptr;
};

TEST_F(ClassificationsTest, IdentsPackClassificationAndCategory) {
  TClassificatorGroup* hot = G(773);
  EXPECT_EQ(hot->GetSifr(), 3);
  EXPECT_EQ(hot->GetNumInGroup(), 5);
  EXPECT_EQ(hot->GetClassification(), G(768));
  EXPECT_EQ(hot->GetRealClass(), TCategory::StaticClass());
  EXPECT_EQ(G(768)->GetRealClass(), TClassification::StaticClass());
  EXPECT_EQ(hot->GetMainParent(), G(768));
  EXPECT_THROW(hot->SetSifr(4), EAssertionFailed);
  EXPECT_EQ(hot->GetSifr(), 3);
  EXPECT_EQ(TClassificatorGroup::NewCategoryIdent(groups_, 768), 769) << "the first free number of the group";
  EXPECT_EQ(TClassificatorGroup::NewCategoryIdent(groups_, 0), 256) << "a new classification";
  EXPECT_THROW(TClassificatorGroup::NewCategoryIdent(groups_, 773), EAssertionFailed);
}

TEST_F(ClassificationsTest, AFullClassificationIsNamedInTheError) {
  for (int32_t n = 1; n <= 255; ++n)
    if (!G(1024 + n)) Group(1024 + n, 1024, "Category " + std::to_string(n));
  try {
    TClassificatorGroup::NewCategoryIdent(groups_, 1024);
    ADD_FAILURE() << "a full classification has no number left";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 637);
    EXPECT_NE(std::string(e.what()).find("All 255 categories in classification 'Reports' are used"), std::string::npos)
        << e.what();
  }
}

TEST_F(ClassificationsTest, ReportFlagDepartCodeAndGrouping) {
  EXPECT_FALSE(G(1024)->GetUseInReports());
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  static_cast<TParameter*>(params->CreateItem(kParamReportsClassification))->FShortValue = 1024;
  params->MarkLoaded();
  EXPECT_TRUE(G(1024)->GetUseInReports()) << "named by parameter 116, bit 1 clear";
  EXPECT_FALSE(G(768)->GetUseInReports());
  EXPECT_EQ(CodeOf([&] { G(773)->SetDepartCode(100); }), 5069);
  EXPECT_EQ(CodeOf([&] { G(773)->SetDepartCode(99); }), 0);
  G(773)->SetGroupingRequired(true);
  EXPECT_FALSE(G(773)->GetGroupingRequired()) << "a live category ignores it";
  G(768)->FFlags.Include(cgfGroupingRequired);  // as loaded
  EXPECT_TRUE(G(768)->GetGroupingRequired());

  TDishGroupItem link;
  link.FChild = TLinkToVQ7MenuItem(1);
  link.FParent = TLinkToClassificatorGroup(773);
  EXPECT_EQ(CodeOf([&] { link.Validate(); }), 0) << "an active category";
  G(773)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { link.Validate(); }), 622);
  link.FChild = TLinkToVQ7MenuItem(9);
  EXPECT_THROW(link.Validate(), Exception);
}

TEST_F(ClassificationsTest, DuplicateAndBrokenLinksAreDroppedAfterLoad) {
  auto* links = new TDishGroupItems;
  links->SetName("DISHGROUPS");
  auto add = [&](int32_t ident, int32_t child, int32_t parent) {
    auto* l = static_cast<TDishGroupItem*>(links->CreateItem(ident));
    l->FChild = TLinkToVQ7MenuItem(child);
    l->FParent = TLinkToClassificatorGroup(parent);
  };
  add(1, 1, 773);   // dish 1 in category 5 of classification 3
  add(2, 1, 775);   // and in category 7: this one stays
  add(3, 1, 1024);  // another classification: stays
  add(4, 2, 773);
  add(5, 9, 773);   // no such menu item
  add(6, 2, 1300);  // no such group
  links->MarkLoaded();
  links->AfterLoaded();
  std::vector<int32_t> left;
  for (int32_t i = 0; i < links->GetCount(); ++i) left.push_back(links->GetItem(i)->GetIdent());
  EXPECT_EQ(left, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(links->LinksOf(1).size(), 2u);
}

TEST_F(ClassificationsTest, RequiredGroupingNeedsEveryActiveDishInAnActiveCategory) {
  SoupInHotCategory();
  EXPECT_EQ(CodeOf([&] { G(768)->SetGroupingRequired(true); }), 620) << "dish 2 is in no category";
  EXPECT_FALSE(G(768)->GetGroupingRequired());
  menu_->Find<TTestNamed>(2)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { G(768)->SetGroupingRequired(true); }), 0) << "inactive dishes do not count";
  EXPECT_EQ(CodeOf([&] { CheckMenuItemGrouping(menu_->Find(1)); }), 0);
  G(773)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { CheckMenuItemGrouping(menu_->Find(1)); }), 621) << "its category is inactive";
  EXPECT_EQ(CodeOf([&] { G(768)->RefreshDerived(); }), 620);
  G(773)->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { G(773)->ValidateDeactivation(); }), 623) << "a category with dishes";
  EXPECT_EQ(CodeOf([&] { G(775)->ValidateDeactivation(); }), 0);
  EXPECT_EQ(CodeOf([&] { G(768)->BeforeAddChild(G(775), 0, false, 0); }), 0);
  EXPECT_EQ(CodeOf([&] { G(1024)->BeforeAddChild(G(775), 0, false, 0); }), 4131);
}

TEST_F(ClassificationsTest, TheParentIndexShowsDishesUnderTheirCategories) {
  TDishGroupItems* links = SoupInHotCategory();
  TDishGroupParentIndex index(groups_, links, menu_);
  auto* soup = menu_->Find(1);
  auto* salad = menu_->Find(2);
  EXPECT_EQ(index.GetChildCount(G(773)), 1);
  EXPECT_EQ(index.GetChildAt(G(773), 0), soup);
  EXPECT_TRUE(index.IsChildOf(G(773), soup));
  EXPECT_TRUE(index.IsOwnCollection(menu_));

  // Moving the soup from category 5 to category 7 of classification 3 leaves one link there.
  index.SetChildParent(G(775), soup);
  EXPECT_FALSE(index.IsChildOf(G(773), soup));
  EXPECT_TRUE(index.IsChildOf(G(775), soup));
  EXPECT_EQ(links->LinksOf(1).size(), 1u);
  EXPECT_EQ(index.GetChildCount(G(773)), 0);
  index.SetChildParent(G(1024), soup);
  EXPECT_EQ(links->LinksOf(1).size(), 1u) << "a classification holds it without a link";

  index.ClearChildParent(G(775), soup, false);
  EXPECT_EQ(links->LinksOf(1).size(), 0u);
  EXPECT_EQ(CodeOf([&] { index.ClearChildParent(G(775), salad, false); }), 0) << "4150 is only logged";
}

TEST_F(ClassificationsTest, RequiredGroupingAllowsOnlyMovesWithinTheClassification) {
  TDishGroupItems* links = SoupInHotCategory();
  TDishGroupParentIndex index(groups_, links, menu_);
  auto* soup = menu_->Find(1);
  G(768)->FFlags.Include(cgfGroupingRequired);
  EXPECT_EQ(CodeOf([&] { G(773)->RemoveChild(soup, true); }), 647);
  EXPECT_TRUE(index.IsChildOf(G(773), soup)) << "refused: the soup stays";
  index.SetChildParent(G(775), soup);
  EXPECT_TRUE(index.IsChildOf(G(775), soup)) << "a move within the classification";
  EXPECT_EQ(links->LinksOf(1).size(), 1u);
  G(768)->FFlags.Exclude(cgfGroupingRequired);
  EXPECT_EQ(CodeOf([&] { G(775)->RemoveChild(soup, true); }), 0);
  EXPECT_FALSE(index.IsChildOf(G(775), soup));
}

TEST_F(ClassificationsTest, ACategoryStillReferredToStaysActive) {
  auto* formulas = RegisterLoaded<TPriceFormulas>(kPriceFormulasRefNo, "PRICEFORMULAS");
  auto* formula = static_cast<TPriceFormula*>(formulas->CreateItem(1));
  formula->FScope = fsModifier;
  formula->FFilter = 773;
  EXPECT_EQ(CodeOf([&] { G(773)->ValidateDeactivation(); }), 0) << "a modifier scope names no category";
  formula->FScope = fsBonusClassifier;
  EXPECT_EQ(CodeOf([&] { G(773)->ValidateDeactivation(); }), 5093);
  formula->FFilter = 775;
  EXPECT_EQ(CodeOf([&] { G(773)->ValidateDeactivation(); }), 0);

  auto* checks = RegisterLoaded<TServiceChecks>(kServiceChecksRefNo, "SERVICECHECKS");
  auto* check = static_cast<TServiceCheck*>(checks->CreateItem(1));
  check->FGroupSifr = 768;
  check->GetPrintGroups()->Include(5);
  EXPECT_EQ(CodeOf([&] { G(773)->ValidateDeactivation(); }), 5093) << "printed groups hold number 5";
  EXPECT_EQ(CodeOf([&] { G(1029)->ValidateDeactivation(); }), 0) << "number 5 of another classification";
  check->FStatus = rsDeleted;
  EXPECT_EQ(CodeOf([&] { G(773)->ValidateDeactivation(); }), 0) << "deleted items do not count";
}

}  // namespace
}  // namespace vq::test
