// A priced menu with receipts: a second currency with its rate and round
// rule, an included VAT and an added service tax of another priority, a
// discount and a markup, and helpers that bind dishes to the currency lines
// of a receipt.
#pragma once

#include <tuple>
#include <vector>

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "pricedmenu_fixture.h"

namespace vq::test {

class Receipts : public PricedMenu {
 protected:
  Receipts() {
    TReferentCollection* rates = NewCollection(kRateClassesRefNo, "RATECLASSES", TRateClass::StaticClass());
    AddNamed<TRateClass>(rates, 7, "Euro rate")->FRate = TRate(25000);
    euro = AddNamed<TCurrency>(currencies_, 2, "Euro", 20);
    euro->FRateClass = 7;
    euro->FRoundMethod = rrAllUp;
    euro->FRoundRule = rr10Cents;
    TReferentCollection* taxes = NewCollection(kTaxesRefNo, "TAXES", TVQ7Tax::StaticClass());
    AddNamed<TVQ7Tax>(taxes, 1, "VAT")->FPriority = 1;
    AddNamed<TVQ7Tax>(taxes, 2, "Service")->FPriority = 2;
    TReferentCollection* discounts = NewCollection(kDiscountsRefNo, "DISCOUNTS", TDiscount::StaticClass());
    AddNamed<TDiscount>(discounts, 80, "Regulars");
    AddNamed<TDiscount>(discounts, 81, "Late hours")->FMode = dmMarkup;
  }

  TDish* Dish(int32_t uni, int32_t sifr, int64_t quantity) {
    TDish* dish = AddDish(sifr, quantity);
    dish->SetUNI(uni);
    dish->Recalc(true);
    return dish;
  }
  TDiscountItem* Discount(TDish* dish, int32_t uni, int32_t sifr) {
    auto* line = new TDiscountItem;
    line->SetUNI(uni);
    line->Sifr = sifr;
    line->SetSession(session);
    dish->GetDiscounts()->Add(line);
    return line;
  }
  // A binding of the whole dish with its discount part, an included and an
  // added tax part, paid in line.
  tPayBinding* Bind(TDish* dish, int32_t uni, TCheckCurrLine* line, int64_t discount, int32_t discLine, int64_t vat,
                    int64_t service, int64_t bonus) {
    auto* binding = new tPayBinding;
    binding->SetUNI(uni);
    binding->Quantity = dish->GetQuantity();
    binding->SetPriceSum(dish->PRListSum);
    binding->BonusSum = TMoney(bonus);
    auto* part = new TDiscPartItem;
    part->SetUNI(uni + 1);
    part->DiscLineUNI = discLine;
    part->Sum = TMoney(discount);
    binding->GetDiscParts()->Add(part);
    for (auto [tax, sum, added] : {std::tuple{1, vat, false}, {2, service, true}}) {
      auto* taxPart = new TTaxItem;
      taxPart->SetUNI(uni + 1 + tax);
      taxPart->Sifr = tax;
      taxPart->Sum = TMoney(sum);
      if (added) taxPart->TaxFlags.Include(tfAddToPrice);
      binding->GetTaxes()->Add(taxPart);
    }
    dish->GetPayBindings()->Add(binding);
    binding->SetPaySum(TMoney(dish->PRListSum.Value() + discount + service));
    binding->SetCurrLine(line);
    return binding;
  }
  TCheckCurrLine* CurrLine(tPrintCheckItem* receipt, int32_t uni, TCurrency* currency, int64_t original) {
    auto* line = new TCheckCurrLine;
    line->SetUNI(uni);
    line->SetCurrency(currency);
    receipt->GetCurrLines()->Add(line);
    auto* pay = new TPayLine;
    pay->SetUNI(uni + 50);
    pay->SetSession(session);
    pay->SetCurrency(currency);
    pay->OriginalSum = TMoney(original);
    pay->SetBasicSum(TMoney(original * line->DBKurs.Value() / 10000));
    pay->NationalSum = pay->GetBasicSum();
    session->GetLines()->Add(pay);
    pay->SetCurrLine(line);
    pay->SetPrintCheck(receipt);
    line->OriginalSum = pay->OriginalSum;
    line->SetBasicSum(pay->GetBasicSum());
    line->NationalSum = pay->NationalSum;
    return line;
  }
  tPrintCheckItem* Receipt(int32_t uni) {
    auto* receipt = new tPrintCheckItem;
    receipt->SetUNI(uni);
    receipt->SetSession(session);
    receipt->BasicRate = TRate(10000);
    receipt->CheckNum = uni;
    session->GetLines()->Add(receipt);
    return receipt;
  }

  TCurrency* euro = nullptr;
};

inline std::vector<int64_t> Totals(const tPrintCheckItem& receipt) {
  std::vector<int64_t> totals;
  for (int32_t i = 0; i < tPrintCheckItem::totCount; ++i) totals.push_back(receipt.GetTotal(i).Value());
  return totals;
}

}  // namespace vq::test
