// Price calculation by formulas: which formula applies to an object, what
// a script formula gives for missing and negative values, and what a
// recalculation writes, leaves alone or refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/system/tasks.h"
#include "domain/found_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "kernel/errorkernel.h"
#include "kernel/taskkernel.h"
#include "kernel/taskprobe.h"
#include "refs/fake_saveload.h"
#include "refs/server/servertransactions.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "script/pricecalc.h"
#include "support/spinuntil.h"

namespace vq::test {
namespace {

class PriceLogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard<std::mutex> g(m_);
    all_ += std::string(line) + "\n";
  }
  std::string All() const {
    std::lock_guard<std::mutex> g(m_);
    return all_;
  }

 private:
  mutable std::mutex m_;
  std::string all_;
};

class PriceCalcTest : public FoundFixture {
 protected:
  PriceCalcTest() {
    // Local collections delete under local locks.
    IsRefServer = true;
    log_ = std::make_shared<PriceLogLines>();
    ErrorKernel().SetLogFileInterface(0, log_);
    types_ = Register(new TPriceTypes, kPriceTypesRefNo, "PRICETYPES");
    formulas_ = Register(new TPriceFormulas, kPriceFormulasRefNo, "PRICEFORMULAS");
    prices_ = Register(new TPrices, kPricesRefNo, "PRICES");
    prices_->SetIdentRange(1, 1 << 30);
    constants_ = Register(new TPriceConstants, kPriceConstantsRefNo, "PRICECONSTANTS");
    dishes_ = Register(new TVQ7MenuItems, kMenuItemsRefNo, "MENUITEMS");
    for (int32_t i : {1, 2, 3})
      Item<TPriceTypeUsual>(types_, i, [i](TPriceTypeUsual* t) {
        t->FName = dynstr040("T" + std::to_string(i));
        t->FStatus = rsActive;
      });
    for (int32_t i : {100, 101})
      Item<TVQ7MenuItemUsual>(dishes_, i, [i](TVQ7MenuItemUsual* d) {
        d->FName = dynstr040("Dish " + std::to_string(i));
        d->FStatus = rsActive;
      });
    Item<TPriceConstant>(constants_, 5, [](TPriceConstant* c) { c->FValue = TMoney(250); });
    Price(1, 100, psDish, 1000);
    SetPriceCalculationsOn(true);
  }
  ~PriceCalcTest() override { ErrorKernel().SetLogFileInterface(0, nullptr); }

  void Price(int32_t type, int32_t object, TPriceSpecies species, int64_t value) {
    auto* p = Item<TPriceUsual>(prices_, ++lastPrice_, [&](TPriceUsual* p) {
      p->FPriceType = TLinkToPriceType(type);
      p->FObjectID = TLinkToSomeItem(object);
      p->FSpecies = species;
      p->FValue = TMoney(value);
    });
    prices_->RemoveFromIndexes(p, false);
    prices_->AddToIndexes(p);
  }
  TPriceFormula* Formula(int32_t ident, int32_t type, TFormulaScope scope, const std::string& text,
                         bool isDefault = true) {
    return Item<TPriceFormulaDoCalc>(formulas_, ident, [&](TPriceFormulaDoCalc* f) {
      f->FPriceType = type;
      f->FScope = scope;
      f->FDefault = isDefault;
      f->GetFormula()->SetText(text);
    });
  }
  TReferentItem* Dish(int32_t ident) { return dishes_->Find<TReferentItem>(ident); }
  TPriceType* Type(int32_t ident) { return types_->Find<TPriceType>(ident); }
  int64_t Stored(int32_t type, int32_t object, TPriceSpecies species) {
    TCommonPriceValue* v = FindPriceValue(object, type, species);
    return v != nullptr ? v->GetValue().Value() : kNoPrice;
  }

  std::shared_ptr<PriceLogLines> log_;
  TPriceTypes* types_;
  TPriceFormulas* formulas_;
  TPrices* prices_;
  TPriceConstants* constants_;
  TVQ7MenuItems* dishes_;
  int32_t lastPrice_ = 1 << 20;
};

