// A layout scheme's rows: one per document that takes layout pages, with a
// sub-row per selector group of item pages counting the pages bound to the
// scheme's layout link of that document, and a button that makes the link
// when it is missing and opens the designer on the group's pages of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/collection_fixture.h"
#include "domain/halls/selectors.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/domainregs.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/domainrows/schemeassign.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/classprops.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"
#include "selectorrows_fixture.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {

namespace {

constexpr int32_t kPagesGroup = 10, kMaketMenuGroup = 11, kMaketPresetGroup = 12;
constexpr int32_t kBill = 5, kSystemDocument = 6, kFiscalReport = 7, kNoDetails = 8;

class MaketSchemeRows : public SelectorRowsFixture {
 protected:
  MaketSchemeRows() {
    StartBaseReferenceManager(false, "STATION1");
    // The layout links are posted on the station itself.
    IsRefServer = true;
    RegisterDomainLinkEditors();
    RegisterSelectors();
    RegisterLoaded<TVQ7Documents>(kDocumentsRefNo, "DOCUMENTS");
    auto* schemes = RegisterLoaded<TMaketSchemes>(kMaketSchemesRefNo, "MAKETSCHEMES");
    links_ = RegisterLoaded<TDocumentMaketSchemeLinks>(kDocumentMaketSchemeLinksRefNo, "DOCUMENTMAKETSCHEMELINKS");
    links_->SetIdentRange(1, 1 << 20);
    Group(kPagesGroup, 1, "Receipt pages");
    Group(kMaketMenuGroup, 2, "Menu");  // another selector type
    Group(kMaketPresetGroup, 1, "Preset")->FOvalisPreset = pmDealer;
    Document(kBill, "Bill");
    Document(kSystemDocument, "System")->FFlags.Include(dfSystem);
    auto* report = Document(kFiscalReport, "Z report");
    report->FIsFiscal = true;
    report->FIsReport = true;
    Document(kNoDetails, "No details")->FFlags.Include(dfDenyDetails);
    for (int32_t ident : {1, 2}) {
      auto* s = static_cast<TMaketScheme*>(schemes->CreateItem(ident));
      s->FName = dynstr040("Scheme " + std::to_string(ident));
      s->FStatus = rsActive;
    }
    scheme_ = static_cast<TMaketScheme*>(schemes->FindItem(1));
    other_ = static_cast<TMaketScheme*>(schemes->FindItem(2));
  }
  ~MaketSchemeRows() override { StopBaseReferenceManager(); }

  TVQ7Document* Document(int32_t ident, const char* name) {
    auto* d = static_cast<TVQ7Document*>(CollectionByRefNo(kDocumentsRefNo)->CreateItem(ident));
    d->FName = dynstr040(name);
    d->FStatus = rsActive;
    return d;
  }
  // The scheme's document rows, by the document each stands for.
  static std::vector<const TPropInfo*> DocumentRows(TObject* scheme) {
    return RowsOfType(scheme, VQ_TYPEINFO(TMaketSelectorAssign));
  }
  // The document row the inspector makes for the scheme.
  static std::unique_ptr<TvqPropertyEditor> Row(TObject* scheme, int32_t document) {
    const TPropInfo* prop = nullptr;
    for (const TPropInfo* p : DocumentRows(scheme))
      if (p->Index == document) prop = p;
    EXPECT_NE(prop, nullptr) << "document " << document;
    if (prop == nullptr) return nullptr;
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, scheme);
    EXPECT_EQ(cls, TMaketSelectorAssignProperty::StaticEditorClass());
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, 1, nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetPropEntry(0, scheme, prop);
    return editor;
  }
  static std::vector<std::unique_ptr<TMaketSelectorAssignSubProperty>> GroupRows(TvqPropertyEditor& row) {
    std::vector<std::unique_ptr<TMaketSelectorAssignSubProperty>> rows;
    row.GetExtraProperties(
        nullptr, [&](TvqPropertyEditor* e) { rows.emplace_back(static_cast<TMaketSelectorAssignSubProperty*>(e)); });
    return rows;
  }
  // The group row of kPagesGroup under the scheme's bill row.
  std::unique_ptr<TMaketSelectorAssignSubProperty> BillPagesRow(TMaketScheme* scheme) {
    std::unique_ptr<TvqPropertyEditor> row = Row(scheme, kBill);
    if (row == nullptr) return nullptr;
    auto rows = GroupRows(*row);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? nullptr : std::move(rows.front());
  }
  int32_t LinkIdent(TMaketScheme* scheme, int32_t document) {
    TDocumentMaketSchemeLink* link = links_->FindLink(scheme->GetIdent(), document, false);
    return link != nullptr ? link->GetIdent() : 0;
  }

