// The bases of the receipt data: a dataset that turns one check-model object
// into one row (Tvq7PDDataSet) and a data source that walks an order, a
// session or any other check object and offers each object it meets to its
// datasets (Tvq7PDDataSource), with the one-row dataset "System". GUI thread
// only; a source must not be filled from two tasks at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "print/pddb.h"
#include "rtl/hook.h"

namespace vq {

class TCheckItemList;
class TDish;
class TOrder;
class TOrderSession;
class TOrderSessions;
class TReferentItem;
class TTaxes;
class TTaxRateFields;
class Tvq7PDDataSource;
class tPrintCheckItem;

// A dataset of check-model objects, one row per object.
class Tvq7PDDataSet : public TPDDataSet {
  VQ_OBJECT(Tvq7PDDataSet, TPDDataSet)

 public:
  Tvq7PDDataSet() = default;
  // The default name as name and system name, then the fields; the source
  // calls it when the dataset joins it.
  void Setup();
  bool IsSetUp() const { return setUp_; }

  // The check-model class whose objects become rows; none in the base.
  TClass ItemClass = nullptr;
  Tvq7PDDataSource* DataSource = nullptr;
  int32_t FilledCount = 0;

  // Applied when a fill ends: "field[ DESC];...".
  virtual std::string GetSortFields() const { return {}; }
  virtual void DefineFields() {}
  virtual bool AcceptsItem(TObject* item) const;
  virtual void FillSample() {}
  virtual std::string GetDefaultName() const { return {}; }
  // The outermost fill begins: rows written before may have been sorted.
  virtual void FillBegins() {}
  // Writes item into the row at the cursor (or merges it into an earlier
  // row, moving the cursor there); true when a row was written.
  virtual bool FillRecord(TObject* item);

  // The first filled row whose field equals value; the cursor goes there.
  bool Locate(int field, const VarType& value);
  bool Locate(int field, int32_t value) { return Locate(field, VarFromInt(value)); }
  // Whether a filled row holds value in the field (read as an integer).
  bool HasValue(int field, int64_t value) const;
  bool LocateValues(const std::vector<int>& fields, const std::vector<int32_t>& values);
  // index when the field there is named `name`; else an assertion failure
  // "Illegal field name %s or index %d in %s". A name found is remembered
  // by its address with the field's definition: pass names that stay put
  // (literals), not texts built for the call.
  int CheckFieldIndex(int index, std::string_view name) const {
    // Fill code names its fields with the same literals row after row: a
    // name once found at a definition is known by its address from then on.
    if (index >= 0 && static_cast<size_t>(index) < checked_.size() && index < GetFieldCount()) {
      const TCheckedName& known = checked_[static_cast<size_t>(index)];
      if (known.Name == name.data() && known.Size == name.size() &&
          known.Serial == FieldDefs()->GetFieldDef(index)->Serial())
        return index;
    }
    return FindFieldIndex(index, name);
  }
  // Adds to the field of the current row (integer sums stay integers).
  void AddToValue(int field, const VarType& value);
  // 10000; only while the source makes sample data.
  int32_t SampleRate() const;
  // A frac (unit 1,000,000) as money with two decimals, truncated.
  static int64_t FracToMoney(const VarType& value);
  // The money sum of a field of another dataset of the source; 0 without it.
  int64_t SumColumn(std::string_view dataSetName, std::string_view fieldName) const;

 private:
  int FindFieldIndex(int index, std::string_view name) const;
  bool setUp_ = false;
  struct TCheckedName {
    uint64_t Serial = 0;
    const char* Name = nullptr;
    size_t Size = 0;
  };
  mutable std::vector<TCheckedName> checked_;
};

// "System": who printed where, one row.
class TSystemInfoDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TSystemInfoDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "System"; }
  bool FillRecord(TObject* item) override;
};

// Decides whether an object is written; an empty filter passes everything.
using TPDFillFilter = std::function<bool(TObject* item)>;

// A data source filled from check-model objects.
class Tvq7PDDataSource : public TPDDataSource {
  VQ_OBJECT(Tvq7PDDataSource, TPDDataSource)

 public:
  explicit Tvq7PDDataSource(TComponent* owner = nullptr);
  ~Tvq7PDDataSource() override;

  // The inherited datasets, then "System"; derived sources add theirs.
  void DefineDataSets() override;
  // A dataset of the same name that is present stays and the new one goes.
  TPDDataSet* AddDataSet(TPDDataSet* dataSet);
  template <class T>
  T* Add() {
    auto* ds = new T;
    ds->Setup();
    return static_cast<T*>(AddDataSet(ds));
  }

  bool SampleMode() const { return sampleMode_; }
  int32_t Station = 0;
  bool VoidsAsDishes = false;
  // The document item (collection 72) of the layout being printed; 0: none.
  int32_t Document = 0;
  // "name=value;..." that some datasets read.
  std::string Params;
  // Only one-row datasets receive records.
  bool OneRowOnly = false;
  int32_t FillDepth() const { return fillDepth_; }

