// The scans that find what refers to a category: price formulas filtered by
// it, currencies and service checks limited to its number in its
// classification, and discount details of its classification naming it.
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/menu/classifications.h"
#include "domain/menu/prices.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/stations/devices.h"
#include "refedit/tools/referlinks.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

constexpr int32_t kClassification = 0x100;
constexpr int32_t kOtherClassification = 0x200;
constexpr int32_t kNumber = 2;

class CategoryScans : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    Add<TPriceFormula>(kPriceFormulasRefNo, "PRICEFORMULAS");
    Add<TCurrency>(kCurrenciesRefNo, "CURRENCIES");
    Add<TServiceCheck>(kServiceChecksRefNo, "SERVICECHECKS");
    Add<TDiscount>(kDiscountsRefNo, "DISCOUNTS");
    Add<TDiscountDetail>(kDiscountDetailsRefNo, "DISCOUNTDETAILS");
    Add<TVQ7Device>(kDevicesRefNo, "DEVICES");
    categories_ = std::make_unique<TReferentCollection>(TCategory::StaticClass(), 16, 16);
    target_ = New<TCategory>(categories_.get(), kClassification | kNumber);
    target_->FParent = kClassification;
  }
  void TearDown() override {
    for (auto& [refNo, name] : oldNames_) {
      RefCollectionTable()[refNo] = nullptr;
      RefCollectionNames()[refNo] = name;
    }
    categories_.reset();
    StopBaseReferenceManager();
  }
  template <class T>
  void Add(int32_t refNo, const char* name) {
    oldNames_.emplace_back(refNo, RefCollectionNames()[refNo]);
    RefCollectionNames()[refNo] = name;
    auto* c = new TReferentCollection(T::StaticClass(), 16, 16);
    c->SetName(name);
    c->MarkLoaded();
    RefCollectionTable()[refNo] = c;
  }
  template <class T>
  T* New(TReferentCollection* c, int32_t ident) {
    return static_cast<T*>(c->CreateItem(ident));
  }
  template <class T>
  T* New(int32_t refNo, int32_t ident) {
    return New<T>(CollectionByRefNo(refNo), ident);
  }

  std::vector<std::pair<int32_t, std::string>> oldNames_;
  std::unique_ptr<TReferentCollection> categories_;
  TCategory* target_ = nullptr;
};

TEST_F(CategoryScans, EachCollectionRuleFindsOnlyItsReferrers) {
  struct Candidate {
    const char* what;
    TReferentItem* item;
    bool refers;
  };
  std::vector<Candidate> candidates;
  auto formula = [&](int32_t ident, TFormulaScope scope, int32_t filter) {
    auto* f = New<TPriceFormula>(kPriceFormulasRefNo, ident);
    f->FScope = scope;
    f->FFilter = filter;
    return f;
  };
  candidates.push_back({"formula of the category", formula(1, fsClassifier, target_->GetIdent()), true});
  candidates.push_back({"bonus formula", formula(2, fsBonusClassifier, target_->GetIdent()), true});
  candidates.push_back({"modifier formula", formula(3, fsModifier, target_->GetIdent()), false});
  candidates.push_back({"formula of another category", formula(4, fsClassifier, target_->GetIdent() + 1), false});
  auto currency = [&](int32_t ident, int32_t group, int32_t number) {
    auto* c = New<TCurrency>(kCurrenciesRefNo, ident);
    c->FGroup = group;
    c->GetLimitDishes()->Include(number);
    return c;
  };
  candidates.push_back({"limited currency", currency(1, kClassification, kNumber), true});
  candidates.push_back({"currency of another number", currency(2, kClassification, kNumber + 1), false});
  candidates.push_back({"currency of another classification", currency(3, kOtherClassification, kNumber), false});
  auto check = [&](int32_t ident, int32_t group, int32_t number) {
    auto* c = New<TServiceCheck>(kServiceChecksRefNo, ident);
    c->FGroupSifr = group;
    c->GetPrintGroups()->Include(number);
    return c;
  };
  candidates.push_back({"service check", check(1, kClassification, kNumber), true});
  candidates.push_back({"service check of another number", check(2, kClassification, kNumber + 1), false});
  candidates.push_back({"service check elsewhere", check(3, kOtherClassification, kNumber), false});
  New<TDiscount>(kDiscountsRefNo, 1)->FClassification = kClassification;
  New<TDiscount>(kDiscountsRefNo, 2)->FClassification = kOtherClassification;
  auto detail = [&](int32_t ident, int32_t discount, int32_t category) {
    auto* d = New<TDiscountDetail>(kDiscountDetailsRefNo, ident);
    d->FDiscount = TLinkToDiscount(discount);
    d->FCategory = category;
    return d;
  };
  candidates.push_back({"discount detail", detail(1, 1, target_->GetIdent()), true});
  candidates.push_back({"detail of a discount elsewhere", detail(2, 2, target_->GetIdent()), false});
  candidates.push_back({"detail of another category", detail(3, 1, target_->GetIdent() + 1), false});
  candidates.push_back({"detail of a missing discount", detail(4, 9, target_->GetIdent()), false});

  // A device's details are keyed by category and name the printer it sends to.
  auto device = [&](int32_t ident, TDeviceTypes types, int32_t classification, int32_t category, int32_t printer) {
    auto* d = New<TVQ7Device>(kDevicesRefNo, ident);
    d->FDeviceType = types;
    d->FLPClassification = classification;
    static_cast<TVQ7DeviceDetail*>(d->GetDetails()->CreateItem(category))->FDeviceID = printer;
    return d;
  };
  auto* printer = device(10, TDeviceTypes{dtPrinter}, 0, 0, 0);
  candidates.push_back(
      {"device of the category", device(1, TDeviceTypes{}, kClassification, target_->GetIdent(), 10), true});
  candidates.push_back(
      {"device of another category", device(2, TDeviceTypes{}, kClassification, target_->GetIdent() + 1, 10), false});
  candidates.push_back(
      {"device elsewhere", device(3, TDeviceTypes{}, kOtherClassification, target_->GetIdent(), 10), false});

  const std::vector<TReferentItem*> found = ReferringItems(target_);
  for (const Candidate& c : candidates)
    EXPECT_EQ(std::count(found.begin(), found.end(), c.item), c.refers ? 1 : 0) << c.what;
  EXPECT_EQ(found.size(), std::size_t(std::count_if(candidates.begin(), candidates.end(),
                                                    [](const Candidate& c) { return c.refers; })));

  // A printer is referred to by the printers whose details send to it.
  auto* sender = device(11, TDeviceTypes{dtPrinter}, kClassification, target_->GetIdent() + 5, 10);
  device(12, TDeviceTypes{dtPrinter}, kClassification, target_->GetIdent() + 6, 13);
  device(14, TDeviceTypes{}, kClassification, target_->GetIdent() + 7, 10);
  const std::vector<TReferentItem*> senders = ReferringItems(printer);
  EXPECT_EQ(senders, std::vector<TReferentItem*>{sender}) << "only printers whose details send to it";

  // A classification itself is no category: nothing is scanned for it.
  auto* classification = New<TCategory>(categories_.get(), kClassification);
  EXPECT_TRUE(ReferringItems(classification).empty());
}

