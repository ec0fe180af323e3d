// Named classifier items that the cash screen draws as buttons (picture,
// colours, button style) and those that are sold only within a sales period
// and an availability schedule.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/namedclassifier.h"
#include "rtl/datetime.h"

namespace vq {

class TCustomVisualNamedClassifierItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TCustomVisualNamedClassifierItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  virtual std::string GetVisualText() { return GetItemName(); }
  virtual vcl::TColor GetBColor() const { return FBColor; }
  virtual vcl::TColor GetTextColor() const { return FTextColor; }
  virtual TButtonStyle GetVisualFlags() const { return FVisualFlags; }
  virtual TImageIndex GetVisualType_Image() const { return FImage; }
  virtual void SetVisualType_Image(TImageIndex value) { FImage = value; }

  TImageIndex FImage{0};
  vcl::TColor FBColor{clNoColor};
  vcl::TColor FTextColor{clNoColor};
  TButtonStyle FVisualFlags = bsPictureTop;
};

class TVisualNamedClassifierItem : public TCustomVisualNamedClassifierItem {
  VQ_OBJECT(TVisualNamedClassifierItem, TCustomVisualNamedClassifierItem)

 public:
  using TCustomVisualNamedClassifierItem::TCustomVisualNamedClassifierItem;
};

// A visual item with sales terms: the period [StartSale, StopSale) bounded
// by the flags that are set, a right level and an availability schedule.
class TVisualSalesClassifierItem : public TVisualNamedClassifierItem {
  VQ_OBJECT(TVisualSalesClassifierItem, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  // A new item that is not a copy starts its period now.
  void InitNew() override;
  // Not before StartSale with soCheckStart, and before StopSale with soCheckEnd.
  bool InSalesPeriod(TDateTime moment) const;
  // In the sales period and available at the sale point (the availability schedules).
  bool IsOnSale(int32_t salePoint, TDateTime moment);
  // The sign rule of its dish or modifier prices: whether they may be below
  // zero. Not by default; the classes that allow it say so.
  virtual bool PriceMayBeNegative() const { return false; }
  bool GetUseStartSale() const { return FSalesFlag.Contains(soCheckStart); }
  void SetUseStartSale(bool value) { SetSalesFlag(soCheckStart, value); }
  bool GetUseStopSale() const { return FSalesFlag.Contains(soCheckEnd); }
  void SetUseStopSale(bool value) { SetSalesFlag(soCheckEnd, value); }

  TSalesOptions FSalesFlag;
  TDateTime FStartSale{};
  TDateTime FStopSale{};
  int16_t FRightLvl = 0;
  TAvailabilitySchedule FAvailabilitySchedule{0};

 private:
  void SetSalesFlag(TSalesOption option, bool on);
};

}  // namespace vq