// What one formula gives for a dish: the variables read the dish's prices
// and the constants; a variable without a value leaves PRICE as it starts
// (no price for a dish, 0 for a consumation), a dish's negative result is
// no price, and the type's rounding applies.
TEST_F(PriceCalcTest, AFormulaReadsPricesAndConstants) {
  struct Case {
    TFormulaScope scope;
    const char* text;
    int32_t dish;
    int64_t value;
    const char* what;
  };
  const Case cases[] = {
      {fsClassifier, "PRICE := P1 * 1.1;", 100, 1100, "10.00 times 1.1"},
      {fsClassifier, "begin PRICE := P1 + C5; end.", 100, 1250, "a whole program with a constant"},
      {fsClassifier, "PRICE := Max(P1, 20) - C5;", 100, 1750, "a function of the formulas"},
      {fsClassifier, "PRICE := P1 * 1.1;", 101, kNoPrice, "P1 missing: not run"},
      {fsClassifier, "if P1 > 5000 then PRICE := 1;", 100, kNoPrice, "PRICE never assigned"},
      {fsClassifier, "PRICE := 0 - P1;", 100, kNoPrice, "a dish's negative result"},
      {fsConsumClassifier, "if P1 > 5000 then PRICE := 1;", 100, 0, "a consumation left at 0"},
      {fsConsumClassifier, "PRICE := P1 / 3;", 100, 333, "rounded to the cent"},
      {fsClassifier, "{(*#ShortNotation#*)}begin\r\n  PRICE := P1 * 1.1;\r\nend.", 100, 1100,
       "a stored simple formula"},
      {fsClassifier, "PRICE := Round(P1 / 4);", 100, 200, "Round halves to even"},
      {fsClassifier, "PRICE := Trunc(P1 * 0.37);", 100, 300, "Trunc"},
      {fsClassifier, "PRICE := 0.7 * 3;", 100, 210, "2.0999... scaled to the nearest, not truncated"},
      {fsClassifier, "PRICE := P1; if p1 > 5 then PRICE := PRICE + C5", 100, 1250, "variables in any case"},
      {fsClassifier, "PRICE := X1 + N1 + C99 + P1;", 100, 1000, "N, X and a missing constant read 0"},
      {fsClassifier, "PRICE := Q1 + P1;", 100, kNoPrice, "a name outside the table is null: not run"},
      {fsClassifier, "var T: Extended; begin T := P1; PRICE := T * 2; end.", 100, 2000, "a declared variable"},
  };
  for (const Case& c : cases) {
    TPriceFormula* f = Formula(1, 2, c.scope, c.text);
    EXPECT_EQ(EvaluatePriceFormula(f, Dish(c.dish)), c.value) << c.what;
    formulas_->Find<TPriceFormula>(1)->Free();
  }
  // Constant and manual formulas give their fixed amount whatever their text.
  for (const TPriceFormulaCalcType kind : {pfctConsts, pfctManual}) {
    TPriceFormula* fixed = Formula(1, 2, fsClassifier, "PRICE := P1;");
    fixed->SetCalcType(kind);
    fixed->FFixed = TMoney(725);
    EXPECT_EQ(EvaluatePriceFormula(fixed, Dish(101)), 725) << int(kind);
    fixed->Free();
  }
  Type(2)->FRoundRule = rr10Cents;
  TPriceFormula* f = Formula(1, 2, fsClassifier, "PRICE := P1 / 3;");
  EXPECT_EQ(EvaluatePriceFormula(f, Dish(100)), 330) << "the type's rounding";
  f->GetFormula()->SetText("PRICE := P1 *;");
  EXPECT_THROW(EvaluatePriceFormula(f, Dish(100)), Exception);
}

