// The view item of awards and penalties: a field pair "A;B" of two numeric
// properties is a progress field, coloured by how much of the limit B the
// value A reaches. GUI thread only, as every view item.
#pragma once

#include <cstdint>
#include <string>

#include "checkview/chvtypes.h"

namespace vq {

class TVwAwardPenaltyBtnLine : public TVwCheckItem {
  VQ_OBJECT(TVwAwardPenaltyBtnLine, TVwCheckItem)

 public:
  static constexpr std::int32_t kBelow30Color = 0x000000FF;
  static constexpr std::int32_t kBelow90Color = 0x0000FFFF;
  static constexpr std::int32_t kReachedColor = 0x00008000;

  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 1; }
  // Under 30 % red, under 90 % yellow, else green; a limit of 0 clears the
  // background (clNone). The font colour stays.
  void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) override;
  // A progress field only when the item's type shows a progress bar.
  bool IsFieldAllowed(const std::string& FieldName) override;
};

}  // namespace vq
