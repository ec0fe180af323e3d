#include "cashscreen/canvas.h"

#include <algorithm>

#include "cashscreen/gfonts.h"

namespace vq {

TScreenRect TScreenRect::Intersect(const TScreenRect& o) const {
  TScreenRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

void SubtractRect(TScreenRegion& region, const TScreenRect& cut) {
  if (cut.IsEmpty()) return;
  TScreenRegion out;
  out.reserve(region.size() + 4);
  for (const TScreenRect& r : region) {
    const TScreenRect in = r.Intersect(cut);
    if (in.IsEmpty()) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces around the cut: above, below, left and right of it.
    if (in.Top > r.Top) out.push_back({r.Left, r.Top, r.Right, in.Top});
    if (in.Bottom < r.Bottom) out.push_back({r.Left, in.Bottom, r.Right, r.Bottom});
    if (in.Left > r.Left) out.push_back({r.Left, in.Top, in.Left, in.Bottom});
    if (in.Right < r.Right) out.push_back({in.Right, in.Top, r.Right, in.Bottom});
  }
  region = std::move(out);
}

TScreenRegion IntersectRegion(const TScreenRegion& region, const TScreenRect& with) {
  TScreenRegion out;
  for (const TScreenRect& r : region) {
    const TScreenRect in = r.Intersect(with);
    if (!in.IsEmpty()) out.push_back(in);
  }
  return out;
}

std::int32_t Utf8CharCount(const std::string& text) {
  std::int32_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

TScreenSize FixedGlyphExtent(const TGFont& font, const std::string& text) {
  const int h = RealisedPixelHeight(font.FontType());
  return {Utf8CharCount(text) * ((h + 1) / 2), h};
}

void TScreenCanvas::FillStripes(const TScreenRect& r, const std::vector<TColor>& colours, bool vertical) {
  for (size_t i = 0; i < colours.size(); ++i) {
    const auto at = static_cast<std::int32_t>(i);
    if (vertical)
      FillRect({r.Left, r.Top + at, r.Right, r.Top + at + 1}, colours[i]);
    else
      FillRect({r.Left + at, r.Top, r.Left + at + 1, r.Bottom}, colours[i]);
  }
}

void TRecordingCanvas::FillRect(const TScreenRect& r, TColor rgb) {
  Calls.push_back({TCanvasCall::Fill, r, rgb, 0, 0, {}});
}
void TRecordingCanvas::FrameRect(const TScreenRect& r, TColor rgb) {
  Calls.push_back({TCanvasCall::Frame, r, rgb, 0, 0, {}});
}
void TRecordingCanvas::TextOut(std::int32_t x, std::int32_t y, const TScreenRect& clip, const std::string& text,
                               const TGFont& font, TColor rgb) {
  Calls.push_back({TCanvasCall::TextOut, clip, rgb, x, y, text, font.FontType(), font.RealisedBold()});
}
TScreenSize TRecordingCanvas::TextExtent(const TGFont& font, const std::string& text) {
  return FixedGlyphExtent(font, text);
}
void TRecordingCanvas::DrawPicture(std::int32_t x, std::int32_t y, const TScreenRect& clip, tNewReusableBitmap&, bool) {
  Calls.push_back({TCanvasCall::Picture, clip, 0, x, y, {}});
}
void TRecordingCanvas::Checker(const TScreenRect& r, TColor rgb) {
  Calls.push_back({TCanvasCall::Checker, r, rgb, 0, 0, {}});
}

}  // namespace vq
