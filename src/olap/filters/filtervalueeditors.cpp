#include "olap/filters/filtervalueeditors.h"

#include "rtl/typinfo.h"

namespace vq {

TDatesRangeEditor::TDatesRangeEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TFilterValueEditor(owner, count, parent) {
  AddValueEditor<TvqDateProperty>("FromDate");
  AddValueEditor<TvqDateProperty>("TillDate");
}

TDateTimeRangeEditor::TDateTimeRangeEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TFilterValueEditor(owner, count, parent) {
  AddValueEditor<TvqDateProperty>("StartDate");
  AddValueEditor<TvqTimeProperty>("StartTime");
  AddValueEditor<TvqDateProperty>("EndDate");
  AddValueEditor<TvqTimeProperty>("EndTime");
}

void TDateTimeRangeEditor::GetValueText(std::string& text) {
  const auto cell = [this](int index) { return GetEditor(index)->Value(); };
  text = cell(0) + " " + cell(1) + " - " + cell(2) + " " + cell(3);
}

TRangeIntEditor::TRangeIntEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TFilterValueEditor(owner, count, parent) {
  AddValueEditor<TvqInt64Property>("StartValue");
  AddValueEditor<TvqInt64Property>("EndValue");
}

TRangeFloatEditor::TRangeFloatEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TFilterValueEditor(owner, count, parent) {
  AddValueEditor<TvqFloatProperty>("StartValue");
  AddValueEditor<TvqFloatProperty>("EndValue");
}

TMiscSQLEditor::TMiscSQLEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TFilterValueEditor(owner, count, parent) {
  AddValueEditor<TvqStringProperty>("StringValue");
}

VQ_BEGIN_CLASS(TDatesRangeValues)
VQ_PROP_T(FromDate, TypeInfo_TDate(), &Self::GetFromDate, &Self::SetFromDate);
VQ_PROP_T(TillDate, TypeInfo_TDate(), &Self::GetTillDate, &Self::SetTillDate);
VQ_END_CLASS
VQ_BEGIN_CLASS(TDateTimeRangeValues)
VQ_PROP_T(StartDate, TypeInfo_TDate(), &Self::GetStartDate, &Self::SetStartDate);
VQ_PROP_T(StartTime, TypeInfo_TTime(), &Self::GetStartTime, &Self::SetStartTime);
VQ_PROP_T(EndDate, TypeInfo_TDate(), &Self::GetEndDate, &Self::SetEndDate);
VQ_PROP_T(EndTime, TypeInfo_TTime(), &Self::GetEndTime, &Self::SetEndTime);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeIntValue)
VQ_PROP(StartValue, &Self::GetStartValue, &Self::SetStartValue);
VQ_PROP(EndValue, &Self::GetEndValue, &Self::SetEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeFloatValue)
VQ_PROP(StartValue, &Self::GetStartValue, &Self::SetStartValue);
VQ_PROP(EndValue, &Self::GetEndValue, &Self::SetEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TStringValue)
VQ_PROP(StringValue, &Self::GetStringValue, &Self::SetStringValue);
VQ_END_CLASS

}  // namespace vq
