// The reservation chart of a cash station: one line per table whose cells
// are the table itself and its hours from 9 to 23, a reservation spanning
// one or more of them. Used by the thread that owns the chart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkitem.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"

namespace vq {

class TReserveChartPeriodItems : public TCheckItemList {
  VQ_OBJECT(TReserveChartPeriodItems, TCheckItemList)
};

// A cell; only the table cell (the first of a line) has a Sifr.
class TReserveChartPeriodItem : public TCheckItem {
  VQ_OBJECT(TReserveChartPeriodItem, TCheckItem)

 public:
  int32_t GetRefColNum() const override;
  // The hours the cell covers: 1..15 for a reservation, 0 in a new cell.
  int32_t Span = 0;

  bool Reserved = false;
  bool Paid = false;
  std::string Holder;
  TDateTime StartTime{0};
  int32_t GuestCnt = 0;
  TMoney OrderSum{0};
};

class TReserveChartLine : public TCheckItem {
  VQ_OBJECT(TReserveChartLine, TCheckItem)

 public:
  static constexpr int32_t kFirstHour = 9;
  static constexpr int32_t kHours = 15;

  TReserveChartLine() : TReserveChartLine(0) {}
  // The table cell and a vacant cell for each hour, all of that table.
  explicit TReserveChartLine(int32_t tableIdent);
  ~TReserveChartLine() override;
  int32_t GetRefColNum() const override;
  TReserveChartPeriodItems* GetItems() const { return FItems.get(); }

 private:
  std::unique_ptr<TReserveChartPeriodItems> FItems;
};

}  // namespace vq