  // Fills from an order, its sessions, a session or any other object; the
  // filter applies during this fill and the one before comes back after it,
  // also on an exception.
  virtual void Fill(TObject* item, TPDFillFilter filter = {});
  // The printed check's order, visit and the check itself, then what its
  // currency lines hold (bindings as dish rows with their parts, pay lines),
  // the sessions and combo dishes met on the way, and the check's own
  // discounts, voided dishes and repurchased dishes.
  virtual void FillFromPrintCheck(tPrintCheckItem* check);
  virtual void FillFromOrder(TOrder* order, TOrderSessions* sessions);
  virtual void FillFromSession(TOrderSession* session);
  virtual void FillFromObject(TObject* item);
  virtual bool PassesFilter(TPDDataSet* dataSet, TObject* item) const;
  virtual void FillSampleData();
  void MakeSampleData();
  void FillSampleOf(std::string_view name);
  // The innermost object being filled that is a cls.
  TObject* FindOnStack(TClass cls) const;
  // The row of "System": the waiter, the station with its cash server and
  // restaurant, and the printer.
  void FillSystem(int32_t waiter, int32_t station, const std::string& whenGenerated, int32_t printer);
  void AddIdentFields();
  // The IsFiscal option of the layout's document; false without one.
  bool IsFiscalDocument() const;

  // The tax columns of receipts: the active taxes (collection 33) in their
  // operating order, at most eight; one empty column (0) without any.
  // Built on first use and kept until cleared.
  const std::vector<int32_t>& TaxColumns();
  void ClearTaxColumns() { taxColumns_.clear(); }
  // The rate ident (collection 36) of the first tax part of column index's
  // tax; 0 beyond the columns, for an empty column or no such part.
  int32_t TaxColumnSum(int index, const TTaxes* taxes);
  // The rate ident a list of tax-rate fields names for column index's tax.
  int32_t TaxColumnRate(int index, TTaxRateFields* rates);

  // The fill bracket: rows are allocated at the outermost begin and trimmed
  // to the written ones at its end.
  void BeginFill();
  void EndFill(bool cancel);
  void AddToDataSet(TObject* item, TPDDataSet* dataSet);
  // To the named dataset, or to every dataset accepting the item.
  void AddObject(TObject* item, std::string_view dataSetName = {});
  void AddItems(const TCheckItemList& list, std::string_view dataSetName = {});
  // The order's custom properties, each to every dataset taking it.
  void AddCustomProps(TOrder* order);

 protected:
  // Fills that do not restore the filter set it themselves.
  void SetFilter(TPDFillFilter filter) { filter_ = std::move(filter); }

 private:
  // DataSetByName, remembered per name while the datasets stay the same;
  // fills name their target datasets once per object.
  TPDDataSet* NamedDataSet(std::string_view name);
  // AddToDataSet past the filter: the row fill writes (false: none) and
  // the cursor moves past.
  template <class TFill>
  void AddRow(Tvq7PDDataSet* ds, TFill&& fill);
  // AddObject to every dataset taking the item but one.
  void AddObjectExcept(TObject* item, const TPDDataSet* except);
  std::map<std::string, std::pair<TPDDataSet*, int>, std::less<>> named_;
  int namedCount_ = -1;
  // A dish voided out on check: its voids, or the dish itself, by document.
  void FillVoidedDish(TDish* dish, tPrintCheckItem* check);
  std::vector<TObject*> stack_;
  bool sampleMode_ = false;
  TPDFillFilter filter_;
  int32_t fillDepth_ = 0;
  uint32_t rowsOffered_ = 0;
  std::vector<int32_t> taxColumns_;
};

// Data from a data text the reference server builds for a layout.
class TReportDataSource : public Tvq7PDDataSource {
  VQ_OBJECT(TReportDataSource, Tvq7PDDataSource)

 public:
  using Tvq7PDDataSource::Tvq7PDDataSource;
  int32_t ReportKind = 0;
};

// The restaurant of the logged-in manager (0: none); the program installs it.
inline Hook<int32_t()> PrintManagerRestaurantHook{[] { return 0; }};

// Draws for sample data: 0 <= result < range, from the program's random numbers.
int32_t PrintSampleDraw(int32_t range);

// A random item of collection refNo, preferring active ones (at most 102
// draws); null for an empty collection.
TReferentItem* RandomActiveItem(int32_t refNo);
int32_t RandomActiveIdent(int32_t refNo);
std::string RandomActiveName(int32_t refNo);

// The display text of a link value: the item's name; for an ident the
// collection lacks, a random item's name (sample data looks real), or the
// ident in digits for an empty collection; nothing for ident 0.
std::string LinkDisplayText(int32_t ident, int32_t refNo, size_t maxLength);

// Registers the data classes, declares the global variables of the system
// dataset and installs the link services of the engine. Idempotent.
void StartPrintData();

}  // namespace vq
