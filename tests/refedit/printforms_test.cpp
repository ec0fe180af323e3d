// The documents and printing-schemes editors over the demo chain: which
// tabs a document shows, what a new document, layout, scheme or detail
// starts with, and where schemes may go.
#include <algorithm>

#include "demoeditors.h"
#include "domain/menu/menuitems.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propaliases.h"
#include "refedit/commands/addcommands.h"
#include "refedit/forms/printforms.h"
#include "refedit/transfer/dropcontrol.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"
#include "support/fakeinspectordata.h"

namespace vq::test {
namespace {

using PrintEditors = DemoEditors;

TEST_F(PrintEditors, OnlyReportDocumentsShowTheirCubesAndEveryDocumentItsLayouts) {
  TfmRefEdit& w = Open("TfmDocuments");
  EXPECT_EQ(w.Caption().rfind("Documents and Layouts", 0), 0u) << w.Caption();
  ASSERT_NE(w.Tree(), nullptr);
  EXPECT_FALSE(w.Tree()->RootNodeDrawn());
  const int layouts = TabOf(w, kMaketsRefNo), cubes = TabOf(w, kCashReportDetailsRefNo);
  ASSERT_GE(layouts, 0);
  ASSERT_GE(cubes, 0);
  auto* bill = Demo<TVQ7Document>(kDocumentsRefNo, kDemoBillDocument);
  auto* report = Demo<TVQ7Document>(kDocumentsRefNo, kDemoReportDocument);
  const TvqTab& cubeTab = w.TabSet().List()[size_t(cubes)];
  EXPECT_TRUE(w.Policies().Tabs->TabAppliesToItem(w.TabSet().List()[size_t(layouts)], bill));
  EXPECT_FALSE(w.Policies().Tabs->TabAppliesToItem(cubeTab, bill));
  EXPECT_TRUE(w.Policies().Tabs->TabAppliesToItem(cubeTab, report));
  bill->FIsReport = true;
  EXPECT_TRUE(w.Policies().Tabs->TabAppliesToItem(cubeTab, bill)) << "switching IsReport on shows the cubes";
  bill->FIsReport = false;

  // The report's cube tab lists the linked cube, not the detail item.
  ASSERT_TRUE(w.SelectGroups({report}));
  ASSERT_TRUE(w.SelectTab(cubes));
  ASSERT_EQ(w.Rows().Rows().size(), 1u);
  EXPECT_NE(ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(w.Rows().Rows()[0].first)), nullptr);
  EXPECT_EQ(w.Rows().Rows()[0].first->GetIdent(), kDemoFirstCube);
  EXPECT_TRUE(w.Policies().Make->CollectionAllowAdd(cubeTab.Collection, Tvq7CashReportDetail::StaticClass()));
  report->FOvalisPreset = pmOvalis;
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(cubeTab.Collection, Tvq7CashReportDetail::StaticClass()))
      << "a protected document keeps its cubes";
  // Cubes are offered by accessibility, and never to a document of that preset.
  auto* cube = Demo<Tvq7OlapCube>(kOlapCubesRefNo, kDemoFirstCube);
  EXPECT_FALSE(cubeTab.CanLinkItem(cube));
  report->FOvalisPreset = pmNone;
  EXPECT_EQ(cubeTab.CanLinkItem(cube), IsItemAccessible(cube));

  ASSERT_TRUE(w.SelectGroups({Demo<TVQ7Document>(kDocumentsRefNo, kDemoFiscalDocument)}));
  ASSERT_TRUE(w.SelectTab(layouts));
  EXPECT_EQ(w.Rows().Rows().size(), 3u) << "the fiscal receipt's two text layouts and its graphic one";
  Shoot(w, "TfmDocuments");
}

