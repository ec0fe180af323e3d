// Screen forms, form schemes and display resolutions: instance captions and
// version rules, the missing-forms rule of schemes, the resolution lists and
// the six-step search for the best instance.
#include <gtest/gtest.h>

#include <array>

#include "collection_fixture.h"
#include "core/data/sortcollection.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/screenforms.h"
#include "domain/model/domaindialogs.h"
#include "domain_fixture.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

class ScreenFormsTest : public DomainFixture {
 protected:
  ScreenFormsTest() {
    ResetSuitableResolutionFinder();
    resolutions_ = RegisterLoaded<TDisplayResolutions>(kDisplayResolutionsRefNo, "DISPLAYRESOLUTIONS");
    forms_ = RegisterLoaded<TVQ7Forms>(kFormsRefNo, "FORMS");
    instances_ = RegisterLoaded<TVQ7FormDetails>(kFormDetailsRefNo, "FORMDETAILS");
    schemes_ = RegisterLoaded<TFormSchemes>(kFormSchemesRefNo, "FORMSCHEMES");
    AddResolution(1, 800, 600);
    AddResolution(2, 1024, 768);
    AddResolution(3, 1280, 1024);
    AddResolution(4, 768, 768);
    AddResolution(5, 600, 800);
    form_ = AddForm(1, "Order screen", ftForm);
  }
  ~ScreenFormsTest() override {
    ResetSuitableResolutionFinder();
    ConfirmYesNoHook.Reset();
    CheckFormCharsetsHook.Reset();
  }

  TDisplayResolution* AddResolution(int32_t ident, int32_t w, int32_t h) {
    auto* r = static_cast<TDisplayResolution*>(resolutions_->CreateItem(ident));
    r->FWidth = w;
    r->FHeight = h;
    r->FStatus = rsActive;
    return r;
  }
  TDisplayResolution* Resolution(int32_t ident) { return resolutions_->Find<TDisplayResolution>(ident); }
  TVQ7Form* AddForm(int32_t ident, const std::string& name, TVQ7FormType type) {
    auto* f = static_cast<TVQ7Form*>(forms_->CreateItem(ident));
    f->FName = dynstr040(name);
    f->FIsTerminal = true;
    f->FFormType = type;
    return f;
  }
  TVQ7FormDetail* AddInstance(int32_t ident, TVQ7Form* form, int32_t resolution, bool touch, int32_t version = 0) {
    auto* d = static_cast<TVQ7FormDetail*>(instances_->CreateItem(ident));
    d->FFormClass = TLinkToFormClass(form->GetIdent());
    d->FResolution = TLinkToDisplayResolution(resolution);
    d->FTouchScreen = touch;
    d->FSrcVersion = version;
    d->FStatus = rsActive;
    return d;
  }
  TFormScheme* AddScheme(int32_t ident, std::initializer_list<int32_t> instances) {
    auto* s = static_cast<TFormScheme*>(schemes_->CreateItem(ident));
    s->FName = dynstr040("Scheme " + std::to_string(ident));
    s->FStatus = rsActive;
    for (int32_t i : instances) s->GetDetails()->CreateItem(i);
    return s;
  }
  int32_t Best(TFormScheme* scheme, int32_t resolution, bool touch) {
    return TPerfectDetailFinder::FindPerfectDetail(scheme, form_, Resolution(resolution), touch);
  }
  void Synchronise(TReferentCollection* c) {
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    c->SetSyncMode(TReferentCollection::smEvents);
    c->MarkLoaded();
  }

  TDisplayResolutions* resolutions_ = nullptr;
  TVQ7Forms* forms_ = nullptr;
  TVQ7FormDetails* instances_ = nullptr;
  TFormSchemes* schemes_ = nullptr;
  TVQ7Form* form_ = nullptr;
};

