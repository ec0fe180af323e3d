#include "checkview/panelitemviews.h"

#include "check/noticepanelitems.h"
#include "check/reservechartitems.h"
#include "checkview/awpenbtn.h"
#include "checkview/btnlineviews.h"
#include "rtl/sysutils.h"

namespace vq {

bool TVwNoticeItem::Suitable(TObject* obj) const { return ObjectAs<TNoticeItem>(obj) != nullptr; }

std::uint8_t TVwNoticeItem::GetLineNo() { return ObjectAs<TNoticeItem>(Item) ? 1 : 0; }

bool TVwReservChartLine::Suitable(TObject* obj) const { return ObjectAs<TReserveChartLine>(obj) != nullptr; }

bool TVwReservChartPeriodItem::Suitable(TObject* obj) const {
  return ObjectAs<TReserveChartPeriodItem>(obj) != nullptr;
}

std::uint8_t TVwReservChartPeriodItem::GetLineNo() {
  auto* cell = ObjectAs<TReserveChartPeriodItem>(Item);
  if (!cell) throw EInvalidCast("Invalid class typecast");
  if (cell->Sifr != 0) return 4;
  if (cell->Span < 1 || cell->Span > TReserveChartLine::kHours) return 5;
  if (cell->Paid) return static_cast<std::uint8_t>(5 + 2 * cell->Span);
  if (cell->Reserved) return static_cast<std::uint8_t>(4 + 2 * cell->Span);
  return 5;
}

void RegisterPanelViewItems() {
  RegisterButtonLineViewItems();
  RegisterVwItemClasses({TVwAwardPenaltyBtnLine::StaticClass(), TVwNoticeItem::StaticClass(),
                         TVwReservChartLine::StaticClass(), TVwReservChartPeriodItem::StaticClass()});
}

VQ_BEGIN_CLASS(TVwNoticeItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwReservChartLine)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVwReservChartPeriodItem)
VQ_END_CLASS

}  // namespace vq
