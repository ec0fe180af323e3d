#include "cashscreen/qrcodepanel.h"

#include <algorithm>

#include "print/qrcode.h"
#include "rtl/streams.h"

namespace vq {

TQRCodePanel::TQRCodePanel(TComponent* owner) : TGCustomBMPPanel(owner) { TBasePanel::SetColor(0); }

void TQRCodePanel::SetQRCodeData(const std::string& value) {
  data_ = value;
  Repaint();
}

void TQRCodePanel::SetQRCorrectLvl(std::int32_t value) {
  level_ = value >= 1 && value <= 3 ? value : 0;
  Repaint();
}

void TQRCodePanel::UpdateQRPicture() {
  TMemoryStream stream;
  QRCodeToStream(data_, std::min(Width(), Height()), static_cast<std::uint8_t>(level_), stream);
  QImage image;
  if (stream.Size() > 0)
    image.loadFromData(static_cast<const uchar*>(stream.Memory()), static_cast<int>(stream.Size()), "BMP");
  TBMP bitmap;
  bitmap.SetImage(image);
  SetPicture(&bitmap);
}

void TQRCodePanel::PaintContent() {
  UpdateQRPicture();
  TGCustomBMPPanel::PaintContent();
}

VQ_BEGIN_CLASS(TQRCodePanel)
VQ_PROP(QRCodeData, &Self::QRCodeData, &Self::SetQRCodeData);
VQ_PROP(QRCorrectLvl, &Self::QRCorrectLvl, &Self::SetQRCorrectLvl).Default(0);
VQ_END_CLASS

}  // namespace vq
