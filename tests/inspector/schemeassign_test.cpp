// A form scheme's assignment rows: two rows per active resolution, the
// forms each row offers, and assignments that replace or only delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/screenforms.h"
#include "inspector/domainrows/schemeassign.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

class SchemeAssignments : public KernelFixture {
 protected:
  SchemeAssignments() {
    StartBaseReferenceManager(false, "STATION1");
    auto* classes = RegisterLoaded<TVQ7Forms>(kFormsRefNo, "FORMS");
    forms_ = RegisterLoaded<TVQ7FormDetails>(kFormDetailsRefNo, "FORMDETAILS");
    auto* resolutions = RegisterLoaded<TDisplayResolutions>(kDisplayResolutionsRefNo, "DISPLAYRESOLUTIONS");
    schemes_ = RegisterLoaded<TFormSchemes>(kFormSchemesRefNo, "FORMSCHEMES");
    auto* checkForm = ObjectAs<TVQ7Form>(static_cast<TObject*>(classes->CreateItem(kFormClass)));
    checkForm->FName = dynstr040("Check");
    checkForm->FFormType = ftForm;
    for (auto [ident, w, h] : {std::tuple{1, 800, 600}, std::tuple{2, 1024, 768}, std::tuple{3, 1280, 1024}}) {
      auto* r = ObjectAs<TDisplayResolution>(static_cast<TObject*>(resolutions->CreateItem(ident)));
      r->FWidth = w;
      r->FHeight = h;
      r->FStatus = rsActive;
    }
    Form(101, 1, false, true);
    Form(102, 1, false, false);
    Form(103, 2, true, true);
    scheme_ = ObjectAs<TFormScheme>(static_cast<TObject*>(schemes_->CreateItem(1)));
    // The form-class row of class kFormClass: an item-bound property whose index is the class.
    row_ = *scheme_->ClassType()->FindProperty("Name");
    row_.Index = kFormClass;
  }
  ~SchemeAssignments() override {
    FormSchemeDetailsInfoCache().InvalidateAll();
    StopBaseReferenceManager();
  }
  void Form(int32_t ident, int32_t resolution, bool touch, bool autoTranslate) {
    auto* f = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(forms_->CreateItem(ident)));
    f->FName = dynstr040("Form " + std::to_string(ident));
    f->FStatus = rsActive;
    f->FFormClass = TLinkToFormClass(kFormClass);
    f->FResolution = TLinkToDisplayResolution(resolution);
    f->FTouchScreen = touch;
    if (autoTranslate) f->FFlags.Include(ffAutoTranslate);
  }
  std::vector<std::unique_ptr<TFormSchemeAssignmentSubEdit>> Rows() {
    std::vector<std::unique_ptr<TFormSchemeAssignmentSubEdit>> rows;
    parent_.SetPropEntry(0, scheme_, &row_);
    parent_.GetExtraProperties(
        nullptr, [&](TvqPropertyEditor* e) { rows.emplace_back(static_cast<TFormSchemeAssignmentSubEdit*>(e)); });
    return rows;
  }
  std::vector<int32_t> Details() {
    std::vector<int32_t> idents;
    for (int32_t i = 0; i < scheme_->GetDetails()->GetCount(); ++i)
      idents.push_back(scheme_->GetDetails()->At(i)->GetIdent());
    return idents;
  }
  static std::vector<int32_t> Offered(TFormSchemeAssignmentSubEdit& row) {
    std::vector<int32_t> idents;
    row.GetValues([&](const std::string&, TObject* o) {
      if (auto* item = ObjectAs<TReferentItem>(o)) idents.push_back(item->GetIdent());
    });
    return idents;
  }

  static constexpr int32_t kFormClass = 7;
  TVQ7FormDetails* forms_ = nullptr;
  TFormSchemes* schemes_ = nullptr;
  TFormScheme* scheme_ = nullptr;
  TPropInfo row_;
  TFormSchemeAssignmentEdit parent_{nullptr, 1, nullptr};
};

TEST_F(SchemeAssignments, ThreeResolutionsGiveSixRowsTheTouchRowAfterThePlainOne) {
  auto rows = Rows();
  std::vector<std::string> names;
  for (auto& r : rows) names.push_back(r->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"800 x 600", "800 x 600 <TS>", "1024 x 768", "1024 x 768 <TS>",
                                             "1280 x 1024", "1280 x 1024 <TS>"}));
  EXPECT_EQ(parent_.Value(), "0 form instances");
}

TEST_F(SchemeAssignments, RowsOfferTheirOwnFormsAndAutoTranslateOnesUnlessTheSchemeHasALanguage) {
  auto rows = Rows();
  EXPECT_EQ(Offered(*rows[0]), (std::vector<int32_t>{101})) << "102 has no AutoTranslate";
  EXPECT_EQ(Offered(*rows[3]), (std::vector<int32_t>{103}));
  EXPECT_EQ(Offered(*rows[1]), (std::vector<int32_t>{}));
  EXPECT_TRUE(rows[1]->HasAttribute(paReadOnly)) << "nothing to assign";
  scheme_->FLangMode = flMain;
  EXPECT_EQ(Offered(*rows[0]), (std::vector<int32_t>{101, 102}));
}

TEST_F(SchemeAssignments, AnAssignmentReplacesTheOtherFormOfItsPlaceAndZeroOnlyDeletes) {
  scheme_->FLangMode = flMain;
  auto rows = Rows();
  rows[0]->SetRefValue(101);
  rows[3]->SetRefValue(103);
  EXPECT_EQ(Details(), (std::vector<int32_t>{101, 103}));
  EXPECT_EQ(rows[0]->GetValueAt(0), 101);
  EXPECT_EQ(parent_.Value(), "2 form instances");
  const int builds = FormSchemeDetailsInfoCache().Builds;
  EXPECT_EQ(rows[3]->GetValueAt(0), 103);
  EXPECT_EQ(FormSchemeDetailsInfoCache().Builds, builds) << "the table is kept until something changes";
  rows[0]->SetRefValue(102);
  EXPECT_EQ(Details(), (std::vector<int32_t>{102, 103}));
  EXPECT_EQ(rows[0]->GetValueAt(0), 102) << "the assignment invalidated the table";
  rows[0]->SetRefValue(0);
  EXPECT_EQ(Details(), (std::vector<int32_t>{103}));
}

}  // namespace
}  // namespace vq::test
