// The page image printer: draws a page buffer as the text printer would
// print it (double width and height, colours, fonts per charset), on a
// QImage. Needs a QGuiApplication; GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/pdprnt.h"

class QImage;
class QPainter;

namespace vq {

// A drawn line's visible text and the rectangle of the picture it fills.
struct TPageTextLine {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::u16string Text;
};

// A drawn page, with the text of its lines for a device that keeps text
// (a PDF file gets a text layer over the picture).
class TPageImage : public TPagePicture {
 public:
  explicit TPageImage(const QImage& image, std::vector<TPageTextLine> lines = {});
  ~TPageImage() override;
  const QImage& Image() const { return *image_; }
  const std::vector<TPageTextLine>& Lines() const { return lines_; }

 private:
  std::unique_ptr<QImage> image_;
  std::vector<TPageTextLine> lines_;
};

// Draws the text of the lines invisibly over a picture drawn at (0, 0) with
// painter, each stretched across its line: selectable and searchable where
// the device keeps text, nothing to see on paper.
void DrawTextLayer(QPainter& painter, const std::vector<TPageTextLine>& lines, const std::string& fontFace);

class TWinPrinter : public TPDPrinter {
  VQ_OBJECT(TWinPrinter, TPDPrinter)

 public:
  TWinPrinter();
  // Screen density in dots per inch; the screen's by default, set by tests.
  int DpiX = 96;
  int DpiY = 96;

  // A TPageImage of the buffer at `scale` percent; raises EIntOverflow when
  // the sizes overflow.
  std::unique_ptr<TPagePicture> DrawBuffer(const TOutBuffer& buffer, int scale) override;
};

}  // namespace vq