// A category of the classification that parameter 103 names stands for a
// department: the order types and table groups of its department code
// refer to it; a category of another classification has none.
TEST_F(CategoryScans, AnOrderTypeCategoryFindsTheOrderTypesOfItsDepartment) {
  Add<TChangeableOrderType>(kChangeableOrderTypesRefNo, "CHANGEABLEORDERTYPES");
  Add<TUnchangeableOrderType>(kUnchangeableOrderTypesRefNo, "UNCHANGEABLEORDERTYPES");
  Add<TTableGroup>(kTableGroupsRefNo, "TABLEGROUPS");
  oldNames_.emplace_back(kParametersRefNo, RefCollectionNames()[kParametersRefNo]);
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  params->MarkLoaded();
  RefCollectionTable()[kParametersRefNo] = params;
  New<TParameter>(params, kParamClassification)->FShortValue = kClassification;
  target_->FDepartCode = 4;
  auto* other = New<TCategory>(categories_.get(), kOtherClassification | kNumber);
  other->FParent = kOtherClassification;
  other->FDepartCode = 4;
  ASSERT_TRUE(target_->InParamClassification());
  ASSERT_FALSE(other->InParamClassification());

  struct Candidate {
    const char* what;
    TReferentItem* item;
    bool refers;
  } candidates[] = {
      {"changeable order type of the department", New<TChangeableOrderType>(kChangeableOrderTypesRefNo, 1), true},
      {"changeable order type elsewhere", New<TChangeableOrderType>(kChangeableOrderTypesRefNo, 2), false},
      {"unchangeable order type of the department", New<TUnchangeableOrderType>(kUnchangeableOrderTypesRefNo, 1), true},
      {"unchangeable order type elsewhere", New<TUnchangeableOrderType>(kUnchangeableOrderTypesRefNo, 2), false},
      {"table group of the department", New<TTableGroup>(kTableGroupsRefNo, 1), true},
      {"table group elsewhere", New<TTableGroup>(kTableGroupsRefNo, 2), false},
  };
  static_cast<TChangeableOrderType*>(candidates[0].item)->FDepartCode = 4;
  static_cast<TChangeableOrderType*>(candidates[1].item)->FDepartCode = 5;
  static_cast<TUnchangeableOrderType*>(candidates[2].item)->FDepartCode = 4;
  static_cast<TUnchangeableOrderType*>(candidates[3].item)->FDepartCode = 5;
  static_cast<TTableGroup*>(candidates[4].item)->FDepartCode = 4;
  static_cast<TTableGroup*>(candidates[5].item)->FDepartCode = 5;
  const std::vector<TReferentItem*> found = ReferringItems(target_);
  for (const Candidate& c : candidates)
    EXPECT_EQ(std::count(found.begin(), found.end(), c.item), c.refers ? 1 : 0) << c.what;
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(ReferringItems(other).empty()) << "the same department in another classification";
}

}  // namespace
}  // namespace vq::test
