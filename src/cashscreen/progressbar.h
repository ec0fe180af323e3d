// The cash-screen progress bar: a font panel filled from the left in its
// selection colour up to Position within Min..Max, with a percentage caption.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "cashscreen/bpanels.h"

namespace vq {

class TGProgressBar : public TGFontPanel {
  VQ_OBJECT(TGProgressBar, TGFontPanel)

 public:
  explicit TGProgressBar(TComponent* owner = nullptr);

  std::int32_t Min() const { return min_; }
  // Raises Max to at least the value and resets Position.
  void SetMin(std::int32_t value);
  std::int32_t Max() const { return max_; }
  // Lowers Min to at most the value and resets Position.
  void SetMax(std::int32_t value);
  std::int32_t Position() const { return position_; }
  // Capped at the upper bound (Max, or the width while Max is 0); no lower cap.
  void SetPosition(std::int32_t value);
  screen::TColor SelColor() const { return screen::TColor(selColor_); }
  void SetSelColor(screen::TColor value);
  bool ShowText() const { return showText_; }
  void SetShowText(bool value);
  // A format with one string argument, the percentage ("%0:S%%").
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value);

  // Max, or the width while Max is 0.
  std::int32_t UpperBound() const { return max_ != 0 ? max_ : Width(); }
  // The filled pixels from the left edge: none for an upper bound of 0.
  std::int32_t FilledWidth() const;
  // Position as a whole percentage of Max - Min; 0 when they are equal.
  std::int32_t Percent() const;
  // The caption drawn while ShowText is on.
  std::string CaptionText() const;

  void PaintContent() override;

 private:
  std::int32_t min_ = 0, max_ = 0, position_ = 0;
  std::int32_t selColor_;
  bool showText_ = false;
  std::string text_ = "%0:S%%";
};

}  // namespace vq
