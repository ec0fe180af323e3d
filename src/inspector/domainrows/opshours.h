// A restaurant's operational hours: a period linked from the restaurant,
// with one detail per weekday holding the opening and closing time. The
// link row offers "Create new schedule..." and expands into seven day rows,
// each editing its day's times through the time-range editor. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "domain/settings/periods.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/links/linkprop.h"

namespace vq {

// Milliseconds after midnight as a time of day, and back to whole
// milliseconds (ERangeError outside 32 bits).
double MillisecondsToDays(int32_t milliseconds);
int32_t DaysToMilliseconds(double days);

// The two times of a time range, calling back before a read and after a write.
class TTimeValue : public TPersistent {
  VQ_OBJECT(TTimeValue, TPersistent)

 public:
  double GetStartTime();
  void SetStartTime(double value);
  double GetEndTime();
  void SetEndTime(double value);
  std::function<void(TTimeValue&)> OnChange, OnRead;
  double StartTime = 0, EndTime = 0;

 private:
  void Read();
  void Changed();
  bool busy_ = false;
};

// Two time cells (start, end) over a value of its own, shown as the row's
// two sub-rows; a sub-row is read-only while the row is.
class TTimeEditor : public TvqMultiPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TTimeEditor, TvqMultiPropertyEditor);
  TTimeEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  bool HasAttribute(int attribute) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  virtual void LoadValue(TTimeValue& value) {}
  virtual void StoreValue(TTimeValue& value) {}
  TTimeValue& TimeValue() { return value_; }

 private:
  TTimeValue value_;
};

// The day of a restaurant's operational hours.
class TPropEditOneDayHoursValue : public TTimeEditor {
  VQ_PROPERTY_EDITOR_CLASS(TPropEditOneDayHoursValue, TTimeEditor);
  TPropEditOneDayHoursValue(TObject* owner, int count, TvqPropertyEditor* parent);
  TPropEditOneDayHoursValue(TvqPropertyEditor* parent, TVQ7DayOfWeek day);
  void GetName(std::string& name) override;
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void LoadValue(TTimeValue& value) override;
  void StoreValue(TTimeValue& value) override;
  // The detail of exactly this day in the restaurant's hours, or null.
  TPeriodDetail* FindDetail();
  TVQ7DayOfWeek Day = dwSunday;
};

class TPropEditOperationalHours : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditOperationalHours, TRefProperty);
  static constexpr int32_t kCreateNewSchedule = -1;
  bool HasAttribute(int attribute) override;
  TClass GetItemClass() override;
  void AdjustComboItems(TRefComboItems& items) override;
  void SetRefValue(int32_t value) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  // A new period named after the first inspected restaurant in period
  // group 1; its ident, or value unchanged without a restaurant.
  int32_t CreatePeriodForRestaurant(int32_t value);
};

void RegisterOperationalHoursEditors();

}  // namespace vq