TEST_F(PrintEditors, NewDocumentsRefuseDocumentsAndNewLayoutsTakeTheNewestVersion) {
  TfmRefEdit& w = Open("TfmDocuments");
  TReferentCollection* documents = GetCollectionByRefNo(kDocumentsRefNo, true, true);
  auto* kitchen = Demo<TVQ7Document>(kDocumentsRefNo, kDemoKitchenDocument);
  auto* made = ObjectAs<TVQ7Document>(
      static_cast<TObject*>(w.CreateNewItem(documents, TVQ7Document::StaticClass(), nullptr, nullptr, 0)));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FOvalisPreset, pmNone);
  EXPECT_TRUE(made->FFlags.Contains(dfDenyDocuments));
  auto* bill = Demo<TVQ7Document>(kDocumentsRefNo, kDemoBillDocument);
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(bill, nullptr, 0, made)) << "nothing goes under a new document";
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(bill, nullptr, 0, kitchen));
  made->FFlags.Exclude(dfDenyDocuments);
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(bill, nullptr, 0, made)) << "until the flag is cleared";
  auto* root = dynamic_cast<TClassifier*>(documents)->GetRoot();
  if (root != nullptr) {
    EXPECT_FALSE(w.Policies().Make->AllowMoveItem(bill, kitchen, 0, root));
  }
  auto* detail = Demo<Tvq7CashReportDetail>(kCashReportDetailsRefNo, 1);
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(detail, nullptr, 0, kitchen)) << "cube details never move";

  // Versions 3 and 5 under the fiscal receipt: a new layout starts at 5,
  // a copy keeps its own.
  TReferentCollection* layouts = GetCollectionByRefNo(kMaketsRefNo, true, true);
  auto* fiscal = Demo<TVQ7Document>(kDocumentsRefNo, kDemoFiscalDocument);
  EXPECT_EQ(LargestActiveLayoutVersion(fiscal), 5);
  auto* layout =
      ObjectAs<TMaket>(static_cast<TObject*>(w.CreateNewItem(layouts, TMaketText::StaticClass(), fiscal, nullptr, 0)));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->FMakVersion, 5);
  auto* source = Demo<TMaket>(kMaketsRefNo, 7);
  auto* copy = ObjectAs<TMaket>(static_cast<TObject*>(w.CreateNewItem(layouts, nullptr, fiscal, source, 0)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FMakVersion, 2) << "a copied layout keeps its version";
  EXPECT_TRUE(w.Session().Undo());
}

TEST_F(PrintEditors, DetailsTakeThePrinterPurposesOfTheirLayoutsDocument) {
  struct Case {
    int32_t layout;
    int32_t main, reserve;
  } cases[] = {
      {6, 1, 1},  // fiscal
      {1, 2, 1},  // document 2
      {7, 6, 0},  // based on document 31
      {4, 3, 1},  // document 31 itself
  };
  TMaketSchemeDetail detail;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    auto* layout = Demo<TMaket>(kMaketsRefNo, c.layout);
    detail.FMainPrinterPurpose = TLinkToPrinterPurpose(0);
    detail.FRsrvPrinterPurpose = TLinkToPrinterPurpose(9);
    FillDetailFromLayout(detail, *layout);
    EXPECT_EQ(detail.FName, layout->FName);
    EXPECT_EQ(detail.FMainPrinterPurpose.Value(), c.main);
    EXPECT_EQ(detail.FRsrvPrinterPurpose.Value(), c.reserve);
  }
  // A base document that is gone: the look-up error, the detail unfinished.
  auto* copyDoc = Demo<TVQ7Document>(kDocumentsRefNo, kDemoKitchenCopyDocument);
  copyDoc->FDocument = TLinkToDocument(999);
  try {
    FillDetailFromLayout(detail, *Demo<TMaket>(kMaketsRefNo, 7));
    ADD_FAILURE() << "a missing base document is an error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Item 999 in collection"), std::string::npos) << e.Message();
  }
  copyDoc->FDocument = TLinkToDocument(kDemoKitchenDocument);
}

