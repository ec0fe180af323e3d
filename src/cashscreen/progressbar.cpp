#include "cashscreen/progressbar.h"

#include <algorithm>

#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {
constexpr std::int32_t kHighlight = static_cast<std::int32_t>(0x8000000D);
}  // namespace

TGProgressBar::TGProgressBar(TComponent* owner) : TGFontPanel(owner), selColor_(kHighlight) {
  SetHorAlign(thCenter);
  SetVerAlign(tvCenter);
}

void TGProgressBar::SetMin(std::int32_t value) {
  if (value == min_) return;
  min_ = value;
  max_ = std::max(max_, min_);
  position_ = 0;
  Repaint();
}

void TGProgressBar::SetMax(std::int32_t value) {
  if (value == max_) return;
  max_ = value;
  min_ = std::min(min_, max_);
  position_ = 0;
  Repaint();
}

void TGProgressBar::SetPosition(std::int32_t value) {
  value = std::min(value, UpperBound());
  if (value == position_) return;
  position_ = value;
  Repaint();
}

void TGProgressBar::SetSelColor(screen::TColor value) {
  selColor_ = value.Value();
  Repaint();
}

void TGProgressBar::SetShowText(bool value) {
  showText_ = value;
  Repaint();
}

void TGProgressBar::SetText(const std::string& value) {
  text_ = value;
  Repaint();
}

std::int32_t TGProgressBar::FilledWidth() const {
  const std::int64_t upper = UpperBound();
  if (upper <= 0) return 0;
  const std::int64_t filled = std::int64_t(std::max(min_, position_)) * Width() / upper;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(filled, 0, Width()));
}

std::int32_t TGProgressBar::Percent() const {
  if (max_ == min_) return 0;
  return static_cast<std::int32_t>(std::int64_t(position_) * 100 / (std::int64_t(max_) - min_));
}

std::string TGProgressBar::CaptionText() const { return Format(text_, {TVarRec(IntToStr(Percent()))}); }

void TGProgressBar::PaintContent() {
  TGFontPanel::PaintContent();
  ClipToClientRect();
  const std::int32_t filled = FilledWidth();
  const std::int32_t none = static_cast<std::int32_t>(clNone);
  FillRectClipped(0, 0, filled, Height(), static_cast<std::int32_t>(ResolveColor(selColor_, none)));
  FillRectClipped(filled, 0, Width() - filled, Height(), static_cast<std::int32_t>(ResolveColor(ColorValue(), none)));
  if (!showText_) return;
  TGFont font;
  font.AssignFont(*Font());
  const TScreenRect r = GetClientRect();
  DrawTextAligned(font, r.Left, r.Top, r.Width(), r.Height(), horAlign_, verAlign_, CaptionText());
}

VQ_BEGIN_CLASS(TGProgressBar)
VQ_PROP(horAlign, &Self::HorAlign, &Self::SetHorAlign);
VQ_PROP(verAlign, &Self::VerAlign, &Self::SetVerAlign);
VQ_PROP(Min, &Self::Min, &Self::SetMin).Default(0);
VQ_PROP(Max, &Self::Max, &Self::SetMax).Default(0);
VQ_PROP(Position, &Self::Position, &Self::SetPosition).Default(0);
VQ_PROP(SelColor, &Self::SelColor, &Self::SetSelColor);
VQ_PROP(ShowText, &Self::ShowText, &Self::SetShowText).Default(false);
VQ_PROP(Text, &Self::Text, &Self::SetText);
VQ_END_CLASS

}  // namespace vq
