// Usage conditions: the applicable usage of a group, the default usage and
// its rules, the condition test and the coupled condition setters.
#include <gtest/gtest.h>

#include "domain/halls/screenforms.h"
#include "domain/model/domaindialogs.h"
#include "domain/settings/filters.h"
#include "found_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kPriceTypesRefNo = 19;

class FiltersTest : public FoundFixture {
 protected:
  FiltersTest() {
    filters_ = Register(new TFilters(), kFiltersRefNo, "FILTERS");
    priceTypes_ = NewCollection(kPriceTypesRefNo, "PRICETYPES");
    for (int32_t i = 1; i <= 3; ++i) priceTypes_->Add(i, "Price " + std::to_string(i), i, rsActive);
  }
  ~FiltersTest() override { ConfirmYesNoHook.Reset(); }
  TFilter* Usage(int32_t ident, TFilterType kind, int32_t object, int32_t priority, int32_t parent = 0) {
    return Item<TFilter>(filters_, ident, [&](TFilter* f) {
      f->FFilterType = kind;
      f->FMObject = object;
      f->FPriority = priority;
      f->FParentObject = parent;
    });
  }
  TFilters* filters_;
  TTestNamedCollection* priceTypes_;
};

TEST_F(FiltersTest, ApplicableUsage) {
  TFilter* only = Usage(1, ftPriceType, 1, 0);
  EXPECT_EQ(filters_->FindUsage(0, ftPriceType, [](TFilter*) { return false; }), only);
  EXPECT_EQ(filters_->FindUsage(0, ftPriceType, nullptr), only);
  TFilter* second = Usage(2, ftPriceType, 2, 1);
  TFilter* third = Usage(3, ftPriceType, 99, 2);  // its object was deleted
  int asked = 0;
  auto acceptAll = [&](TFilter*) {
    ++asked;
    return true;
  };
  EXPECT_EQ(filters_->FindUsage(0, ftPriceType, acceptAll), second);
  EXPECT_EQ(asked, 2);
  // An unusable object is skipped as well.
  priceTypes_->Find<TTestNamed>(2)->FStatus = rsInactive;
  EXPECT_EQ(filters_->FindUsage(0, ftPriceType, acceptAll), only);
  (void)third;
  EXPECT_EQ(filters_->FindUsage(5, ftPriceType, acceptAll), nullptr);
}

TEST_F(FiltersTest, ConditionTable) {
  struct Case {
    const char* name;
    std::function<void(TFilter*)> set;
    bool has;
  };
  const Case cases[] = {
      {"none", [](TFilter*) {}, false},
      {"colours flag", [](TFilter* f) { f->FFilterFlags.Include(ffColors); }, true},
      {"employee flag only", [](TFilter* f) { f->FFilterFlags.Include(ffEmployee); }, false},
      {"employee value", [](TFilter* f) { f->FFilterEmployee = 3; }, true},
      {"start date", [](TFilter* f) { f->FFilterStartAT = TDateTime(1.0); }, true},
      {"restaurant", [](TFilter* f) { f->FFilterRestaurant = TLinkToRestaurant(2); }, true},
      {"cash group is not a condition value", [](TFilter* f) { f->FFilterCashGroup = TLinkToMidServer(4); }, false},
  };
  for (const Case& c : cases) {
    TFilter f;
    c.set(&f);
    EXPECT_EQ(f.HasConditions(), c.has) << c.name;
  }
}

TEST_F(FiltersTest, DefaultUsageRules) {
  TFilter* def = Usage(1, ftPriceType, 1, 0);
  TFilter* next = Usage(2, ftPriceType, 2, 1);
  EXPECT_TRUE(def->IsDefaultUsage());
  EXPECT_FALSE(next->IsDefaultUsage());
  EXPECT_EQ(CodeOf([&] { def->SetConditionFlag(ffLang, true); }), 5522);
  EXPECT_EQ(CodeOf([&] { next->SetConditionFlag(ffLang, true); }), 0);
  // Moving an item to the front makes it the default and drops its conditions.
  next->SetPriority(-1);
  EXPECT_TRUE(next->IsDefaultUsage());
  EXPECT_EQ(next->FFilterFlags.Bits(), 0u);
  next->SetPriority(1);
  // The successor of a deleted default needs a usable object.
  priceTypes_->Find<TTestNamed>(2)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { def->CheckDelete(); }), 536);
  priceTypes_->Find<TTestNamed>(2)->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { def->CheckDelete(); }), 0);
  // The only usage of a mandatory kind stays; of another kind it may go.
  filters_->DeleteAndFree(next);
  EXPECT_EQ(CodeOf([&] { def->CheckDelete(); }), 5523);
  TFilter* doser = Usage(5, ftCashDoser, 0, 0);
  EXPECT_EQ(CodeOf([&] { doser->CheckDelete(); }), 0);
  // Deleting the usage runs the check.
  IsRefServer = true;  // items are deleted locally here
  EXPECT_EQ(CodeOf([&] { def->Delete(0, false); }), 5523);
  EXPECT_EQ(filters_->Find(1), def);
  EXPECT_EQ(CodeOf([&] { doser->Delete(0, false); }), 0);
  // The object of a default usage stays active.
  EXPECT_EQ(CodeOf([&] { CheckDefaultUsage(priceTypes_->Find(1)); }), 5521);
  EXPECT_EQ(CodeOf([&] { CheckDefaultUsage(priceTypes_->Find(3)); }), 0);
}

