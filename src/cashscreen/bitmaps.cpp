#include "cashscreen/bitmaps.h"

#include <QBuffer>
#include <cstring>
#include <vector>

#include "core/data/bmppng.h"
#include "core/data/resources.h"
#include "rtl/filer.h"
#include "rtl/streams.h"
#include "ui/shitem.h"

namespace vq {

void LoadGraphicFromResource(TBMP& graphic, const void* instance, std::string_view name) {
  TMemoryStream data;
  if (!LoadResourceToStream(instance, RT_RCDATA, name, data))
    throw EResNotFound("Resource " + std::string(name) + " not found");
  QImage picture;
  if (!picture.loadFromData(static_cast<const uchar*>(data.Memory()), static_cast<int>(data.Size())))
    throw EInvalidGraphic("Bitmap image is not valid");
  graphic.SetImage(picture);
}

void TBMP::LoadFromResourceName(const void* instance, std::string_view name) {
  LoadGraphicFromResource(*this, instance, name);
}

void TBMP::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TBMP>(source)) {
    image_ = other->image_;
    transparent_ = other->transparent_;
    return;
  }
  TPersistent::Assign(source);
}

void TBMP::ReadData(TStream& stream) {
  std::uint32_t size = 0;
  stream.ReadBuffer(&size, 4);
  if (size > stream.Size() - stream.Position()) throw EReadError("Bitmap image is not valid");
  std::string bytes(size, '\0');
  stream.ReadBuffer(bytes.data(), size);
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
    throw EReadError("Bitmap image is not valid");
  image_ = image;
}

void TBMP::WriteData(TStream& stream) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image_.save(&buffer, "BMP");
  const auto size = static_cast<std::uint32_t>(bytes.size());
  stream.WriteBuffer(&size, 4);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBMP::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty("Data", MethodOf<&TBMP::ReadData>(this), MethodOf<&TBMP::WriteData>(this),
                             !image_.isNull());
}

std::int32_t TReusableBitmap::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == tNewReusableBitmap::IID) {
    *obj = static_cast<tNewReusableBitmap*>(this);
    _AddRef();
    return 0;
  }
  return TInterfacedObject::QueryInterface(iid, obj);
}

TBMP* TReusableBitmap::GetBitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBMP>();
  return bitmap_.get();
}

void TReusableBitmap::Clear() {
  if (!IsEmpty()) bitmap_.reset();
}

QImage PictureImage(tNewReusableBitmap* picture) {
  if (auto* own = dynamic_cast<iReusableBitmap*>(picture)) return own->IsEmpty() ? QImage() : own->GetBitmap()->Image();
  if (auto* res = dynamic_cast<TResBitmap*>(picture)) return res->Image();
  return {};
}

bool PictureIsEmpty(tNewReusableBitmap* picture) {
  if (!picture) return true;
  if (auto* own = dynamic_cast<iReusableBitmap*>(picture)) return own->IsEmpty();
  return picture->GetWidth() == 0 || picture->GetHeight() == 0;
}

void DefaultImageProvider(std::uint8_t imageType, std::int32_t imageIndex, IPtr<tNewReusableBitmap>& bitmap) {
  bitmap = nullptr;
  if (imageType == 0 && imageIndex <= 0) GetResBitmap(false, imageIndex, bitmap);
}

namespace {
std::vector<std::function<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)>>& Chain() {
  static std::vector<std::function<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)>> chain;
  return chain;
}
}  // namespace

void ChainImageProvider(std::function<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)> first) {
  // A reset hook (tests) starts a new chain.
  if (!ImageProvider.IsSet()) Chain().clear();
  Chain().insert(Chain().begin(), std::move(first));
  ImageProvider.Set([](std::uint8_t type, std::int32_t index, IPtr<tNewReusableBitmap>& bitmap) {
    for (const auto& provider : Chain()) {
      bitmap = nullptr;
      provider(type, index, bitmap);
      if (bitmap) return;
    }
    DefaultImageProvider(type, index, bitmap);
  });
}

VQ_BEGIN_CLASS(TBMP)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReusableBitmap)
VQ_END_CLASS

}  // namespace vq
