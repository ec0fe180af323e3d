// The drawing surface of the keyboard picture: the cash-screen canvas for
// fills, frames and pictures, plus what keys need beyond it: lines of text in
// the fitted fonts (font kind 9 for captions, 13 for characters), the focus
// frame, stretched pictures and the surface's resolution. A QPainter
// implementation draws; the recording one keeps the calls for tests. GUI
// thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/canvas.h"

class QPainter;

namespace vq {

class TvqKbdPanel;
class TvqKbdItem;

class TKbdCanvas {
 public:
  virtual ~TKbdCanvas() = default;
  virtual TScreenCanvas& Screen() = 0;
  // The area that needs painting, in target pixels.
  virtual TScreenRect ClipBox() = 0;
  virtual int32_t PixelsPerInchX() = 0;
  virtual int32_t PixelsPerInchY() = 0;
  virtual void FocusRect(const TScreenRect& r) = 0;
  // Lines of lineHeight pixels in the fit font fontIndex (ui/textfit.h),
  // aligned by flags (kAlignRight, kAlignHCenter, kAlignVCenter) in rect;
  // back (clNone: transparent) fills behind each line's text.
  virtual void TextLines(const std::vector<std::string>& lines, const TScreenRect& rect, int flags, int32_t lineHeight,
                         int fontIndex, TColor text, TColor back) = 0;
  // The image stretched over r; transparent leaves out its pixel (0, 0)'s colour.
  virtual void StretchImage(const TScreenRect& r, const QImage& image, bool transparent) = 0;
};

class TQtKbdCanvas : public TKbdCanvas {
 public:
  // clip is the area to paint; ppi 0 takes the painter's device's.
  TQtKbdCanvas(QPainter& painter, const TScreenRect& clip, int32_t ppiX = 0, int32_t ppiY = 0);
  ~TQtKbdCanvas() override;
  TScreenCanvas& Screen() override { return *screen_; }
  TScreenRect ClipBox() override { return clip_; }
  int32_t PixelsPerInchX() override { return ppiX_; }
  int32_t PixelsPerInchY() override { return ppiY_; }
  void FocusRect(const TScreenRect& r) override;
  void TextLines(const std::vector<std::string>& lines, const TScreenRect& rect, int flags, int32_t lineHeight,
                 int fontIndex, TColor text, TColor back) override;
  void StretchImage(const TScreenRect& r, const QImage& image, bool transparent) override;

 private:
  QPainter& painter_;
  std::unique_ptr<TScreenCanvas> screen_;
  TScreenRect clip_;
  int32_t ppiX_;
  int32_t ppiY_;
};

// Keeps every call; the screen part is a TRecordingCanvas.
class TRecordingKbdCanvas : public TKbdCanvas {
 public:
  struct TText {
    std::vector<std::string> Lines;
    TScreenRect Rect;
    int Flags = 0;
    int32_t LineHeight = 0;
    int Font = 0;
    TColor Color = 0;
    TColor Back = 0;
  };
  struct TStretch {
    TScreenRect Rect;
    bool Transparent = false;
  };
  explicit TRecordingKbdCanvas(const TScreenRect& clip = {0, 0, 100000, 100000}, int32_t ppi = 96)
      : clip_(clip), ppi_(ppi) {}
  TScreenCanvas& Screen() override { return screen_; }
  TScreenRect ClipBox() override { return clip_; }
  int32_t PixelsPerInchX() override { return ppi_; }
  int32_t PixelsPerInchY() override { return ppi_; }
  void FocusRect(const TScreenRect& r) override { Focus.push_back(r); }
  void TextLines(const std::vector<std::string>& lines, const TScreenRect& rect, int flags, int32_t lineHeight,
                 int fontIndex, TColor text, TColor back) override {
    Texts.push_back({lines, rect, flags, lineHeight, fontIndex, text, back});
  }
  void StretchImage(const TScreenRect& r, const QImage&, bool transparent) override {
    Images.push_back({r, transparent});
  }

  TRecordingCanvas& Recorded() { return screen_; }
  std::vector<TText> Texts;
  std::vector<TScreenRect> Focus;
  std::vector<TStretch> Images;

 private:
  TRecordingCanvas screen_;
  TScreenRect clip_;
  int32_t ppi_;
};

// The whole picture as printed at ppi into an image of the content size
// (24 bits, white), for saving and previews.
QImage PaintKbdImage(TvqKbdPanel& panel, int32_t ppi);
// The drag image of a key: painted unselected at its display size plus 1.
QImage KbdDragImage(TvqKbdPanel& panel, const TvqKbdItem& item);

}  // namespace vq