// A form scheme that is not autotranslated cannot take over as the default.
TEST_F(FiltersTest, OnlyAnAutotranslatedFormSchemeBecomesTheDefault) {
  auto* schemes = Register(new TFormSchemes(), kFormSchemesRefNo, "FORMSCHEMES");
  for (int32_t ident : {1, 2})
    Item<TFormScheme>(schemes, ident, [ident](TFormScheme* f) {
      f->FName = dynstr040("Scheme " + std::to_string(ident));
      f->FStatus = rsActive;
      f->FLangMode = ident == 1 ? flAuto : flMain;
    });
  TFilter* def = Usage(1, ftFormScheme, 1, 0);
  Usage(2, ftFormScheme, 2, 1);
  std::string refusal;
  try {
    def->CheckDelete();
  } catch (const ProcessErrorException& e) {
    refusal = e.Message();
  }
  EXPECT_EQ(refusal,
            "Can not replace default item 'Scheme 1' with item 'Scheme 2'. Only autotranslated Form Scheme can be set "
            "as default");
  schemes->Find<TFormScheme>(2)->FLangMode = flAuto;
  EXPECT_EQ(CodeOf([&] { def->CheckDelete(); }), 0);
}

TEST_F(FiltersTest, StoringAnUnconditionalLastUsageAsks) {
  Usage(1, ftPriceType, 1, 0);
  TFilter* added = Usage(2, ftPriceType, 2, 1);
  added->SetFlag(TReferentItem::rfNew, true);
  bool answer = false;
  ConfirmYesNoHook.Set([&](const std::string&) { return answer; });
  EXPECT_THROW(added->ConfirmStore(), EAbort);
  answer = true;
  EXPECT_NO_THROW(added->ConfirmStore());
  added->FFilterEmployee = 4;
  answer = false;
  EXPECT_NO_THROW(added->ConfirmStore());

  // Posting a new unconditional last usage asks; No leaves it unstored.
  filters_->SetIdentRange(1, 1 << 20);
  TFilter* fresh = static_cast<TFilter*>(filters_->CreateNewItem(0));
  fresh->FFilterType = ftPriceType;
  fresh->FMObject = 3;
  fresh->FPriority = 5;
  int asked = 0;
  ConfirmYesNoHook.Set([&](const std::string&) {
    ++asked;
    return false;
  });
  EXPECT_THROW(fresh->Post(), EAbort);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fresh->HasFlag(TReferentItem::rfNew));
  ConfirmYesNoHook.Set([&](const std::string&) {
    ++asked;
    return true;
  });
  fresh->Post();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfNew));
}

TEST_F(FiltersTest, EmployeeOutsideTheRoleClearsIt) {
  auto* employees = Register(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
  auto* links = Register(new TEmployeeRoleItems(), kEmployeeRolesRefNo, "EMPLOYEEROLES");
  Item<TEmployee>(employees, 7, [](TEmployee*) {});
  Item<TEmployee>(employees, 8, [](TEmployee*) {});
  Item<TEmployeeRoleItem>(links, 1, [](TEmployeeRoleItem* l) {
    l->FParent = TLinkToRoleItem(3);
    l->FChild = TLinkToEmployee(7);
  });
  TFilter* f = Usage(1, ftPriceType, 1, 0);
  f->FFilterRole = 3;
  f->FFilterFlags.Include(ffRole);
  f->SetFilterEmployee(7);
  EXPECT_EQ(f->FFilterRole, 3);
  f->SetFilterEmployee(8);
  EXPECT_EQ(f->FFilterRole, 0);
  EXPECT_FALSE(f->GetConditionFlag(ffRole));
}

TEST_F(FiltersTest, Captions) {
  EXPECT_EQ(Usage(1, ftPriceType, 2, 0)->GetCaption(false), "Price 2");
  EXPECT_EQ(Usage(2, ftPriceType, 42, 1)->GetCaption(false), "Unknown Usage Object");
  EXPECT_EQ(Usage(3, ftNone, 0, 0)->GetCaption(false), "Unknown Usage Type");
  EXPECT_EQ(Usage(4, ftColorScheme, 5, 0)->GetCaption(false), "Unknown Usage Collection");
}

}  // namespace
}  // namespace vq::test