TEST_F(ScreenFormsTest, ResolutionListsGroupByAspectAndOrientation) {
  TSuitableResolutionFinder& finder = SuitableResolutionFinder();
  auto idents = [](const TResolutionList& list) {
    std::vector<int32_t> out;
    for (const TResolutionRow& r : list) out.push_back(r.Ident);
    return out;
  };
  EXPECT_EQ(idents(finder.FindResolutionList(Resolution(2), 0)), (std::vector<int32_t>{5, 4, 1, 2, 3}));
  EXPECT_EQ(idents(finder.FindResolutionList(Resolution(2), rcAspectRatio)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(idents(finder.FindResolutionList(Resolution(3), rcAspectRatio)), (std::vector<int32_t>{3}));
  // A square counts as landscape.
  EXPECT_EQ(idents(finder.FindResolutionList(Resolution(4), rcOrientation)), (std::vector<int32_t>{4, 1, 2, 3}));
  EXPECT_EQ(idents(finder.FindResolutionList(Resolution(5), rcOrientation)), (std::vector<int32_t>{5}));
  EXPECT_THROW(finder.FindResolutionList(Resolution(2), rcAspectRatio | rcOrientation), EAssertionFailed);

  TDisplayResolution* current = Resolution(1);
  EXPECT_TRUE(finder.NextResolution(current, rcAspectRatio));
  EXPECT_EQ(current->GetIdent(), 2);
  EXPECT_FALSE(finder.NextResolution(current, rcAspectRatio));
  EXPECT_EQ(current->GetIdent(), 2);
  EXPECT_TRUE(finder.PrevResolution(current, 0));
  EXPECT_EQ(current->GetIdent(), 1);

  // Read once: a resolution made inactive later is still listed, a new one is not.
  Resolution(1)->FStatus = rsInactive;
  AddResolution(6, 1920, 1080);
  EXPECT_EQ(idents(finder.FindResolutionList(Resolution(2), 0)), (std::vector<int32_t>{5, 4, 1, 2, 3}));
  EXPECT_EQ(Resolution(3)->GetCaption(true), "1280 x 1024");
}

TEST_F(ScreenFormsTest, PerfectDetailSearchTable) {
  struct Case {
    const char* what;
    std::vector<std::array<int32_t, 3>> instances;  // resolution, touch, version
    int32_t wanted;
    bool touch;
    int32_t expected;  // position in instances + 1, 0 for none
  } cases[] = {
      {"exact match", {{2, 1, 0}, {1, 1, 0}}, 2, true, 1},
      {"smaller, same orientation", {{1, 1, 0}}, 2, true, 1},
      {"other touch mode (step 3)", {{1, 0, 0}}, 2, true, 1},
      {"own touch mode preferred over a closer other one", {{1, 0, 0}, {4, 1, 0}}, 2, true, 2},
      {"smaller of any orientation (step 4)", {{5, 1, 0}, {3, 1, 0}}, 2, true, 1},
      {"larger (step 6)", {{3, 1, 0}}, 2, true, 1},
      {"larger, wanted mode first at each", {{3, 0, 0}, {3, 1, 0}}, 2, true, 2},
      {"portrait walks up through landscape", {{1, 0, 0}}, 5, true, 1},
      {"version below the form's minimum", {{2, 1, 3}}, 2, true, 0},
      {"nothing at all", {}, 2, false, 0},
  };
  form_->FMinSrcVersion = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instances_->FreeAll();
    int32_t ident = 100;
    for (const auto& [resolution, touch, version] : c.instances)
      AddInstance(++ident, form_, resolution, touch != 0, version == 0 ? 4 : version);
    const int32_t expected = c.expected == 0 ? 0 : 100 + c.expected;
    EXPECT_EQ(Best(nullptr, c.wanted, c.touch), expected);
  }
}

TEST_F(ScreenFormsTest, SchemeSearchSeesOnlyItsDetails) {
  AddInstance(11, form_, 2, true);  // exact, but not in the scheme
  AddInstance(12, form_, 1, false);
  TFormScheme* scheme = AddScheme(1, {12});
  EXPECT_EQ(Best(nullptr, 2, true), 11);
  EXPECT_EQ(Best(scheme, 2, true), 12);

  TIntValuesList table(4);
  TPerfectDetailFinder::getFormSchemeDetailsInfo(scheme, table);
  // Every resolution and touch mode finds instance 12: five resolutions, two modes.
  EXPECT_EQ(table.GetCount(), 10);
  EXPECT_EQ(table.GetValue(3, 0), 12);
  TIntValuesList wrong(3);
  EXPECT_THROW(TPerfectDetailFinder::getFormSchemeDetailsInfo(scheme, wrong), EAssertionFailed);
}

TEST_F(ScreenFormsTest, InstanceCaptions) {
  TVQ7FormDetail* missing = AddInstance(11, form_, 99, true);
  missing->FComment = String100("first line\r\nsecond");
  EXPECT_EQ(missing->GetCaption(false), "uknown TS: first line  second");
  TVQ7FormDetail* plain = AddInstance(12, form_, 2, false);
  EXPECT_EQ(plain->GetCaption(false), "1024 x 768");
  plain->FAltComment = String100(std::string(150, 'x'));
  EXPECT_EQ(plain->GetCaption(true), "1024 x 768: " + std::string(100, 'x'));
}

TEST_F(ScreenFormsTest, VersionRulesOfInstances) {
  form_->FMinSrcVersion = 4;
  TVQ7FormDetail* old = AddInstance(11, form_, 2, false, 3);
  EXPECT_FALSE(old->IsUsable());
  EXPECT_EQ(CodeOf([&] { old->RefreshDerived(); }), 581);
  old->FSrcVersion = 4;
  EXPECT_TRUE(old->IsUsable());
  EXPECT_EQ(CodeOf([&] { old->RefreshDerived(); }), 0);
  TVQ7FormDetail* orphan = AddInstance(12, form_, 2, false, 4);
  orphan->FFormClass = TLinkToFormClass(77);
  EXPECT_FALSE(orphan->IsUsable());
}

TEST_F(ScreenFormsTest, MissingFormsRule) {
  // Seven required forms besides form 1; a user form and a note need no instance.
  for (int32_t i = 2; i <= 8; ++i) AddForm(i, "Form " + std::to_string(i), ftCheckFormat);
  AddForm(9, "User", ftUserForm);
  AddForm(10, "Note", ftScreenSaverNote);
  TVQ7Form* notTerminal = AddForm(11, "Back office", ftForm);
  notTerminal->FIsTerminal = false;
  AddInstance(21, form_, 2, false);
  AddInstance(29, forms_->Find<TVQ7Form>(9), 2, false);
  TFormScheme* scheme = AddScheme(1, {21, 29});

  std::vector<std::string> missing;
  EXPECT_TRUE(scheme->GetMissingForms(&missing));
  EXPECT_EQ(missing.size(), 7u);
  EXPECT_FALSE(scheme->IsUsable());
  try {
    scheme->RefreshDerived();
    FAIL() << "509 expected";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 509);
    EXPECT_NE(std::string(e.what()).find("configure 7 Forms (Form 2, Form 3, Form 4, Form 5, Form 6...)"),
              std::string::npos)
        << e.what();
  }

  // Cover every form; an inactive instance puts its form back.
  for (int32_t i = 2; i <= 8; ++i) {
    AddInstance(20 + i, forms_->Find<TVQ7Form>(i), 1, true);
    scheme->GetDetails()->CreateItem(20 + i);
  }
  EXPECT_FALSE(scheme->GetMissingForms(&missing));
  EXPECT_TRUE(scheme->IsUsable());
  EXPECT_EQ(CodeOf([&] { scheme->RefreshDerived(); }), 0);
  instances_->Find<TVQ7FormDetail>(23)->FStatus = rsInactive;
  // Listed once more: the inactive instance must leave the scheme.
  EXPECT_TRUE(scheme->GetMissingForms(&missing));
  EXPECT_EQ(missing, (std::vector<std::string>{"Form 3", "Form 3"}));
}

