// Reading a stored check: the order sessions string of N sessions x 50 lines
// (dishes with two modifiers, a void and a discount, each sub-item linked to
// its dish by UNI, and a pay binding with a tax and a discount part bound to
// the currency line of the session's receipt, paid by a pay line attached to
// that receipt) loaded and bound, beside the same string read by the
// object-stream reader alone, without states, kitchen states or binding. The
// dangling form names a discount line that is not in the check from every
// discount part.
#include <benchmark/benchmark.h>

#include <string>

#include "check/dishes.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "refs/streams/netreader.h"

namespace vq {
namespace {

constexpr int kLinesPerSession = 50;

std::string MakeSessions(int sessions, bool dangling) {
  RegisterCheckItemClasses();
  TOrderSessions root;
  int32_t uni = 1;
  for (int s = 0; s < sessions; ++s) {
    auto* session = new TOrderSession;
    session->SetUNI(uni++);
    root.Add(session);
    auto* receipt = new tPrintCheckItem;
    receipt->SetUNI(uni++);
    session->GetLines()->Add(receipt);
    auto* currLine = new TCheckCurrLine;
    currLine->SetUNI(uni++);
    receipt->GetCurrLines()->Add(currLine);
    auto* pay = new TPayLine;
    pay->SetUNI(uni++);
    pay->OriginalSum = TMoney(1150 * kLinesPerSession);
    pay->SetBasicSum(pay->OriginalSum);
    session->GetLines()->Add(pay);
    pay->SetCurrLine(currLine);
    pay->SetPrintCheck(receipt);
    int32_t previousDish = 0;
    for (int l = 0; l < kLinesPerSession; ++l) {
      auto* dish = new TDish;
      dish->SetUNI(uni++);
      dish->Sifr = 1000 + l;
      dish->SetSession(session);
      dish->SetSrcQuantity(TQuantity(2000));
      dish->PRListSum = TMoney(1250);
      session->GetLines()->Add(dish);
      for (int m = 0; m < 2; ++m) {
        auto* modifier = new TModiItem;
        modifier->SetUNI(uni++);
        modifier->SrcModiCnt = 1;
        dish->GetModifiers()->Add(modifier);
      }
      auto* voidItem = new TVoidItem;
      voidItem->SetUNI(uni++);
      voidItem->SetQuantity(TQuantity(500));
      dish->GetVoids()->Add(voidItem);
      auto* discount = new TDiscountItem;
      discount->SetUNI(uni++);
      discount->CalcAmount = TMoney(100);
      dish->GetDiscounts()->Add(discount);
      auto* binding = new tPayBinding;
      binding->SetUNI(uni++);
      binding->SetPaySum(TMoney(1150));
      dish->GetPayBindings()->Add(binding);
      binding->SetCurrLine(currLine);
      auto* tax = new TTaxItem;
      tax->Sum = TMoney(190);
      binding->GetTaxes()->Add(tax);
      auto* part = new TDiscPartItem;
      part->Sum = TMoney(-100);
      binding->GetDiscParts()->Add(part);
      // Named after joining: a dangling name is looked for only when the check binds.
      part->DiscLineUNI = dangling ? 1000000 + discount->GetUNI() : discount->GetUNI();
      // Every other dish is the component of the line before it.
      if (l % 2 == 1) dish->ComboDishUNI = previousDish;
      previousDish = dish->GetUNI();
    }
  }
  return root.SaveToString();
}

const std::string& Stored(int sessions, bool dangling = false) {
  static const std::string small = MakeSessions(100, false);
  static const std::string large = MakeSessions(400, false);
  static const std::string smallDangling = MakeSessions(100, true);
  static const std::string largeDangling = MakeSessions(400, true);
  if (dangling) return sessions == 100 ? smallDangling : largeDangling;
  return sessions == 100 ? small : large;
}

void CheckLoadBind(benchmark::State& state) {
  const std::string& text = Stored(int(state.range(0)));
  for (auto _ : state) {
    TOrderSessions sessions;
    sessions.LoadFromString(text);
    benchmark::DoNotOptimize(sessions.GetLineCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * kLinesPerSession);
}

void CheckLoadBindBaseline(benchmark::State& state) {
  const std::string& text = Stored(int(state.range(0)));
  for (auto _ : state) {
    TOrderSessions sessions;
    NetStringToObject(sessions, text);
    benchmark::DoNotOptimize(sessions.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * kLinesPerSession);
}

void CheckLoadBindDangling(benchmark::State& state) {
  const std::string& text = Stored(int(state.range(0)), true);
  for (auto _ : state) {
    TOrderSessions sessions;
    sessions.LoadFromString(text);
    benchmark::DoNotOptimize(sessions.GetLineCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * kLinesPerSession);
}

void CheckLoadBindDanglingBaseline(benchmark::State& state) {
  const std::string& text = Stored(int(state.range(0)), true);
  for (auto _ : state) {
    TOrderSessions sessions;
    NetStringToObject(sessions, text);
    benchmark::DoNotOptimize(sessions.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * kLinesPerSession);
}

BENCHMARK(CheckLoadBind)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckLoadBindBaseline)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckLoadBindDangling)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckLoadBindDanglingBaseline)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
