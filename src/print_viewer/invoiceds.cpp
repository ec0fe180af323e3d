#include <memory>

#include "core/text/localize.h"
#include "print/pdmain.h"
#include "print/qt/pdpreview.h"
#include "print_viewer/invprnw.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

const char* const kInvoiceDataSets[itTableCount] = {"InvoiceDishes", "InvoiceDiscounts", "InvoicePayments",
                                                    "InvoiceVAT", "InvoiceChecks"};

constexpr int32_t kInvoiceWidth = 40;

// A master band of `rows` body rows over a dataset; row 0 of a band is its
// title line, so its memos start at row 1.
TPDBand* AddBand(TPDDocument* doc, int32_t top, const std::string& dataSet, int32_t rows) {
  auto* band = new TPDBand(doc);
  band->StoreTop(top);
  band->SetBandType(btMasterData);
  band->SetDataSetName(dataSet);
  band->SetHeight(rows + 1);
  band->Header()->StoreSize(1);
  band->Body()->StoreSize(rows);
  band->Footer()->StoreSize(0);
  return band;
}

void AddMemo(TPDBand* band, int32_t row, int32_t left, int32_t width, const std::string& text,
             TAlignment alignment = taLeftJustify) {
  auto* memo = new TPDMemo(band);
  memo->StoreTop(row + 1);
  memo->StoreLeft(left);
  memo->SetWidth(width);
  memo->Alignment = alignment;
  memo->Content()->Add(text);
}

}  // namespace

TInvoiceDataSource::TInvoiceDataSource(TComponent* owner) : TPDDataSource(owner) {}

void TInvoiceDataSource::Fill(TInvoicePrint& invoice) {
  while (GetDataSetCount() > 0) RemoveDataSet(GetDataSetCount() - 1);
  const std::vector<TInvoiceField>& fields = InvoiceFields();
  for (int32_t table = 0; table < itTableCount; ++table) {
    auto* ds = new TPDDataSet;
    ds->SetName(kInvoiceDataSets[table]);
    ds->SetSystemName(kInvoiceDataSets[table]);
    for (const TInvoiceField& f : fields) ds->FieldDefs()->AddField(f.Kind, f.Name);
    const int32_t rows = invoice.Count(table);
    ds->SetRawRecCount(rows);
    for (int32_t r = 0; r < rows; ++r) {
      // The table's own row; the others at their first, the check record
      // only in its own table.
      TInvoiceRows at{0, 0, 0, 0, -1};
      int32_t* const position[itTableCount] = {&at.Dish, &at.Discount, &at.Payment, &at.Vat, &at.Check};
      *position[table] = r;
      for (size_t f = 0; f < fields.size(); ++f) {
        std::optional<VarType> value = invoice.Value(fields[f].Name, at);
        if (!value) continue;
        if (value->Type != fields[f].Kind && fields[f].Kind != TPDVarType::vtDateTime)
          value = StrToVarOfType(VarToText(*value), fields[f].Kind);
        ds->SetValueAt(r, int(f), *value);
      }
    }
    AddDataSet(ds);
  }
}

void BuildInvoiceLayout(TPDReport& report) {
  report.Clear();
  report.SetWidth(kInvoiceWidth);
  report.TwoPasses = false;
  TPDDocument* doc = report.AddPage();
  doc->SetHeight(200);
  TPDBand* head = AddBand(doc, 1, "InvoiceChecks", 5);
  AddMemo(head, 0, 0, kInvoiceWidth, Translate("Invoice"), taCenter);
  AddMemo(head, 1, 0, kInvoiceWidth, "[Restaurant]", taCenter);
  AddMemo(head, 2, 0, 20, Translate("Receipt") + " #[CheckNo]");
  AddMemo(head, 2, 20, 20, "[CloseDate] [CloseTime]", taRightJustify);
  AddMemo(head, 3, 0, 20, Translate("Table") + " [TableNo]");
  AddMemo(head, 3, 20, 20, Translate("Waiter") + " [Waiter]", taRightJustify);
  AddMemo(head, 4, 0, kInvoiceWidth, "----------------------------------------");

  TPDBand* dishes = AddBand(doc, 8, "InvoiceDishes", 1);
  AddMemo(dishes, 0, 0, 22, "[DishName]");
  AddMemo(dishes, 0, 22, 6, "[DishQnt]", taRightJustify);
  AddMemo(dishes, 0, 28, 10, "[DishSum]", taRightJustify);
  AddMemo(dishes, 0, 38, 2, "[DishVATletter]", taRightJustify);

  TPDBand* discounts = AddBand(doc, 11, "InvoiceDiscounts", 1);
  AddMemo(discounts, 0, 0, 28, "[DiscountName]");
  AddMemo(discounts, 0, 28, 10, "[DiscountSum]", taRightJustify);

  TPDBand* vat = AddBand(doc, 14, "InvoiceVAT", 1);
  AddMemo(vat, 0, 0, 12, Translate("VAT") + " [VatLetter]");
  AddMemo(vat, 0, 12, 8, "[VatPercent]%", taRightJustify);
  AddMemo(vat, 0, 20, 9, "[VatNetto]", taRightJustify);
  AddMemo(vat, 0, 29, 9, "[VatSum]", taRightJustify);

  TPDBand* payments = AddBand(doc, 17, "InvoicePayments", 1);
  AddMemo(payments, 0, 0, 28, "[PayName]");
  AddMemo(payments, 0, 28, 10, "[PayBaseSum]", taRightJustify);
}

void PrintInvoice(TOrder& order, int32_t cashGroup, tPrintCheckItem& check) {
  // One invoice printer serves the program.
  static TInvoicePrint* const invoice = new TInvoicePrint;
  invoice->Prepare(order, cashGroup, nullptr, check);
  ScopeExit finish([] { invoice->Finish(); });
  TInvoiceDataSource source;
  source.Fill(*invoice);
  TPDReport report;
  BuildInvoiceLayout(report);
  report.MaketName = Translate("Invoice");
  report.SetDataSource(&source);
  PreviewReport(report);
}

VQ_BEGIN_CLASS(TInvoiceDataSource)
VQ_END_CLASS

}  // namespace vq
