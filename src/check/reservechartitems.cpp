#include "check/reservechartitems.h"

#include "domain/halls/halls.h"

namespace vq {

int32_t TReserveChartPeriodItem::GetRefColNum() const { return kTablesRefNo; }

TReserveChartLine::TReserveChartLine(int32_t tableIdent) : FItems(std::make_unique<TReserveChartPeriodItems>()) {
  Sifr = tableIdent;
  RegisterSubList(FItems.get());
  for (int32_t i = 0; i <= kHours; ++i) FItems->Add(new TReserveChartPeriodItem());
  ObjectAs<TReserveChartPeriodItem>(FItems->Items(0))->Sifr = tableIdent;
}

TReserveChartLine::~TReserveChartLine() = default;

int32_t TReserveChartLine::GetRefColNum() const { return kTablesRefNo; }

VQ_BEGIN_CLASS(TReserveChartPeriodItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReserveChartPeriodItem)
VQ_PROP(Reserved, &Self::Reserved, &Self::Reserved);
VQ_PROP(Paid, &Self::Paid, &Self::Paid);
VQ_PROP(Holder, &Self::Holder, &Self::Holder);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(GuestCnt, &Self::GuestCnt, &Self::GuestCnt);
VQ_PROP(OrderSum, &Self::OrderSum, &Self::OrderSum);
VQ_END_CLASS

VQ_BEGIN_CLASS(TReserveChartLine)
VQ_PROP(Items, &Self::GetItems, nullptr);
VQ_END_CLASS

}  // namespace vq
