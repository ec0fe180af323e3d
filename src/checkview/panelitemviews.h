// The view items of the notice panel (waiter messages) and of the
// reservation chart (table lines and their cells). The line number they
// give picks the line format that draws an item, so a reservation spanning
// N hours can have a format N cells wide. GUI thread only.
#pragma once

#include <cstdint>

#include "checkview/chvtypes.h"

namespace vq {

class TVwNoticeItem : public TVwCheckItem {
  VQ_OBJECT(TVwNoticeItem, TVwCheckItem)

 public:
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwReservChartLine : public TVwCheckItem {
  VQ_OBJECT(TVwReservChartLine, TVwCheckItem)

 public:
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 3; }
};

class TVwReservChartPeriodItem : public TVwCheckItem {
  VQ_OBJECT(TVwReservChartPeriodItem, TVwCheckItem)

 public:
  bool Suitable(TObject* obj) const override;
  // 4 for the table cell; 5 + 2 x span for a paid reservation, 4 + 2 x span
  // for a reservation, 5 (vacant) otherwise or for a span outside 1..15.
  // The bound item must be a chart cell (EInvalidCast otherwise).
  std::uint8_t GetLineNo() override;
};

// Registers the view items of button lines, awards, notices and the
// reservation chart.
void RegisterPanelViewItems();

}  // namespace vq
