// The one drawing surface of the cash-screen components: clipped solid fills,
// frames, aligned text in a TGFont, measurement, key-colour pictures and the
// 50 % checkerboard, in the coordinates of the screen host. A QPainter
// implementation draws (qtcanvas.h); the recording one here keeps the calls
// with fixed-width glyphs, so layout logic is testable without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/graphics.h"

namespace vq {

class TGFont;
class tNewReusableBitmap;

// A rectangle, right and bottom exclusive.
struct TScreenRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  static TScreenRect Bounds(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {x, y, x + w, y + h};
  }
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  TScreenRect Intersect(const TScreenRect& o) const;
  TScreenRect Offset(std::int32_t dx, std::int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  bool Contains(std::int32_t x, std::int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// Rectangles of a region; Subtract keeps them disjoint.
using TScreenRegion = std::vector<TScreenRect>;
void SubtractRect(TScreenRegion& region, const TScreenRect& cut);
TScreenRegion IntersectRegion(const TScreenRegion& region, const TScreenRect& with);

struct TScreenSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

class TScreenCanvas {
 public:
  virtual ~TScreenCanvas() = default;
  // Colours are RGB values (red in the low byte), already resolved.
  virtual void FillRect(const TScreenRect& r, TColor rgb) = 0;
  // A one-pixel outline of r.
  virtual void FrameRect(const TScreenRect& r, TColor rgb) = 0;
  // Text with its top-left at (x, y), drawn only inside clip.
  virtual void TextOut(std::int32_t x, std::int32_t y, const TScreenRect& clip, const std::string& text,
                       const TGFont& font, TColor rgb) = 0;
  virtual TScreenSize TextExtent(const TGFont& font, const std::string& text) = 0;
  // The picture at (x, y) inside clip; transparent leaves its key colour out
  // (the bottom-left pixel).
  virtual void DrawPicture(std::int32_t x, std::int32_t y, const TScreenRect& clip, tNewReusableBitmap& picture,
                           bool transparent) = 0;
  // A 50 % checkerboard of the colour over r (every other pixel).
  virtual void Checker(const TScreenRect& r, TColor rgb) = 0;
  // One-pixel stripes over r, colours[i] for row i (vertical) or column i;
  // the base fills each stripe with FillRect.
  virtual void FillStripes(const TScreenRect& r, const std::vector<TColor>& colours, bool vertical);
};

// What the recording canvas keeps of each call.
struct TCanvasCall {
  enum Kind { Fill, Frame, TextOut, Picture, Checker } What;
  TScreenRect Rect;  // the fill, frame or checker rectangle; the clip of text and pictures
  TColor Color = 0;
  std::int32_t X = 0, Y = 0;
  std::string Caption;
  int Font = -1;      // the font type of text
  bool Bold = false;  // whether the text was drawn bold
};

// Records every call; a glyph is (pixel height + 1) / 2 wide and the line as
// high as the font's realised pixel height.
class TRecordingCanvas : public TScreenCanvas {
 public:
  void FillRect(const TScreenRect& r, TColor rgb) override;
  void FrameRect(const TScreenRect& r, TColor rgb) override;
  void TextOut(std::int32_t x, std::int32_t y, const TScreenRect& clip, const std::string& text, const TGFont& font,
               TColor rgb) override;
  TScreenSize TextExtent(const TGFont& font, const std::string& text) override;
  void DrawPicture(std::int32_t x, std::int32_t y, const TScreenRect& clip, tNewReusableBitmap& picture,
                   bool transparent) override;
  void Checker(const TScreenRect& r, TColor rgb) override;

  std::vector<TCanvasCall> Calls;
};

// Characters (not bytes) of a UTF-8 text.
std::int32_t Utf8CharCount(const std::string& text);
// The fixed-width measure of the recording canvas.
TScreenSize FixedGlyphExtent(const TGFont& font, const std::string& text);

}  // namespace vq