  TDocumentMaketSchemeLinks* links_ = nullptr;
  TMaketScheme* scheme_ = nullptr;
  TMaketScheme* other_ = nullptr;
};

TEST_F(MaketSchemeRows, OneRowPerDocumentThatTakesPagesAndUnderItOnlyItemPageGroups) {
  std::vector<int32_t> documents;
  for (const TPropInfo* p : DocumentRows(scheme_)) documents.push_back(p->Index);
  EXPECT_EQ(documents, std::vector<int32_t>{kBill}) << "system, fiscal-report and no-details documents take none";
  EXPECT_EQ(GetStrProp(scheme_, DocumentRows(scheme_).front()), "N/A");

  std::unique_ptr<TvqPropertyEditor> row = Row(scheme_, kBill);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Value(), "Expand to view");
  for (int a = paValueList; a <= paMultiChecked; ++a)
    EXPECT_EQ(row->GetAttribute(a), a == paSubProperties || a == paNotMovable) << "attribute " << a;
  auto rows = GroupRows(*row);
  ASSERT_EQ(rows.size(), 1u) << "neither the other selector type nor the preset group";
  TMaketSelectorAssignSubProperty& pages = *rows.front();
  EXPECT_EQ(pages.Name(), "SELECTORGROUPS^10");
  EXPECT_EQ(pages.GroupIdent, kPagesGroup);
  EXPECT_EQ(pages.LinkKind, kBill);
  for (int a = paValueList; a <= paMultiChecked; ++a)
    EXPECT_EQ(pages.GetAttribute(a), a == paDialog || a == paReadOnly || a == paNotMovable) << "attribute " << a;
}

TEST_F(MaketSchemeRows, AnUnsavedSchemeShowsNoGroupRows) {
  TMaketScheme fresh(0);
  std::unique_ptr<TvqPropertyEditor> row = Row(&fresh, kBill);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(GroupRows(*row).empty());
  std::unique_ptr<TvqPropertyEditor> saved = Row(scheme_, kBill);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(GroupRows(*saved).size(), 1u) << "the saved scheme's row has its group";
}

TEST_F(MaketSchemeRows, AGroupRowCountsTheLivePagesOfTheSchemesLinkOfItsDocument) {
  auto row = BillPagesRow(scheme_);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Link, nullptr) << "binding does not make a link";
  EXPECT_EQ(row->Value(), "0 pages");
  EXPECT_EQ(links_->GetCount(), 0);

  const int32_t own = links_->FindLink(scheme_->GetIdent(), kBill, true)->GetIdent();
  const int32_t others = links_->FindLink(other_->GetIdent(), kBill, true)->GetIdent();
  Page(kPagesGroup, kMaketLinkPagesOperation, own);
  Page(kPagesGroup, kMaketLinkPagesOperation, own, rsInactive);
  Page(kPagesGroup, kMaketLinkPagesOperation, own, rsDeleted);  // deleted pages do not count
  Page(kPagesGroup, kMaketLinkPagesOperation, others);          // another scheme's link
  Page(kPagesGroup, 400, own);                                  // another operation
  Page(kMaketMenuGroup, kMaketLinkPagesOperation, own);         // another group
  EXPECT_EQ(row->Value(), "2 pages") << "the link made since the row was bound is found";
  EXPECT_EQ(BillPagesRow(other_)->Value(), "1 pages");
  auto bound = BillPagesRow(scheme_);
  ASSERT_NE(bound, nullptr);
  ASSERT_NE(bound->Link, nullptr);
  EXPECT_EQ(bound->Link->GetIdent(), own);
}

TEST_F(MaketSchemeRows, TheButtonMakesTheMissingLinkOnceAndOpensTheDesignerOnItsPages) {
  TScriptedContext context;
  std::vector<std::string> opened;
  RecordDesignerOpenings(context, opened);
  auto row = BillPagesRow(scheme_);
  ASSERT_NE(row, nullptr);
  TEditInfo info;
  EXPECT_THROW(row->ButtonClick(info), EPropertyUnchanged);
  ASSERT_EQ(links_->GetCount(), 1);
  const int32_t link = LinkIdent(scheme_, kBill);
  ASSERT_NE(link, 0);
  EXPECT_NE(links_->Find(link), nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"10 929 " + std::to_string(link)});

  opened.clear();
  EXPECT_THROW(row->Edit(true), EPropertyUnchanged);
  EXPECT_EQ(links_->GetCount(), 1) << "the link is made once";
  EXPECT_EQ(opened, std::vector<std::string>{"10 929 " + std::to_string(link) + " ro"});

  // Pages the designer adds under the link are what the row counts.
  Page(kPagesGroup, kMaketLinkPagesOperation, link);
  EXPECT_EQ(row->Value(), "1 pages");
}

}  // namespace
}  // namespace vq::test
