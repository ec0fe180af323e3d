#include "olap/filteritems.h"

#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

TDateFilterItem::TDateFilterItem() {
  FEndDate = Date();
  FStartDate = FEndDate - 1;
}

// The two days the builder recognises and replaces by the real bounds.
void TDateFilterItem::SetPlaceholders() {
  FStartDate = TDateTime(-2.0);
  FEndDate = TDateTime(-1.0);
}

TDateTimeFilterItem::TDateTimeFilterItem() {
  FEndDateTime = Now();
  FStartDateTime = FEndDateTime - 1;
}

TOLAPDictFilterItem::TOLAPDictFilterItem() : selected_(std::make_unique<TStringList>()) {}
TOLAPDictFilterItem::~TOLAPDictFilterItem() = default;
void TOLAPDictFilterItem::SetSelectedItems(TStringList* value) { selected_->Assign(value); }

TFilterItem* TFilterItems::Add(std::unique_ptr<TFilterItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

TFilterItem* TFilterItems::FindByFieldName(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->FFieldName, name)) return item.get();
  return nullptr;
}

VQ_BEGIN_CLASS(TFilterItem)
VQ_PROP(FieldName, &Self::FFieldName, &Self::FFieldName);
VQ_END_CLASS
VQ_BEGIN_CLASS(TDateFilterItem)
VQ_PROP(StartDate, &Self::FStartDate, &Self::FStartDate);
VQ_PROP(EndDate, &Self::FEndDate, &Self::FEndDate);
VQ_PROP(StartParameter, &Self::FStartParameter, &Self::FStartParameter);
VQ_PROP(EndParameter, &Self::FEndParameter, &Self::FEndParameter);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTimeFilterItem)
VQ_PROP(StartTime, &Self::FStartTime, &Self::FStartTime);
VQ_PROP(EndTime, &Self::FEndTime, &Self::FEndTime);
VQ_PROP(StartParameter, &Self::FStartParameter, &Self::FStartParameter);
VQ_PROP(EndParameter, &Self::FEndParameter, &Self::FEndParameter);
VQ_END_CLASS
VQ_BEGIN_CLASS(TDateTimeFilterItem)
VQ_PROP(StartDateTime, &Self::FStartDateTime, &Self::FStartDateTime);
VQ_PROP(EndDateTime, &Self::FEndDateTime, &Self::FEndDateTime);
VQ_PROP(StartParameter, &Self::FStartParameter, &Self::FStartParameter);
VQ_PROP(EndParameter, &Self::FEndParameter, &Self::FEndParameter);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeIntFilterItem)
VQ_PROP(StartValue, &Self::FStartValue, &Self::FStartValue);
VQ_PROP(EndValue, &Self::FEndValue, &Self::FEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeFloatFilterItem)
VQ_PROP(StartValue, &Self::FStartValue, &Self::FStartValue);
VQ_PROP(EndValue, &Self::FEndValue, &Self::FEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeFilterItem)
VQ_PROP(StartValue, &Self::FStartValue, &Self::FStartValue);
VQ_PROP(EndValue, &Self::FEndValue, &Self::FEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TMiscFilterItem)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TMiscSQLFilterItem)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TCheckBoxFilterItem)
VQ_PROP(Checked, &Self::FChecked, &Self::FChecked);
VQ_END_CLASS
VQ_BEGIN_CLASS(TOLAPDictFilterItem)
VQ_PROP(SelectedItems, &Self::GetSelectedItems, &Self::SetSelectedItems);
VQ_END_CLASS
VQ_BEGIN_CLASS(TNewDictFilterItem)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS

}  // namespace vq
