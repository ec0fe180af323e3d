// A priced menu with taxes, documents (1 fiscal, 2 not), fiscal policies,
// a discount and void reasons, and helpers that build printed receipts with
// currency lines and pay bindings; a receipt source to fill from them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/pricedmenu_fixture.h"
#include "check/printchecks.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/periphery/receipts.h"
#include "print/data/dishds.h"
#include "print/data/receiptds.h"

namespace vq::test {

class ReceiptFixture : public PricedMenu {
 protected:
  ReceiptFixture() {
    TReferentCollection* taxes = NewCollection(kTaxesRefNo, "TAXES", TVQ7Tax::StaticClass());
    for (auto [ident, name, priority] : {std::tuple{1, "VAT", 1}, {2, "Service", 2}}) {
      auto* tax = AddNamed<TVQ7Tax>(taxes, ident, name);
      tax->FPriority = priority;
      tax->FStatus = rsActive;
    }
    TReferentCollection* documents = NewCollection(kDocumentsRefNo, "DOCUMENTS", TVQ7Document::StaticClass());
    AddNamed<TVQ7Document>(documents, 1, "Receipt")->FIsFiscal = true;
    AddNamed<TVQ7Document>(documents, 2, "Bill");
    rules_ = NewCollection(kTaxDishRulesRefNo, "TAXDISHRULES", TTaxDishRule::StaticClass());
    Rule(1, 0)->GetRates()->SetValue(1, 11);  // the policy of lines without a fiscal group
    TReferentCollection* discounts = NewCollection(kDiscountsRefNo, "DISCOUNTS", TDiscount::StaticClass());
    AddNamed<TDiscount>(discounts, 80, "Regulars");
    TReferentCollection* rates = NewCollection(kTaxRatesRefNo, "TAXRATES", TTaxRateItem::StaticClass());
    for (auto [ident, tax, rate] : {std::tuple{11, 1, 1800}, {12, 1, 0}, {21, 2, 1000}}) {
      auto* item = AddNamed<TTaxRateItem>(rates, ident, "Rate " + std::to_string(ident));
      item->FTax = TLinkToTax(tax);
      item->FTaxRate = TPercent(rate);
    }
    TReferentCollection* reasons = NewCollection(90, "ORDERVOIDS", TNamedClassifierItem::StaticClass());
    AddNamed(reasons, 50, "Spilled");
    AddNamed(reasons, 51, "Changed mind");
  }

  TTaxDishRule* Rule(int32_t ident, int32_t group) {
    auto* rule = static_cast<TTaxDishRule*>(rules_->CreateItem(ident));
    rule->FTaxDishType = TLinkToTaxDishType(group);
    rule->FStatus = rsActive;
    return rule;
  }

  TDish* Dish(int32_t uni, int32_t sifr, int64_t quantity) {
    TDish* dish = AddDish(sifr, quantity);
    dish->SetUNI(uni);
    dish->SortOrder = uni;
    dish->Recalc(true);
    return dish;
  }
  tPrintCheckItem* Receipt(int32_t uni, uint8_t seat = 0, TOrderSession* in = nullptr) {
    TOrderSession* session = in ? in : this->session;
    auto* receipt = new tPrintCheckItem;
    receipt->SetUNI(uni);
    receipt->SetSession(session);
    receipt->BasicRate = TRate(10000);
    receipt->Seat = seat;
    receipt->iAuthor = 5;
    session->GetLines()->Add(receipt);
    return receipt;
  }
  TCheckCurrLine* Line(tPrintCheckItem* receipt, int32_t uni, TFiscRegUnfiscType kind = fruFiscal) {
    auto* line = new TCheckCurrLine;
    line->SetUNI(uni);
    line->SetCurrency(Currency());
    line->FiscRegUnfiscType = kind;
    receipt->GetCurrLines()->Add(line);
    return line;
  }
  // A binding of quantity with a VAT part at rate vatRate and, for a
  // discount, a discount line on the dish with its part; pay = price +
  // discount.
  tPayBinding* Bind(TDish* dish, TCheckCurrLine* line, int32_t uni, int64_t quantity, int64_t price, int64_t discount,
                    int32_t vatRate, int64_t vat) {
    auto* binding = new tPayBinding;
    binding->SetUNI(uni);
    binding->Quantity = TQuantity(quantity);
    binding->SetPriceSum(TMoney(price));
    TDiscPartItem* part = nullptr;
    if (discount != 0) {
      auto* line = new TDiscountItem;
      line->SetUNI(uni + 3);
      line->Sifr = 80;
      line->CalcAmount = TMoney(discount);
      dish->GetDiscounts()->Add(line);
      part = new TDiscPartItem;
      part->SetUNI(uni + 1);
      part->Sum = TMoney(discount);
      part->CalcSum = TMoney(discount);
      part->DiscLineUNI = uni + 3;
      binding->GetDiscParts()->Add(part);
    }
    auto* tax = new TTaxItem;
    tax->SetUNI(uni + 2);
    tax->Sifr = 1;
    tax->SetTaxRateId(vatRate);
    tax->Sum = TMoney(vat);
    binding->GetTaxes()->Add(tax);
    dish->GetPayBindings()->Add(binding);
    if (part) part->SessionLoaded(sessions);
    binding->SetPaySum(TMoney(price + discount));
    binding->SetCurrLine(line);
    return binding;
  }

  struct Source {
    TReceiptDataSource source;
    TDishDataSet* dishes;
    TPDDataSet* voids;
    explicit Source(int32_t document, bool voidsAsDishes = false) {
      source.DefineDataSets();
      source.Document = document;
      source.VoidsAsDishes = voidsAsDishes;
      dishes = static_cast<TDishDataSet*>(source.DataSetByName("Dishes"));
      voids = source.DataSetByName("Voids");
    }
    int64_t Int(const char* field, int row = 0) const {
      return VarToInt64(dishes->RawValue(dishes->ViewRow(row), dishes->FieldIndex(field)));
    }
    int64_t Frac(const char* field, int row = 0) const {
      return VarToFrac(dishes->RawValue(dishes->ViewRow(row), dishes->FieldIndex(field)));
    }
    std::string Text(const char* field, int row = 0) const {
      return VarToText(dishes->RawValue(dishes->ViewRow(row), dishes->FieldIndex(field)));
    }
    // A cell of another dataset, by its row in the current order.
    const VarType& Cell(const char* dataSet, const char* field, int row = 0) const {
      const TPDDataSet* ds = source.DataSetByName(dataSet);
      return ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field));
    }
    int Rows(const char* dataSet) const { return source.DataSetByName(dataSet)->GetRecCount(); }
  };

  TReferentCollection* rules_ = nullptr;
};

}  // namespace vq::test