// Among a type's formulas of a species the highest priority that fits wins:
// a formula for the dish itself, else the default one.
TEST_F(PriceCalcTest, TheFormulaOfTheObjectComesBeforeTheDefault) {
  TPriceFormula* fallback = Formula(1, 2, fsClassifier, "PRICE := 1;");
  fallback->FPriority = 1;
  EXPECT_EQ(FindFormulaForObject(Type(2), Dish(100), psDish), fallback);
  EXPECT_EQ(FindFormulaForObject(Type(2), Dish(100), psConsumation), nullptr) << "another species";
  EXPECT_EQ(FindFormulaForObject(Type(3), Dish(100), psDish), nullptr) << "another type";
  TPriceFormula* own = Formula(2, 2, fsModifier, "PRICE := 2;", false);
  own->FScope = fsModifier;
  EXPECT_EQ(FindFormulaForObject(Type(2), Dish(100), psDish), fallback) << "a modifier formula";
}

// The lookups of the price model: a stored price or the default, the
// captions a formula's editor shows, a type's formulas of a species by
// descending priority up to a stop formula, and the price collection.
TEST_F(PriceCalcTest, StoredPricesCaptionsAndFormulasByPriority) {
  Price(3, 100, psDish, kNoPrice);
  const struct {
    int32_t type, dish;
    TPriceSpecies species;
    int64_t value;
  } stored[] = {{1, 100, psDish, 1000}, {1, 101, psDish, 77}, {1, 100, psBonus, 77}, {3, 100, psDish, 77}};
  for (const auto& c : stored)
    EXPECT_EQ(GetStoredPrice(c.dish, c.type, c.species, 77), c.value) << c.type << "/" << c.dish << "/" << c.species;

  Type(2)->FCode = 12;
  TPriceConstant* constant = constants_->Find<TPriceConstant>(5);
  constant->FCode = 7;
  const struct {
    TReferentItem* item;
    int kind;
    const char* caption;
  } captions[] = {{Type(2), 1, "Price12"}, {Type(2), 2, "Consum12"}, {Type(2), 3, "Bonus12"}, {Type(2), 6, "LoLimit12"},
                  {constant, 4, "Const7"}, {nullptr, 5, "COST"},     {Type(2), 4, ""},        {constant, 1, ""},
                  {Type(2), 0, ""},        {nullptr, 1, ""}};
  for (const auto& c : captions) EXPECT_EQ(FormulaVarCaption(c.item, c.kind), c.caption) << c.kind;

  const struct {
    int32_t ident, type;
    TFormulaScope scope;
    int32_t priority;
  } formulas[] = {{1, 2, fsClassifier, 5}, {2, 2, fsClassifier, 9},        {3, 2, fsClassifier, 1},
                  {4, 2, fsClassifier, 5}, {5, 2, fsConsumClassifier, 50}, {6, 3, fsClassifier, 70}};
  for (const auto& f : formulas) Formula(f.ident, f.type, f.scope, "PRICE := 1;", false)->FPriority = f.priority;
  auto idents = [](const std::vector<TPriceFormula*>& list) {
    std::vector<int32_t> out;
    for (TPriceFormula* f : list) out.push_back(f->GetIdent());
    return out;
  };
  std::vector<TPriceFormula*> list;
  EXPECT_EQ(FindFormulas(Type(2), psDish, 0, list), nullptr);
  EXPECT_EQ(idents(list), (std::vector<int32_t>{2, 1, 4, 3})) << "descending, equal priorities in collection order";
  list.clear();
  EXPECT_EQ(FindFormulas(Type(2), psDish, 4, list), formulas_->Find<TPriceFormula>(4));
  EXPECT_EQ(idents(list), (std::vector<int32_t>{2, 1})) << "the stop formula is answered, not listed";
  list.clear();
  EXPECT_EQ(FindFormulas(Type(2), psDish, 5, list), nullptr) << "a formula of another species never stops it";
  EXPECT_EQ(list.size(), 4u);

  EXPECT_EQ(GetPricesCollection(), prices_);
}

