// The cash-screen canvas over a QPainter, and painting a component tree into
// an image (the screen tool, screenshots, benchmarks).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>

#include "cashscreen/canvas.h"

class QPainter;

namespace vq {

class TVisualComponent;

// The same rectangle in Qt's form (left, top, width, height).
QRect ToQRect(const TScreenRect& r);

// The Qt font that realises a cash-screen font: its face at the type's pixel height.
QFont RealiseFont(const TGFont& font);

class TQtScreenCanvas : public TScreenCanvas {
 public:
  explicit TQtScreenCanvas(QPainter& painter) : painter_(painter) {}
  void FillRect(const TScreenRect& r, TColor rgb) override;
  void FrameRect(const TScreenRect& r, TColor rgb) override;
  void TextOut(std::int32_t x, std::int32_t y, const TScreenRect& clip, const std::string& text, const TGFont& font,
               TColor rgb) override;
  TScreenSize TextExtent(const TGFont& font, const std::string& text) override;
  void DrawPicture(std::int32_t x, std::int32_t y, const TScreenRect& clip, tNewReusableBitmap& picture,
                   bool transparent) override;
  void Checker(const TScreenRect& r, TColor rgb) override;
  // One image of the stripes at the area's size, copied unscaled, instead of
  // a fill per stripe.
  void FillStripes(const TScreenRect& r, const std::vector<TColor>& colours, bool vertical) override;

 private:
  QPainter& painter_;
  // The last stripes' room, kept for the next gradient (buttons share sizes).
  QImage stripes_;
};

// Measures with Qt's fonts without a device to paint on.
class TQtMeasureCanvas : public TRecordingCanvas {
 public:
  TScreenSize TextExtent(const TGFont& font, const std::string& text) override;
};

// The whole tree at the root's size.
QImage PaintScreenImage(TVisualComponent* root);

}  // namespace vq
