// The small value editors of the report filter rows: a date range, a
// date-time range (dates and times apart), an integer range, a float range
// and a text. Each editor owns one value object with a row per published
// value; every setter of a value object stores its value and then fires
// OnChange, which the filter rows use to write the values back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "inspector/editors/stdeditors.h"
#include "rtl/classes.h"

namespace vq {

// A value object: fires OnChange after each stored value.
template <class Self>
class TFilterValue : public TPersistent {
 public:
  std::function<void(Self&)> OnChange;

 protected:
  template <class T, class V>
  void Store(T& field, V value) {
    field = value;
    if (OnChange) OnChange(static_cast<Self&>(*this));
  }
};

class TDatesRangeValues : public TFilterValue<TDatesRangeValues> {
  VQ_OBJECT(TDatesRangeValues, TPersistent)

 public:
  double GetFromDate() const { return FromDate; }
  void SetFromDate(double value) { Store(FromDate, value); }
  double GetTillDate() const { return TillDate; }
  void SetTillDate(double value) { Store(TillDate, value); }
  double FromDate = 0, TillDate = 0;
};

class TDateTimeRangeValues : public TFilterValue<TDateTimeRangeValues> {
  VQ_OBJECT(TDateTimeRangeValues, TPersistent)

 public:
  double GetStartDate() const { return StartDate; }
  void SetStartDate(double value) { Store(StartDate, value); }
  double GetStartTime() const { return StartTime; }
  void SetStartTime(double value) { Store(StartTime, value); }
  double GetEndDate() const { return EndDate; }
  void SetEndDate(double value) { Store(EndDate, value); }
  double GetEndTime() const { return EndTime; }
  void SetEndTime(double value) { Store(EndTime, value); }
  double StartDate = 0, StartTime = 0, EndDate = 0, EndTime = 0;
};

class TRangeIntValue : public TFilterValue<TRangeIntValue> {
  VQ_OBJECT(TRangeIntValue, TPersistent)

 public:
  int64_t GetStartValue() const { return StartValue; }
  void SetStartValue(int64_t value) { Store(StartValue, value); }
  int64_t GetEndValue() const { return EndValue; }
  void SetEndValue(int64_t value) { Store(EndValue, value); }
  int64_t StartValue = 0, EndValue = 0;
};

class TRangeFloatValue : public TFilterValue<TRangeFloatValue> {
  VQ_OBJECT(TRangeFloatValue, TPersistent)

 public:
  double GetStartValue() const { return StartValue; }
  void SetStartValue(double value) { Store(StartValue, value); }
  double GetEndValue() const { return EndValue; }
  void SetEndValue(double value) { Store(EndValue, value); }
  double StartValue = 0, EndValue = 0;
};

class TStringValue : public TFilterValue<TStringValue> {
  VQ_OBJECT(TStringValue, TPersistent)

 public:
  std::string GetStringValue() const { return StringValue; }
  void SetStringValue(const std::string& value) { Store(StringValue, value); }
  std::string StringValue;
};

// A multi-row editor over a value object of its own: one sub-editor per
// published value, in declaration order, shown as the row's children.
// Values() is the object.
template <class V>
class TFilterValueEditor : public TvqMultiPropertyEditor {
 public:
  TFilterValueEditor(TObject* owner, int count, TvqPropertyEditor* parent)
      : TvqMultiPropertyEditor(owner, count, parent) {}
  V& Values() { return values_; }

  bool HasAttribute(int attribute) override {
    return attribute == paSubProperties || TvqMultiPropertyEditor::HasAttribute(attribute);
  }
  // The child rows: editors like the own sub-editors, owned by the rows.
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override {
    for (size_t i = 0; i < makers_.size(); ++i) {
      TvqPropertyEditor* e = makers_[i](owner, this);
      e->SetPropEntry(0, &values_, GetEditor(int(i))->GetPropInfo());
      proc(e);
    }
  }

 protected:
  template <class E>
  void AddValueEditor(const char* name) {
    TvqPropertyEditor* e = AddEditor(new E(GetOwner(), 1, this));
    e->SetPropEntry(0, &values_, V::StaticClass()->FindProperty(name));
    makers_.push_back(
        [](TObject* owner, TvqPropertyEditor* parent) -> TvqPropertyEditor* { return new E(owner, 1, parent); });
  }

 private:
  V values_;
  std::vector<TvqPropertyEditor* (*)(TObject*, TvqPropertyEditor*)> makers_;
};

class TDatesRangeEditor : public TFilterValueEditor<TDatesRangeValues> {
  VQ_PROPERTY_EDITOR_CLASS(TDatesRangeEditor, TvqMultiPropertyEditor);
  TDatesRangeEditor(TObject* owner, int count, TvqPropertyEditor* parent);
};

class TDateTimeRangeEditor : public TFilterValueEditor<TDateTimeRangeValues> {
  VQ_PROPERTY_EDITOR_CLASS(TDateTimeRangeEditor, TvqMultiPropertyEditor);
  TDateTimeRangeEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  // "start date start time - end date end time".
  void GetValueText(std::string& text) override;
};

class TRangeIntEditor : public TFilterValueEditor<TRangeIntValue> {
  VQ_PROPERTY_EDITOR_CLASS(TRangeIntEditor, TvqMultiPropertyEditor);
  TRangeIntEditor(TObject* owner, int count, TvqPropertyEditor* parent);
};

class TRangeFloatEditor : public TFilterValueEditor<TRangeFloatValue> {
  VQ_PROPERTY_EDITOR_CLASS(TRangeFloatEditor, TvqMultiPropertyEditor);
  TRangeFloatEditor(TObject* owner, int count, TvqPropertyEditor* parent);
};

class TMiscSQLEditor : public TFilterValueEditor<TStringValue> {
  VQ_PROPERTY_EDITOR_CLASS(TMiscSQLEditor, TvqMultiPropertyEditor);
  TMiscSQLEditor(TObject* owner, int count, TvqPropertyEditor* parent);
};

}  // namespace vq