// The errors of a recalculation are kept for it only and at most ten: a long
// run of failing writes does not pile them up.
TEST_F(PriceCalcTest, ARecalculationKeepsAtMostTenErrorsOfItsOwn) {
  ScopeExit clear([] { PriceCalcErrors().clear(); });
  for (int i = 0; i < 12; ++i) AddPriceCalcError("failed " + std::to_string(i));
  ASSERT_EQ(PriceCalcErrors().size(), kMaxPriceCalcErrors);
  EXPECT_EQ(PriceCalcErrors().back(), "failed 9");
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_TRUE(PriceCalcErrors().empty()) << "a new recalculation starts afresh";
}

// A price written inside a remote call keeps the server's value; a local
// write is rounded by its type.
TEST_F(PriceCalcTest, APriceFromTheServerIsNotRoundedAgain) {
  Type(1)->FRoundRule = rr10Cents;
  auto* price = ObjectAs<TCommonPriceValue>(FindPriceValue(100, 1, psDish));
  ASSERT_NE(price, nullptr);
  price->SetValue(TMoney(1234));
  EXPECT_EQ(price->FValue.Value(), 1230);
  ASSERT_TRUE(price->EnterRPCMode("LoadingCanModify"));
  price->SetValue(TMoney(4567));
  price->LeaveRPCMode();
  EXPECT_EQ(price->FValue.Value(), 4567);
}

// A new price is written the one way a stored one is changed: a fixed
// value takes the type's rounding in both.
TEST_F(PriceCalcTest, ANewPriceIsRoundedAsAChangedOneIs) {
  Type(2)->FRoundRule = rr10Cents;
  TPriceFormula* f = Formula(1, 2, fsClassifier, "");
  f->SetCalcType(pfctConsts);
  f->FFixed = TMoney(1234);
  ASSERT_EQ(FindPriceValue(100, 2, psDish), nullptr);
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 100, psDish), 1230) << "made new";
  f->FFixed = TMoney(2345);
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 100, psDish), 2350) << "changed";
}

// A recalculation writes what the formulas give, deletes a price that
// became none, keeps prices that did not change, and refuses a cycle of
// formulas before writing anything.
TEST_F(PriceCalcTest, ARecalculationWritesTheFormulasResults) {
  Formula(1, 2, fsClassifier, "PRICE := P1 * 2;");
  Formula(2, 3, fsClassifier, "PRICE := P2 + C5;");
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 100, psDish), 2000);
  EXPECT_EQ(Stored(3, 100, psDish), 2250) << "the dependent type after the one it reads";
  EXPECT_EQ(Stored(1, 100, psDish), 1000) << "a type without formula keeps its price";

  const int32_t count = prices_->GetCount();
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_EQ(prices_->GetCount(), count) << "nothing changed, nothing written";

  // Without P1 the dish's price of type 2 is none: the stored one goes.
  Price(2, 101, psDish, 900);
  RecalcObjectPrices(101, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 101, psDish), kNoPrice);

  // Off: nothing runs.
  Price(1, 101, psDish, 700);
  SetPriceCalculationsOn(false);
  RecalcObjectPrices(101, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 101, psDish), kNoPrice);
  SetPriceCalculationsOn(true);

  // Type 2 reads type 3 and type 3 reads type 2.
  formulas_->Find<TPriceFormula>(1)->GetFormula()->SetText("PRICE := P3 * 2;");
  EXPECT_THROW(RecalcObjectPrices(101, kMenuItemsRefNo), Exception);
  EXPECT_EQ(Stored(2, 101, psDish), kNoPrice) << "nothing written";
}

// A stored formula may name a price type whose number fits no ident: the
// name reads no price and has no dependants, and the other formulas go on.
TEST_F(PriceCalcTest, ANameBeyondEveryIdentReadsNoPrice) {
  Formula(1, 2, fsClassifier, "PRICE := P1 * 2;");
  Formula(2, 3, fsClassifier, "PRICE := P99999999999 + L99999999999 + P1;");
  Price(3, 100, psDish, 700);
  EXPECT_NO_THROW(RecalcObjectPrices(100, kMenuItemsRefNo));
  EXPECT_EQ(Stored(2, 100, psDish), 2000);
  EXPECT_EQ(Stored(3, 100, psDish), kNoPrice) << "not run: the stored price goes";
  EXPECT_EQ(EvaluatePriceFormula(formulas_->Find<TPriceFormula>(2), Dish(100)), kNoPrice);
}

