// Reads back the QR symbols a rendered picture holds, with zbar, a reader
// independent of the encoder.
#pragma once

#include <zbar.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <string>
#include <vector>

namespace vq::test {

// Texts zbar finds in the picture, framed by the quiet zone the symbol lacks.
inline std::vector<std::string> DecodeQR(const QImage& picture) {
  QImage framed(picture.width() + 80, picture.height() + 80, QImage::Format_Grayscale8);
  framed.fill(Qt::white);
  {
    QPainter p(&framed);
    p.drawImage(40, 40, picture);
  }
  std::vector<uint8_t> grey;
  for (int y = 0; y < framed.height(); ++y)
    grey.insert(grey.end(), framed.constScanLine(y), framed.constScanLine(y) + framed.width());
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(framed.width()), static_cast<unsigned>(framed.height()));
  zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  zbar::zbar_scan_image(scanner, image);
  std::vector<std::string> texts;
  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
    texts.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return texts;
}

}  // namespace vq::test
