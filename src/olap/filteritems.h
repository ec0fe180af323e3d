// The filter items of a report as the SQL side reads them: one item per
// filtered dimension, matched by field name, holding its values as
// published properties. The engine export, the dialogs and the history
// belong to the report window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vqclass.h"
#include "rtl/classes.h"
#include "rtl/datetime.h"

namespace vq {

class TStringList;

class TFilterItem : public TPersistent {
  VQ_OBJECT(TFilterItem, TPersistent)

 public:
  TFilterItem() = default;
  // The values the statement is generated with before the real ones are
  // known; kinds without placeholders keep their values.
  virtual void SetPlaceholders() {}
  // Back from the engine; the SQL side keeps the values as they are.
  virtual void ReadBack() {}

  std::string FFieldName;
};

class TDateFilterItem : public TFilterItem {
  VQ_OBJECT(TDateFilterItem, TFilterItem)

 public:
  // Today and the day before.
  TDateFilterItem();
  void SetPlaceholders() override;

  TDateTime FStartDate{}, FEndDate{};
  std::string FStartParameter, FEndParameter;
};

class TTimeFilterItem : public TFilterItem {
  VQ_OBJECT(TTimeFilterItem, TFilterItem)

 public:
  TDateTime FStartTime{}, FEndTime{};
  std::string FStartParameter, FEndParameter;
};

class TDateTimeFilterItem : public TFilterItem {
  VQ_OBJECT(TDateTimeFilterItem, TFilterItem)

 public:
  // Now and a day before.
  TDateTimeFilterItem();

  TDateTime FStartDateTime{}, FEndDateTime{};
  std::string FStartParameter, FEndParameter;
};

class TRangeIntFilterItem : public TFilterItem {
  VQ_OBJECT(TRangeIntFilterItem, TFilterItem)

 public:
  int64_t FStartValue = 0, FEndValue = 0;
};

class TRangeFloatFilterItem : public TFilterItem {
  VQ_OBJECT(TRangeFloatFilterItem, TFilterItem)

 public:
  double FStartValue = 0, FEndValue = 0;
};

class TRangeFilterItem : public TFilterItem {
  VQ_OBJECT(TRangeFilterItem, TFilterItem)

 public:
  std::string FStartValue, FEndValue;
};

class TMiscFilterItem : public TFilterItem {
  VQ_OBJECT(TMiscFilterItem, TFilterItem)

 public:
  void SetPlaceholders() override { FValue = "[" + FFieldName + "]"; }
  std::string FValue;
};

class TMiscSQLFilterItem : public TFilterItem {
  VQ_OBJECT(TMiscSQLFilterItem, TFilterItem)

 public:
  void SetPlaceholders() override { FValue = "[" + FFieldName + "]"; }
  std::string FValue;
};

class TCheckBoxFilterItem : public TFilterItem {
  VQ_OBJECT(TCheckBoxFilterItem, TFilterItem)

 public:
  bool FChecked = false;
};

// A choice among the values of a dictionary dimension.
class TOLAPDictFilterItem : public TFilterItem {
  VQ_OBJECT(TOLAPDictFilterItem, TFilterItem)

 public:
  TOLAPDictFilterItem();
  ~TOLAPDictFilterItem() override;
  TStringList* GetSelectedItems() const { return selected_.get(); }
  void SetSelectedItems(TStringList* value);

 private:
  std::unique_ptr<TStringList> selected_;
};

class TNewDictFilterItem : public TFilterItem {
  VQ_OBJECT(TNewDictFilterItem, TFilterItem)

 public:
  std::string FValue;
};

// The filter items of a report, owned, in order.
class TFilterItems {
 public:
  TFilterItem* Add(std::unique_ptr<TFilterItem> item);
  int32_t Count() const { return int32_t(items_.size()); }
  TFilterItem* FilterItem(int32_t index) const { return items_.at(size_t(index)).get(); }
  // The first item of that field name (without regard to case); null when none.
  TFilterItem* FindByFieldName(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<TFilterItem>> items_;
};

}  // namespace vq
