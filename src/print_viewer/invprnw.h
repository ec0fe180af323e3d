// Invoice printing: the data of a printed receipt gathered into five tables
// (dish lines, order discounts, payments, VAT groups, checks) and the flat
// field vocabulary read from them by row. TInvoiceDataSource shows the tables
// as datasets to the built-in invoice layout, which PrintInvoice previews.
// GUI thread only (it reads the check model and the reference data).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/pddb.h"
#include "print/pdvalues.h"
#include "rtl/datetime.h"

namespace vq {

class TOrder;
class tPrintCheckItem;
class TCheckItem;
class TDiscountItem;
class TCheckCurrLine;
class TStrings;
class TPDReport;

// A VAT group of the printed check.
struct TTaxObj {
  int32_t TaxIdent = 0;
  int32_t TaxRate = 0;  // two implied decimals
  char VATLetter = 'A';
  std::string Name;
  int64_t TaxSum = 0, GrossSum = 0;  // money, two implied decimals
};

struct TCheckRecord {
  int32_t CheckNo = 0;
  TDateTime CloseDate{0};
  std::string CloseTime, UnitNum, TableNo, Waiter, Cashier;
};

enum TInvoiceTable : int32_t { itDishes, itDiscounts, itPayments, itVatGroups, itChecks, itTableCount };

// The row of each table a value is read at.
struct TInvoiceRows {
  int32_t Dish = 0, Discount = 0, Payment = 0, Vat = 0, Check = 0;
};

// The value kinds of the invoice fields, in the vocabulary's order.
struct TInvoiceField {
  const char* Name;
  TPDVarType Kind;
};
const std::vector<TInvoiceField>& InvoiceFields();

class TInvoicePrint {
 public:
  TInvoicePrint();
  ~TInvoicePrint();

  // Gathers the tables of the printed check of order; cashGroup is the
  // cash server's item ident (collection 94), trace receives "name=value"
  // lines of each value read (may be null). The check stays set until Finish.
  void Prepare(TOrder& order, int32_t cashGroup, TStrings* trace, tPrintCheckItem& check);
  void Finish();

  // Rows of a table; 0 for other tables and without a printed check.
  int32_t Count(int32_t table) const;
  // A field's value at those rows; nothing for an unknown name, without a
  // printed check, or when the field needs a row that is not there.
  std::optional<VarType> Value(const std::string& field, const TInvoiceRows& rows);

  const std::vector<std::pair<std::string, TCheckItem*>>& DishLines() const { return dishLines_; }
  const std::vector<std::pair<int64_t, TDiscountItem*>>& OrderDiscounts() const { return discounts_; }
  const std::vector<std::unique_ptr<TTaxObj>>& VatGroups() const { return vatGroups_; }
  const std::vector<TCheckRecord>& Checks() const { return checks_; }

 private:
  void BuildDishLines();
  void BuildDiscounts();
  void BuildVatGroups();
  void SelectRows(const TInvoiceRows& rows);
  std::optional<VarType> FieldValue(const std::string& name);
  std::vector<TCheckCurrLine*> CurrLines() const;

  TOrder* order_ = nullptr;
  tPrintCheckItem* check_ = nullptr;
  int32_t cashGroup_ = 0;
  TStrings* trace_ = nullptr;
  std::vector<TCheckRecord> checks_;
  std::vector<std::pair<std::string, TCheckItem*>> dishLines_;
  std::vector<std::pair<int64_t, TDiscountItem*>> discounts_;
  std::vector<std::unique_ptr<TTaxObj>> vatGroups_;
  int32_t dishRow_ = -1, payRow_ = -1, discountRow_ = -1, vatRow_ = -1;
  TCheckItem* dish_ = nullptr;
  TCheckCurrLine* pay_ = nullptr;
  TDiscountItem* discount_ = nullptr;
  TTaxObj* vat_ = nullptr;
};

// The five tables as datasets ("InvoiceDishes", "InvoiceDiscounts",
// "InvoicePayments", "InvoiceVAT", "InvoiceChecks"), each with every field of
// the vocabulary, row r of a table read with that table at r.
class TInvoiceDataSource : public TPDDataSource {
  VQ_OBJECT(TInvoiceDataSource, TPDDataSource)

 public:
  explicit TInvoiceDataSource(TComponent* owner = nullptr);
  void Fill(TInvoicePrint& invoice);
};

// The built-in invoice layout over TInvoiceDataSource; its texts are the
// active language's.
void BuildInvoiceLayout(TPDReport& report);

// Gathers the invoice of a printed check and shows it in the print preview.
void PrintInvoice(TOrder& order, int32_t cashGroup, tPrintCheckItem& check);

}  // namespace vq
