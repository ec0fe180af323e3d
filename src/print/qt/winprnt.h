// The page image printer: draws a page buffer as the text printer would
// print it (double width and height, colours, fonts per charset), on a
// QImage. Needs a QGuiApplication; GUI thread only.
#pragma once

#include <memory>

#include "print/pdprnt.h"

class QImage;

namespace vq {

// A drawn page.
class TPageImage : public TPagePicture {
 public:
  explicit TPageImage(const QImage& image);
  ~TPageImage() override;
  const QImage& Image() const { return *image_; }

 private:
  std::unique_ptr<QImage> image_;
};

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