TEST_F(PrintEditors, SchemesUnderTheRootAndViewGroupsUnderASchemeEachOnTheirTab) {
  TfmRefEdit& w = Open("TfmPrintingSchemes");
  EXPECT_EQ(w.Caption().rfind("Printing Schemes", 0), 0u) << w.Caption();
  const int schemes = TabOf(w, kMaketSchemesRefNo, 0), groups = TabOf(w, kMaketSchemesRefNo, kDocumentViewGroupsTab);
  ASSERT_GE(schemes, 0);
  ASSERT_GE(groups, 0);
  EXPECT_EQ(w.TabSet().List()[size_t(groups)].Caption, "Document View Groups");
  auto* scheme = Demo<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme);
  auto* group = Demo<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme + 1);
  EXPECT_TRUE(w.Policies().Rows->TabShowItem(scheme, w.TabSet().List()[size_t(schemes)]));
  EXPECT_FALSE(w.Policies().Rows->TabShowItem(scheme, w.TabSet().List()[size_t(groups)]));
  EXPECT_TRUE(w.Policies().Rows->TabShowItem(group, w.TabSet().List()[size_t(groups)]));
  EXPECT_FALSE(w.Policies().Rows->TabShowItem(group, w.TabSet().List()[size_t(schemes)]));

  TReferentItem* root = dynamic_cast<TClassifier*>(w.Classifier())->GetRoot();
  ASSERT_NE(root, nullptr);
  // The add command of each tab: offered with the root on the schemes' tab,
  // with a scheme on the view groups'.
  auto offered = [&](int tab) {
    for (const auto& a : w.CommandSet().AddActions()) {
      if (a->TabIndex != tab || !a->InToolbar) continue;
      bool visible = false, enabled = false;
      w.Policies().Make->UpdateAddAction(*a, visible, enabled);
      return visible;
    }
    return false;
  };
  ASSERT_TRUE(w.SelectGroups({root}));
  w.UpdateTabs();
  EXPECT_TRUE(w.TabSet().List()[size_t(schemes)].Visible);
  EXPECT_FALSE(w.TabSet().List()[size_t(groups)].Visible);
  EXPECT_TRUE(offered(schemes));
  EXPECT_FALSE(offered(groups));
  ASSERT_TRUE(w.SelectGroups({scheme}));
  w.UpdateTabs();
  EXPECT_FALSE(w.TabSet().List()[size_t(schemes)].Visible);
  EXPECT_TRUE(w.TabSet().List()[size_t(groups)].Visible);
  EXPECT_FALSE(offered(schemes));
  EXPECT_TRUE(offered(groups));

  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(scheme, nullptr, 0, root));
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(scheme, root, 0, group));
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(group, scheme, 0, root));
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(group, scheme, 0, scheme));
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(group, scheme, 0, nullptr));

  // A scheme made under a scheme is a view group; under the root it is not.
  TReferentCollection* coll = GetCollectionByRefNo(kMaketSchemesRefNo, true, true);
  auto* under = ObjectAs<TMaketScheme>(static_cast<TObject*>(w.CreateNewItem(coll, nullptr, scheme, nullptr, 0)));
  auto* top = ObjectAs<TMaketScheme>(static_cast<TObject*>(w.CreateNewItem(coll, nullptr, root, nullptr, 0)));
  ASSERT_NE(under, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(under->FFlags.Contains(msfDocumentViewGroup));
  EXPECT_FALSE(top->FFlags.Contains(msfDocumentViewGroup));
  EXPECT_TRUE(w.Session().Undo());

  ASSERT_TRUE(w.SelectGroups({scheme}));
  ASSERT_TRUE(w.SelectTab(groups));
  Shoot(w, "TfmPrintingSchemes");
}

TEST_F(PrintEditors, DetailsAreNotDroppedOnTheirOwnTabAndTheItemViewDeletesThem) {
  TfmRefEdit& w = Open("TfmPrintingSchemes");
  const int details = TabOf(w, kMaketSchemeDetailsRefNo);
  ASSERT_GE(details, 0);
  auto* scheme = Demo<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme);
  ASSERT_TRUE(w.SelectGroups({scheme}));
  ASSERT_TRUE(w.SelectTab(details));
  ASSERT_FALSE(w.Rows().Rows().empty());

  // A layout dropped on the scheme makes a detail; a detail does not.
  TRefEditDrops drops(w);
  ASSERT_TRUE(drops.StartDrag({Demo<TMaket>(kMaketsRefNo, 6)}));
  EXPECT_EQ(drops.Compute(TDropSpot::List, nullptr).Kind, dkNewItem);
  ASSERT_TRUE(drops.StartDrag({Demo<TMaketSchemeDetail>(kMaketSchemeDetailsRefNo, 1)}));
  EXPECT_EQ(drops.Compute(TDropSpot::List, nullptr).Kind, dkNone);
  drops.EndDrag();

  // The details' tab is a link tab, whose Delete elsewhere only unlinks:
  // in the item view it deletes.
  TRefEditCommands commands(w);
  commands.SetFocusedArea(TvqArea::Items);
  ASSERT_TRUE(w.SelectRows({0}, true));
  commands.Invalidate();
  commands.Update();
  EXPECT_EQ(commands.DeleteState().Caption, "&Delete");
  EXPECT_FALSE(w.Policies().Delete->DeleteRemovesReferences(true));
  commands.SetFocusedArea(TvqArea::Groups);
  EXPECT_TRUE(w.Policies().Delete->DeleteRemovesReferences(true));
  EXPECT_FALSE(w.Policies().Delete->DeleteRemovesReferences(false));
}

