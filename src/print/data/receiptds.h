// The data sources of receipt-like documents, found by class name: each
// creates its fixed datasets and master-detail links. A layout's document
// names its source class; the designer, the preview and vq7-print --sources
// look it up here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "print/data/vq7ds.h"

namespace vq {

class TOrder;

// The preview's sample check: an order of that many sessions, built from
// reference data. The manager's start-up installs the check view's sample;
// without it, sample fills draw on reference data only.
inline Hook<std::shared_ptr<TOrder>(int32_t sessions)> PrintSampleCheckHook{
    [](int32_t) { return std::shared_ptr<TOrder>(); }};

class TReceiptDataSource : public Tvq7PDDataSource {
  VQ_OBJECT(TReceiptDataSource, Tvq7PDDataSource)

 public:
  using Tvq7PDDataSource::Tvq7PDDataSource;
  void DefineDataSets() override;
  // A check of a seat also shows that guest's fiscal state in its order
  // row; the tax columns are built afresh for the next check.
  void FillFromPrintCheck(tPrintCheckItem* check) override;
  // The sample check when there is one, then the sample rows of the bill's
  // currencies, the printed check and the invoice; else every dataset's own.
  void FillSampleData() override;
};

#define VQ_RECEIPT_SOURCE(Name, Base) \
  class Name : public Base {          \
    VQ_OBJECT(Name, Base)             \
                                      \
   public:                            \
    using Base::Base;                 \
    void DefineDataSets() override;   \
  };
#define VQ_PLAIN_SOURCE(Name, Base) \
  class Name : public Base {        \
    VQ_OBJECT(Name, Base)           \
                                    \
   public:                          \
    using Base::Base;               \
  };

VQ_PLAIN_SOURCE(TBillDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TTerminalAuthDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TDelReceiptDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TVoidReceiptDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TDelReturnDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TOrderDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TCancelOrderDataSource, TOrderDataSource)
VQ_RECEIPT_SOURCE(TPrePayDataSource, TReceiptDataSource)
VQ_PLAIN_SOURCE(TDelPrePayDataSource, TPrePayDataSource)
VQ_RECEIPT_SOURCE(TServPrintDataSource, TReceiptDataSource)
// Documents with an XML block: DocumentXml, read when the datasets are
// made, gives the row of "XMLDynamic" (its element DOCUMENTDATA). A storage
// object fills its subject first, then itself.
class TCRMDocumentsDataSource : public TReceiptDataSource {
  VQ_OBJECT(TCRMDocumentsDataSource, TReceiptDataSource)

 public:
  using TReceiptDataSource::TReceiptDataSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
  void FillSampleData() override;
  std::string DocumentXml;
};
// Card withdrawals and deposits: the fill of the base, then the card a cash
// in/out item was booked against goes to the card datasets.
class TCardWithdrawalDataSource : public TDelReceiptDataSource {
  VQ_OBJECT(TCardWithdrawalDataSource, TDelReceiptDataSource)

 public:
  using TDelReceiptDataSource::TDelReceiptDataSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
};
VQ_RECEIPT_SOURCE(TVisitDataSource, Tvq7PDDataSource)
VQ_RECEIPT_SOURCE(TDishRestDataSource, Tvq7PDDataSource)
VQ_RECEIPT_SOURCE(TInterfaceReportDataSource, Tvq7PDDataSource)
VQ_RECEIPT_SOURCE(TAuthResDataSource, Tvq7PDDataSource)
VQ_RECEIPT_SOURCE(TCardInfoDataSource, Tvq7PDDataSource)
VQ_RECEIPT_SOURCE(TClockInOutDataSource, Tvq7PDDataSource)
VQ_RECEIPT_SOURCE(TDishRecipeDataSource, Tvq7PDDataSource)
// Cash slips: a printed check's pay lines (and what its bindings' items are
// charged with), a cash prepayment, or anything the base fill takes. The
// filter is cleared afterwards and nothing is pushed on the stack.
class TCashInOutDataSource : public Tvq7PDDataSource {
  VQ_OBJECT(TCashInOutDataSource, Tvq7PDDataSource)

 public:
  using Tvq7PDDataSource::Tvq7PDDataSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
};

class TCardDepositDataSource : public TCashInOutDataSource {
  VQ_OBJECT(TCardDepositDataSource, TCashInOutDataSource)

 public:
  using TCashInOutDataSource::TCashInOutDataSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
};

// Tip slips: a printed check's order and bindings, or a charge line; other
// objects write nothing. The filter is cleared afterwards.
class TTipDataSource : public Tvq7PDDataSource {
  VQ_OBJECT(TTipDataSource, Tvq7PDDataSource)

 public:
  using Tvq7PDDataSource::Tvq7PDDataSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
};
// The customer display: the object shown goes to "CustDispState" first.
class TCustDispSource : public Tvq7PDDataSource {
  VQ_OBJECT(TCustDispSource, Tvq7PDDataSource)

 public:
  using Tvq7PDDataSource::Tvq7PDDataSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
};

// The display of a check: a line goes to "LastItem" and its whole order
// follows; an order shows without a last line.
class TCustDispChStateSource : public TCustDispSource {
  VQ_OBJECT(TCustDispChStateSource, TCustDispSource)

 public:
  using TCustDispSource::TCustDispSource;
  void DefineDataSets() override;
  void Fill(TObject* item, TPDFillFilter filter = {}) override;
  // A drawn line of the sample check, then a second sample check whole.
  void FillSampleData() override;
};

// Its rows come only from sample data or a loaded data text.
class TOrderTransferDataSource : public TCustDispChStateSource {
  VQ_OBJECT(TOrderTransferDataSource, TCustDispChStateSource)

 public:
  using TCustDispChStateSource::TCustDispChStateSource;
  void DefineDataSets() override;
  void Fill(TObject*, TPDFillFilter = {}) override {}
};
VQ_RECEIPT_SOURCE(TCashShiftDataSource, TReportDataSource)
VQ_RECEIPT_SOURCE(TCommonShiftDataSource, TReportDataSource)

#undef VQ_RECEIPT_SOURCE
#undef VQ_PLAIN_SOURCE

// The returned order's data of a return receipt: a row for an order that
// reverses a sale (Inverted).
class TReturnDataDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TReturnDataDataSet, Tvq7PDDataSet)

 public:
  TReturnDataDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "ReturnData"; }
  bool AcceptsItem(TObject* item) const override;
  bool FillRecord(TObject* item) override;
};

// A new dataset of a receipt dataset name; null for a name whose dataset
// this program does not make yet.
TPDDataSet* NewReceiptDataSet(std::string_view name);

// The registered classes in registration order (sources and one dataset).
const std::vector<TClass>& ReceiptDataSourceClasses();
// A registered class by name, any case; null when none.
TClass FindReceiptDataSourceClass(std::string_view name);
// Registers the classes (once) after turning caption storing on.
void RegisterReceiptDataSources();
// "Class:Dataset,Dataset" per registered class, each after CreateDataSets.
std::vector<std::string> DescribeReceiptDataSources();

}  // namespace vq