// A formula that does not compile is logged (488) and leaves the price.
TEST_F(PriceCalcTest, ABrokenFormulaIsLoggedAndChangesNothing) {
  Price(2, 100, psDish, 1500);
  Formula(1, 2, fsClassifier, "PRICE := P1 *;");
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 100, psDish), 1500);
  EXPECT_NE(log_->All().find("while calculating prices with formula"), std::string::npos) << log_->All();
}

// A clock that moves on by 10 ms whenever it is read.
class TTickingClock final : public Clock {
 public:
  int64_t NowMs() const override { return now_ += 10; }
  bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, int64_t,
                 const std::function<bool()>& ready) override {
    return ready();
  }

 private:
  mutable std::atomic<int64_t> now_{1000000};
};

// A formula that runs on fails at its time bound with the engine's message,
// and lets the windows in meanwhile.
TEST_F(PriceCalcTest, ALongFormulaEndsAtItsTimeBoundAndYields) {
  TTickingClock clock;
  ScopedClock scoped(clock);
  int yields = 0;
  PriceFormulaYieldHook.Set([&] { ++yields; });
  ScopeExit reset([] { PriceFormulaYieldHook.Set(nullptr); });
  TPriceFormula* f = Formula(1, 2, fsClassifier, "while True do PRICE := PRICE + 0;");
  try {
    EvaluatePriceFormula(f, Dish(100));
    FAIL() << "the formula ended";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("Script timed out at ", 0), 0u) << e.Message();
  }
  // about one look at the clock in three yields, over the 5 s of the bound
  EXPECT_GE(yields, 20);
}

// Installed, the station's hook runs the calculation.
TEST_F(PriceCalcTest, TheHookRunsTheCalculation) {
  InstallPriceCalculation();
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  Formula(1, 2, fsClassifier, "PRICE := P1 + 0.01;");
  RecalcObjectPricesHook(100, kMenuItemsRefNo);
  EXPECT_EQ(Stored(2, 100, psDish), 1001) << "variables and PRICE count in money, not cents";
}

// The price collection's store as a recalculation sees it: the wait each
// outermost transaction is begun with, and the prices saved in each batch
// that was committed or rolled back.
class TBatchRecordingStore : public TFakeItemSaveLoad {
 public:
  bool TryStartTransaction(int32_t timeoutMs, bool, bool) override {
    if (depth_++ == 0) {
      Waits.push_back(timeoutMs);
      saved_ = 0;
    }
    return true;
  }
  void saveItem(TReferentItem*) override { ++saved_; }
  void commitTransaction() override {
    if (--depth_ == 0) Committed.push_back(saved_);
  }
  void rollbackTransaction() override {
    if (--depth_ == 0) RolledBack.push_back(saved_);
  }
  std::vector<int32_t> Waits;
  std::vector<int> Committed, RolledBack;

 private:
  int depth_ = 0;
  int saved_ = 0;
};

constexpr int32_t kTaskRan = 300;
constexpr int32_t kRecalcDone = 301;

class PriceBatchTest : public PriceCalcTest {
 protected:
  PriceBatchTest() : store_(new TBatchRecordingStore) {
    prices_->Storage().BindItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store_)));
  }
  ~PriceBatchTest() override { prices_->Storage().BindItemSaveLoad({}); }

  // Types 10.. with a constant dish formula each: recalculating dish 100
  // writes one new price per type.
  void AddConstantTypes(int count) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t type = 10 + i;
      Item<TPriceTypeUsual>(types_, type, [type](TPriceTypeUsual* t) {
        t->FName = dynstr040("C" + std::to_string(type));
        t->FStatus = rsActive;
      });
      TPriceFormula* f = Formula(100 + i, type, fsClassifier, "");
      f->SetCalcType(pfctConsts);
      f->FFixed = TMoney(100 + i);
    }
  }

  TBatchRecordingStore* store_;
};

