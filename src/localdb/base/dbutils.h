// Data-set helpers of the database code: the table copier that moves whole
// tables and single field values between data sets of possibly different
// field types, field reads with defaults, and the link that owns a data set.
#pragma once

#include <memory>
#include <string>

#include "localdb/base/dataset.h"
#include "rtl/sysutils.h"

namespace vq {

// A table copy that failed on a record; names the source table.
VQ_DECLARE_EXCEPTION(ETableCopyException, Exception);

// Optional progress of a table copy.
class ITableCopyProgress {
 public:
  virtual ~ITableCopyProgress() = default;
  // The number of records to copy.
  virtual void SetTotal(int count) = 0;
  // The index (from 0) of the record being copied.
  virtual void SetPosition(int index) = 0;
};

class TdbUT {
 public:
  // Opens both sets, deletes every destination record, then appends one
  // record per source record with the fields of the same name copied by
  // copyFieldData. A record that cannot be copied or posted is cancelled; a
  // failed post raises ETableCopyException "Table copy error (tableName:
  // %S): %S (%S)" (source name, message, exception class), any other error
  // propagates as it is.
  void copyTable(TDataSet& source, TDataSet& destination, ITableCopyProgress* progress = nullptr) const;

  // Copies the current value of source into destination (in insert or edit
  // state). Types that do not fit raise Exception "TdbUT.copyFieldData:
  // different field types" before anything is written; a source type the
  // copy does not know raises EAssertionFailed "TdbUT.copyFieldData:
  // unsupported field type". A NULL source clears the destination.
  void copyFieldData(const TField& source, TField& destination) const;

  // The field's value, or the default when the set has no field of that name.
  int FieldAsInteger(TDataSet& dataSet, const std::string& fieldName, int defaultValue) const;
  std::string FieldAsString(TDataSet& dataSet, const std::string& fieldName, const std::string& defaultValue) const;
};

// The process-wide copier.
const TdbUT& dbUT();

// A data set behind a shared interface; the link owns it.
class IDataSetLnk {
 public:
  virtual ~IDataSetLnk() = default;
  // Replaces (and frees) the data set.
  virtual void SetDataSet(std::unique_ptr<TDataSet> dataSet) = 0;
  // The data set, nullptr when there is none.
  virtual TDataSet* DataSet() const = 0;
  // These need a data set; without one they raise EAssertionFailed.
  virtual int RecordCount() const = 0;
  virtual TField& FieldByName(const std::string& name) const = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
};
using IDataSetLnkPtr = std::shared_ptr<IDataSetLnk>;

class TDataSetLnk : public IDataSetLnk {
 public:
  explicit TDataSetLnk(std::unique_ptr<TDataSet> dataSet) : dataSet_(std::move(dataSet)) {}
  void SetDataSet(std::unique_ptr<TDataSet> dataSet) override { dataSet_ = std::move(dataSet); }
  TDataSet* DataSet() const override { return dataSet_.get(); }
  int RecordCount() const override;
  TField& FieldByName(const std::string& name) const override;
  bool Eof() const override;
  void Next() override;

 private:
  TDataSet& Required() const;
  std::unique_ptr<TDataSet> dataSet_;
};

// A link owning dataSet.
IDataSetLnkPtr CreateDataSetLnk(std::unique_ptr<TDataSet> dataSet);

}  // namespace vq