// The schemes' inspector loads the menu categories' captions beside its
// own items'; the documents' does not.
TEST_F(PrintEditors, SchemeDetailsLoadTheCategoryCaptionsToo) {
  ClearAliasesCache();
  TvqAliases categories;
  categories.SetAsText("[Menu=Menu]\nAddToOrder=Goes into the order\n");
  TFakeInspectorData aliasData;
  aliasData.Aliases = [&](TvqAliasGroupRec& rec) {
    if (rec.ClassType != TCategListItem::StaticClass()) return false;
    rec.Entries[0] = &categories;
    return true;
  };
  // A detail of the scheme, a layout of the fiscal receipt.
  struct Case {
    const char* form;
    int32_t groupRefNo, group, tabRefNo;
    bool withCategories;
  } cases[] = {
      {"TfmPrintingSchemes", kMaketSchemesRefNo, kDemoPrintingScheme, kMaketSchemeDetailsRefNo, true},
      {"TfmDocuments", kDocumentsRefNo, kDemoFiscalDocument, kMaketsRefNo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TfmRefEdit& w = Open(c.form);
    ASSERT_TRUE(w.SelectGroups({Demo<TReferentItem>(c.groupRefNo, c.group)}));
    ASSERT_TRUE(w.SelectTab(TabOf(w, c.tabRefNo)));
    ASSERT_TRUE(w.SelectRows({0}, true));
    w.updateInspection();
    ASSERT_FALSE(w.GetInspectedList().empty());
    const TvqPropItem* prop = w.Inspector().Aliases().FindProp("AddToOrder");
    EXPECT_EQ(prop != nullptr, c.withCategories);
    if (prop != nullptr) {
      EXPECT_EQ(prop->Caption, "Goes into the order");
    }
  }
  ClearAliasesCache();
}

TEST_F(PrintEditors, DetailsOfferNoLayoutOfDocuments3And14AndComeBackActive) {
  TfmRefEdit& w = Open("TfmPrintingSchemes");
  const int details = TabOf(w, kMaketSchemeDetailsRefNo);
  ASSERT_GE(details, 0);
  const TvqTab& tab = w.TabSet().List()[size_t(details)];
  EXPECT_EQ(tab.LinkPropName(), "Maket");
  struct Case {
    int32_t layout;
    bool offered;
  } cases[] = {{1, true}, {2, false}, {3, false}, {4, true}, {6, true}};
  for (const Case& c : cases) EXPECT_EQ(tab.CanLinkItem(Demo<TMaket>(kMaketsRefNo, c.layout)), c.offered) << c.layout;
  auto* detail = Demo<TMaketSchemeDetail>(kMaketSchemeDetailsRefNo, 1);
  EXPECT_EQ(w.RestoreStatus(detail), rsActive);
  EXPECT_EQ(w.RestoreStatus(Demo<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme)), rsInactive);
  EXPECT_TRUE(w.Policies().Drop->AlwaysCopyOnDrop(tab.Collection));

  // Dropping a layout twice on a scheme makes two details, each filled.
  auto* scheme = Demo<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme);
  ASSERT_TRUE(w.SelectGroups({scheme}));
  ASSERT_TRUE(w.SelectTab(details));
  TvqTab* current = w.TabSet().Current();
  ASSERT_NE(current, nullptr);
  std::vector<TReferentItem*> created;
  auto* fiscal = Demo<TMaket>(kMaketsRefNo, 6);
  EXPECT_EQ(w.Transfer().AddItemsToTab(current, {fiscal, fiscal}, scheme, created, false), 2);
  TReferentCollection* coll = GetCollectionByRefNo(kMaketSchemeDetailsRefNo, true, true);
  int made = 0;
  for (int i = 0; i < coll->GetCount(); ++i) {
    auto* d = ObjectAs<TMaketSchemeDetail>(static_cast<TObject*>(coll->GetItem(i)));
    if (d == nullptr || !d->HasFlag(TReferentItem::rfNew)) continue;
    ++made;
    EXPECT_EQ(d->FMaket.Value(), 6);
    EXPECT_EQ(d->FMainPrinterPurpose.Value(), 1);
    EXPECT_EQ(d->FRsrvPrinterPurpose.Value(), 1);
  }
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(w.Session().Undo());
}

}  // namespace
}  // namespace vq::test