TEST_F(ScreenFormsTest, InstancesOfActiveSchemesCannotBeDeactivated) {
  Synchronise(instances_);
  TVQ7FormDetail* used = AddInstance(11, form_, 2, false);
  used->FCode = 1;
  TFormScheme* scheme = AddScheme(1, {11});
  EXPECT_EQ(CodeOf([&] { used->SetStatus(rsInactive); }), 547);
  EXPECT_EQ(used->GetStatus(), rsActive);
  // An auto-translated scheme wants translated instances.
  EXPECT_EQ(CodeOf([&] { used->Validate(); }), 5053);
  used->FFlags.Include(ffAutoTranslate);
  EXPECT_EQ(CodeOf([&] { used->Validate(); }), 0);
  scheme->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { used->SetStatus(rsInactive); }), 0);
  EXPECT_EQ(used->GetStatus(), rsInactive);
}

TEST_F(ScreenFormsTest, AutoTranslateAsksBeforeReplacingCharsets) {
  TVQ7FormDetail* d = AddInstance(11, form_, 2, false);
  int replaced = 0;
  std::string asked;
  CheckFormCharsetsHook.Set([&](TReferentItem*, bool replace) {
    if (replace) ++replaced;
    return true;
  });
  ConfirmYesNoHook.Set([&](const std::string& q) {
    asked = q;
    return false;
  });
  d->SetFormFlag(ffAutoTranslate, true);
  EXPECT_FALSE(d->GetFormFlag(ffAutoTranslate));
  EXPECT_EQ(replaced, 0);
  EXPECT_NE(asked.find("Form Instance '1024 x 768' is marked as autotranslated"), std::string::npos);
  ConfirmYesNoHook.Set([](const std::string&) { return true; });
  d->SetFormFlag(ffAutoTranslate, true);
  EXPECT_TRUE(d->GetFormFlag(ffAutoTranslate));
  EXPECT_EQ(replaced, 1);
  d->SetFormFlag(ffScaleToLarge, true);
  d->SetFormFlag(9, true);
  EXPECT_EQ(d->FFlags.Bits(), 0x5u);
}

TEST_F(ScreenFormsTest, SchemeDetailTakesResolutionAndTouchFromItsInstance) {
  AddInstance(11, form_, 3, true);
  TFormSchemeDetail detail(11);
  detail.SetFormTypeID(TLinkToFormItem(1));
  EXPECT_EQ(detail.FResolution.Value(), 3);
  EXPECT_TRUE(detail.FTouchScreen);
  TFormSchemeDetail lost(12);
  lost.SetFormTypeID(TLinkToFormItem(1));  // logged, not raised
  EXPECT_EQ(lost.FResolution.Value(), 0);
  EXPECT_EQ(lost.FFormTypeID.Value(), 1);
}

}  // namespace
}  // namespace vq::test
