// QR Code symbols painted module by module on any QPainter: the symbol
// starts at the rectangle's top-left corner with no quiet zone, each module
// a whole number of pixels, the rest of the rectangle white. GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/sysutils.h"

class QImage;
class QPainter;
class QRect;

namespace vq {

class EQRCodeException : public Exception {
 public:
  using Exception::Exception;
};

class TQRCode2Canvas {
 public:
  // The encoder's answer when it refuses a text (too long for a symbol).
  static constexpr int kNoSymbol = -3;

  static void Clear(QPainter& canvas, const QRect& rect);
  // Raises EQRCodeException "QR Code generator exception: %d" for a text
  // the encoder refuses; an empty text leaves the rectangle white.
  static void Draw(const std::string& text, QPainter& canvas, uint8_t level, const QRect& rect);
  static void DrawModule(QPainter& canvas, int column, int row, bool dark, int width, int height);
};

// A width × height picture of the symbol, the way a QR code object prints;
// a null image for an empty text, which draws nothing.
QImage QRCodePicture(const std::string& text, uint8_t level, int width, int height);

}  // namespace vq
