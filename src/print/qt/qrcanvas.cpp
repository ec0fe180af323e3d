#include "print/qt/qrcanvas.h"

#include <QImage>
#include <QPainter>

#include "print/qrcode.h"

namespace vq {

void TQRCode2Canvas::Clear(QPainter& canvas, const QRect& rect) {
  canvas.setPen(Qt::white);
  canvas.setBrush(Qt::white);
  canvas.fillRect(rect, Qt::white);
}

void TQRCode2Canvas::Draw(const std::string& text, QPainter& canvas, uint8_t level, const QRect& rect) {
  Clear(canvas, rect);
  if (text.empty()) return;
  const TQRcode symbol(text, level);
  if (symbol.Size() == 0) throw EQRCodeException("QR Code generator exception: " + std::to_string(kNoSymbol));
  const int width = rect.width() / symbol.Size();
  const int height = rect.height() / symbol.Size();
  canvas.save();
  canvas.translate(rect.topLeft());
  for (int x = 0; x < symbol.Size(); ++x)
    for (int y = 0; y < symbol.Size(); ++y) DrawModule(canvas, x, y, symbol.IsDark(y, x), width, height);
  canvas.restore();
}

void TQRCode2Canvas::DrawModule(QPainter& canvas, int column, int row, bool dark, int width, int height) {
  canvas.fillRect(QRect(width * column, height * row, width, height), dark ? Qt::black : Qt::white);
}

QImage QRCodePicture(const std::string& text, uint8_t level, int width, int height) {
  if (text.empty() || width <= 0 || height <= 0) return {};
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  TQRCode2Canvas::Draw(text, painter, level, QRect(0, 0, width, height));
  return picture;
}

}  // namespace vq
