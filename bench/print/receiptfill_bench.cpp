// ReceiptFill: a printed receipt of N dish lines, each bound twice (two
// currency lines) with two tax parts per binding, fills and opens a receipt
// source; ReceiptFillBaseline appends the rows that fill gives, by position,
// to a fresh source and opens it, without looking up rows to merge into.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/currencies.h"
#include "domain/money/taxes.h"
#include "kernel/taskkernel.h"
#include "print/data/checkds.h"
#include "print/data/receiptds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace {

using namespace vq;

// Reference data the fill reads: the basic currency, two active taxes and
// the void reasons and rate classes.
struct References {
  TTask0Scope task0;
  References() {
    StartBaseReferenceManager(false, "STATION1");
    Collection(kCurrenciesRefNo, "CURRENCIES", TCurrency::StaticClass(), {1});
    Collection(kTaxesRefNo, "TAXES", TVQ7Tax::StaticClass(), {1, 2});
    Collection(90, "ORDERVOIDS", TNamedClassifierItem::StaticClass(), {});
    Collection(kRateClassesRefNo, "RATECLASSES", TRateClass::StaticClass(), {});
    static_cast<TCurrency*>(CollectionByRefNo(kCurrenciesRefNo)->FindItem(1))->FRateClass = 0;
  }
  static void Collection(int32_t refNo, const std::string& name, TClass cls, std::initializer_list<int32_t> idents) {
    RefCollectionNames()[std::size_t(refNo)] = name;
    auto* coll = new TReferentCollection(cls, 16, 16);
    coll->SetName(name);
    coll->MarkLoaded();
    for (int32_t ident : idents) {
      auto* item = static_cast<TNamedClassifierItem*>(coll->CreateItem(ident));
      item->SetFlag(TReferentItem::rfLoading, true);
      item->SetName(dynstr040(name + std::to_string(ident)));
      item->FStatus = rsActive;
      item->SetFlag(TReferentItem::rfLoading, false);
    }
  }
};

// Kept to the end of the process: the kernel's own statics go first.
References& Refs() {
  static References* refs = new References;
  return *refs;
}

// An order with one session holding the dishes and the receipt.
struct Receipt {
  TOrder order;
  TOrderSession* session = nullptr;
  tPrintCheckItem* check = nullptr;

  explicit Receipt(int lines) {
    Refs();
    order.iBasicCurrency = 1;
    auto* sessions = new TOrderSessions;
    order.SetSessions(sessions);
    sessions->SetOrder(&order);
    session = new TOrderSession;
    sessions->Add(session);
    check = new tPrintCheckItem;
    check->SetUNI(1);
    check->SetSession(session);
    check->BasicRate = TRate(10000);
    session->GetLines()->Add(check);
    TCheckCurrLine* currLines[2];
    for (int i = 0; i < 2; ++i) {
      currLines[i] = new TCheckCurrLine;
      currLines[i]->SetUNI(2 + i);
      check->GetCurrLines()->Add(currLines[i]);
    }
    int32_t uni = 10;
    for (int n = 0; n < lines; ++n) {
      auto* dish = new TDish;
      dish->SetUNI(uni++);
      dish->SetSession(session);
      dish->SetSrcQuantity(TQuantity(2000));
      dish->Price = TMoney(500);
      dish->PRListSum = TMoney(1000);
      session->GetLines()->Add(dish);
      for (TCheckCurrLine* line : currLines) {
        auto* binding = new tPayBinding;
        binding->SetUNI(uni++);
        binding->Quantity = TQuantity(1000);
        binding->SetPriceSum(TMoney(500));
        for (int32_t tax : {1, 2}) {
          auto* part = new TTaxItem;
          part->SetUNI(uni++);
          part->Sifr = tax;
          part->Sum = TMoney(50);
          binding->GetTaxes()->Add(part);
        }
        dish->GetPayBindings()->Add(binding);
        binding->SetPaySum(TMoney(500));
        binding->SetCurrLine(line);
      }
    }
  }
};

void ReceiptFill(benchmark::State& state) {
  Receipt receipt(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TReceiptDataSource source;
    source.DefineDataSets();
    source.Document = 2;
    source.Fill(receipt.check);
    for (int i = 0; i < source.GetDataSetCount(); ++i) source.GetDataSet(i)->Open();
    benchmark::DoNotOptimize(source.DataSetByName("Dishes")->GetRecCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rows by position: a fill made once beforehand gives every
// dataset's rows, which each round appends cell by cell to a fresh source.
void ReceiptFillBaseline(benchmark::State& state) {
  Receipt receipt(static_cast<int>(state.range(0)));
  std::vector<std::vector<std::vector<VarType>>> rows;
  {
    TReceiptDataSource filled;
    filled.DefineDataSets();
    filled.Document = 2;
    filled.Fill(receipt.check);
    for (int i = 0; i < filled.GetDataSetCount(); ++i) {
      const TPDDataSet* ds = filled.GetDataSet(i);
      auto& table = rows.emplace_back();
      for (int r = 0; r < ds->RawRecCount(); ++r) {
        auto& row = table.emplace_back();
        for (int f = 0; f < ds->GetFieldCount(); ++f) row.push_back(ds->RawValue(r, f));
      }
    }
  }
  for (auto _ : state) {
    TReceiptDataSource source;
    source.DefineDataSets();
    for (int i = 0; i < source.GetDataSetCount(); ++i) {
      TPDDataSet* ds = source.GetDataSet(i);
      const auto& table = rows[size_t(i)];
      ds->SetRawRecCount(static_cast<int32_t>(table.size()));
      for (size_t r = 0; r < table.size(); ++r)
        for (size_t f = 0; f < table[r].size(); ++f) {
          ds->SetRecNo(static_cast<int>(r));
          ds->SetValue(static_cast<int>(f), table[r][f]);
        }
      ds->Open();
    }
    benchmark::DoNotOptimize(source.DataSetByName("Dishes")->GetRecCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Both sides warm up first. At 5,000 lines a round after the smaller cases
// may still spend most of its time faulting in heap pages that the
// allocator gave back to the system between rounds (the baseline's kept rows
// hold its heap top); run the case alone to see the fill itself.
BENCHMARK(ReceiptFill)->Arg(50)->Arg(500)->Arg(5000)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);
BENCHMARK(ReceiptFillBaseline)->Arg(50)->Arg(500)->Arg(5000)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);

}  // namespace