// 450 computed prices reach the store in batches of 200, each begun with
// the wait for the server's lock; other tasks run between two batches, and
// a recalculation that writes nothing leaves no batch committed.
TEST_F(PriceBatchTest, PricesAreCommittedInBatchesOfTwoHundred) {
  AddConstantTypes(450);
  // A task that notes how many batches were committed whenever it runs.
  std::vector<size_t> ranAfter;
  bool stop = false;
  NewTask(
      [&] {
        while (!stop) {
          ranAfter.push_back(store_->Committed.size());
          TaskYield();
        }
        SendSignal(0, kTaskRan, 0, 0);
      },
      0, nullptr, "bystander");
  ASSERT_TRUE(SpinUntil([] { return TasksWaitingForBaton() > 0; })) << "the bystander never queued for its turn";
  RecalcObjectPrices(100, kMenuItemsRefNo);
  stop = true;
  Expect(kTaskRan);

  EXPECT_EQ(store_->Committed, (std::vector<int>{200, 200, 50}));
  EXPECT_EQ(store_->Waits, (std::vector<int32_t>(3, kPriceCommitWaitMs)));
  EXPECT_TRUE(store_->RolledBack.empty());
  EXPECT_EQ(Stored(10, 100, psDish), 100);
  EXPECT_EQ(Stored(459, 100, psDish), 549);
  ASSERT_GE(ranAfter.size(), 2u) << "the bystander never ran inside the recalculation";
  EXPECT_EQ(ranAfter[0], 1u) << "the first turn comes after the first batch";
  EXPECT_EQ(ranAfter[1], 2u);

  // Unchanged prices write nothing: the one batch begun is rolled back empty.
  store_->Committed.clear();
  RecalcObjectPrices(100, kMenuItemsRefNo);
  EXPECT_TRUE(store_->Committed.empty());
  EXPECT_EQ(store_->RolledBack, std::vector<int>{0});
}

// A batch waits for the reference server's lock: a lock freed within the
// wait lets the prices through, one kept longer stops the recalculation
// before anything is written.
TEST_F(PriceBatchTest, ABatchWaitsTwentySecondsForTheServersLock) {
  Formula(1, 2, fsClassifier, "PRICE := P1 * 2;");
  TRefServerTransactions* server = ServerTransactions();
  ScopeExit free([] { FreeServerTransactions(); });
  const struct {
    int64_t heldMs;
    bool written;
  } cases[] = {{kPriceCommitWaitMs - 1000, true}, {kPriceCommitWaitMs, false}};
  for (const auto& c : cases) {
    if (TCommonPriceValue* p = FindPriceValue(100, 2, psDish)) p->Delete(0, false);
    ASSERT_TRUE(EnterTaskCriticalSection(server->Lock, -1, false, true));
    NewTask(
        [] {
          int raised = 0;
          try {
            RecalcObjectPrices(100, kMenuItemsRefNo);
          } catch (const Exception&) {
            raised = 1;
          }
          SendSignal(0, kRecalcDone, raised, 0);
        },
        0, nullptr, "recalc");
    AdvanceWhenWaiting(1, c.heldMs);
    // A wait that ran out ends without the lock; one still running takes it once it is left.
    if (c.written) LeaveTaskCriticalSection(server->Lock);
    EXPECT_EQ(Expect(kRecalcDone).Param1, c.written ? 0 : 1) << c.heldMs;
    if (!c.written) LeaveTaskCriticalSection(server->Lock);
    EXPECT_EQ(Stored(2, 100, psDish), c.written ? 2000 : kNoPrice) << c.heldMs;
  }
}

}  // namespace
}  // namespace vq::test
