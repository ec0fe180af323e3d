// Sample checks drawn from the demo chain's reference data: vq7refserv
// --init-demo makes a data folder, vq7refserv serves it on loopback, the
// manager's login loads every collection, and a seeded generator builds the
// samples the designers and the print previews show.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <random>
#include <set>

#include "check/checkbtn.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/printchecks.h"
#include "checkview/chvtypes.h"
#include "checkview/panelitemviews.h"
#include "checkview/sampledata.h"
#include "domain/halls/restaurants.h"
#include "domain/model/startup.h"
#include "domain/staff/access.h"
#include "kernel/errorkernel.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "print/data/dishds.h"
#include "print/data/receiptds.h"
#include "refload/startup.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "shell/frame/currentrest.h"
#include "support/demologin.h"

// Set by the build in a unit of its own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class TDemoRandom final : public TRandomSource {
 public:
  explicit TDemoRandom(uint32_t seed) : generator_(seed) {}
  int32_t Below(int32_t bound) override {
    return bound <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, bound - 1)(generator_);
  }

 private:
  std::mt19937 generator_;
};

class SampleDemo : public ::testing::Test {
 protected:
  SampleDemo() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "tests_checkview";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);  // kept for the process, as the picture tests do
    }
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
  }
  ~SampleDemo() override {
    if (list_) {
      DetachSampleItems(*list_);
      delete list_;
    }
    ResetSampleData();
    chain_.Stop();
    task0_.reset();
    ErrorKernel().Reset();
  }
  void SetUp() override {
    // The fixed names of the collections, as the manager's start-up gives them.
    InitDomainModel();
    InitReferenceLoader();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterPanelViewItems();
  }

  std::vector<TCheckItem*> Prepare(int32_t key, int32_t count) {
    PreparePreviewItems(list_, key, count);
    std::vector<TCheckItem*> items;
    for (int32_t i = 0; i < list_->Count(); ++i) items.push_back(list_->CheckItem(i));
    return items;
  }

  std::unique_ptr<TTask0Scope> task0_;
  TDemoLogin chain_;
  TUnattendedDialogs dialogs_;
  TDemoRandom random_{2024};
  TProgramContext context_{&dialogs_, &random_};
  TCheckItemList* list_ = nullptr;
};

TEST_F(SampleDemo, SamplesComeFromTheChainsReferences) {
  // One item of each filled receipt line, in line order, kept for the key.
  const std::vector<TCheckItem*> receipt = Prepare(7, 1);
  ASSERT_GE(receipt.size(), 6u);
  EXPECT_NE(ObjectAs<TEmptyLine>(receipt.front()), nullptr);
  EXPECT_EQ(receipt.back(), SampleOrder());
  int dishes = 0;
  for (TCheckItem* item : receipt)
    if (ObjectAs<TDish>(item)) {
      ++dishes;
      EXPECT_NE(item->GetName(), "") << "a menu item of the demo";
    }
  EXPECT_GE(dishes, 1);
  EXPECT_EQ(Prepare(7, 1), receipt);

  // The check buttons drop the receipt sample and name the chain's stations.
  const std::string order = SampleOrder()->GetGuidString();
  const std::vector<TCheckItem*> buttons = Prepare(22, 1);
  EXPECT_NE(SampleOrder()->GetGuidString(), order);
  ASSERT_EQ(buttons.size(), 2u);
  auto* check = ObjectAs<TCheckBtnLine>(buttons[0]);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetAuthor().rfind("id = ", 0), std::string::npos) << check->GetAuthor();
  EXPECT_EQ(Prepare(22, 5).size(), 1u);

  // A sample order pays in the currencies of the user's restaurant; the
  // demo's names no basic currency, so one of the chain's stands for both.
  SampleUserRestaurantHook.Set(&CurrentRestaurantIdent);
  ResetSampleData();
  Prepare(7, 1);
  SampleUserRestaurantHook.Reset();
  TReferentCollection* restaurants = GetCollectionByRefNo(kRestaurantsRefNo, true, false);
  ASSERT_NE(restaurants, nullptr);
  auto* restaurant = ObjectAs<TVQ7Restaurant>(restaurants->FindItem(CurrentRestaurantIdent()));
  ASSERT_NE(restaurant, nullptr);
  ASSERT_EQ(restaurant->GetBasicCurrency().Value(), 0);
  EXPECT_NE(SampleOrder()->iBasicCurrency, 0);
  EXPECT_EQ(SampleOrder()->iNationalCurrency, SampleOrder()->iBasicCurrency);

  // Scripts in the manager see the sample order as their current order: one
  // with a single session is built when there is none, then kept.
  ResetSampleData();
  TObject* current = SampleOrderForScripts();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current, static_cast<TObject*>(SampleOrder()));
  EXPECT_GE(SampleOrder()->GetSessions()->GetLineCount(), 1);
  EXPECT_EQ(SampleOrderForScripts(), current);

  // The print preview's receipt source holds the sample order's dishes.
  ResetSampleData();
  PrintSampleCheckHook.Set(&SampleCheckForPrint);
  TReceiptDataSource source;
  source.DefineDataSets();
  source.Document = 1;
  source.MakeSampleData();
  PrintSampleCheckHook.Reset();
  ASSERT_NE(SampleOrder(), nullptr);
  std::set<int32_t> built;
  TOrderSessions* sessions = SampleOrder()->GetSessions();
  for (int32_t i = 0; i < sessions->Count(); ++i)
    for (int32_t j = 0; j < sessions->Session(i)->GetLines()->Count(); ++j)
      if (TCheckItem* item = sessions->Session(i)->GetLines()->CheckItem(j); ObjectAs<TDish>(item))
        built.insert(item->Sifr);
  TPDDataSet* shown = source.DataSetByName("Dishes");
  ASSERT_GT(shown->GetRecCount(), 0);
  for (int row = 0; row < shown->GetRecCount(); ++row)
    EXPECT_TRUE(built.count(int32_t(VarToInt64(shown->RawValue(shown->ViewRow(row), shown->FieldIndex("Dish"))))));
}

// Whatever dishes a sample draws, a bill's sample fills to its payment rows:
// a drawn dish whose fiscal group no policy takes used to fail the fill
// after the dish rows, and the bill's preview lost what is to be paid.
TEST_F(SampleDemo, EverySampleBillFillsToItsPaymentRows) {
  PrintSampleCheckHook.Set(&SampleCheckForPrint);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    TDemoRandom random(seed);
    TProgramContext context(&dialogs_, &random);
    ResetSampleData();
    TBillDataSource source;
    source.DefineDataSets();
    source.MakeSampleData();
    TPDDataSet* pay = source.DataSetByName("BillPay");
    ASSERT_NE(pay, nullptr);
    EXPECT_GT(pay->GetRecCount(), 0) << "seed " << seed;
  }
  PrintSampleCheckHook.Reset();
}

}  // namespace
}  // namespace vq::test
