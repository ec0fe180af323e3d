// Shared pictures of the cash-screen components: the streamed bitmap TBMP,
// the reference-counted iReusableBitmap through which many panels show one
// picture, and the process-wide image provider that hands pictures out by
// image type and index (by default the built-in pictures). GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/data/showitem.h"
#include "rtl/classes.h"
#include "rtl/hook.h"

namespace vq {

// No raw-data resource of the asked name.
VQ_DECLARE_EXCEPTION(EResNotFound, Exception);

// A bitmap that streams as the defined property Data (a 32-bit length, then
// the bitmap file).
class TBMP : public TPersistent {
  VQ_OBJECT(TBMP, TPersistent)

 public:
  // The picture of the raw-data resource of that name in module (HInstance:
  // the program). EResNotFound without one, EInvalidGraphic (bmppng.h) when
  // its bytes are no picture; the bitmap is then left as it was.
  void LoadFromResourceName(const void* instance, std::string_view name);
  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image) { image_ = image; }
  bool Empty() const { return image_.isNull(); }
  // Whether drawing leaves out the key colour (the bottom-left pixel).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) { transparent_ = value; }
  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

 private:
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);
  QImage image_;
  bool transparent_ = false;
};

// Any picture (BMP, PNG, JPEG, ICO by its bytes) of the raw-data resource of
// that name into graphic; fails as TBMP::LoadFromResourceName does.
void LoadGraphicFromResource(TBMP& graphic, const void* instance, std::string_view name);

// A shared picture with its bitmap: the windows layer's reusable bitmap (same
// interface identity) with the bitmap itself, emptiness and clearing.
class iReusableBitmap : public tNewReusableBitmap {
 public:
  // The bitmap, created on first use.
  virtual TBMP* GetBitmap() = 0;
  virtual bool IsEmpty() const = 0;
  // Frees a non-empty bitmap.
  virtual void Clear() = 0;
};

class TReusableBitmap : public TInterfacedObject, public iReusableBitmap {
  VQ_OBJECT(TReusableBitmap, TInterfacedObject)

 public:
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }
  TBMP* GetBitmap() override;
  bool IsEmpty() const override { return !bitmap_ || bitmap_->Empty(); }
  void Clear() override;
  int GetWidth() const override { return IsEmpty() ? 0 : bitmap_->Image().width(); }
  int GetHeight() const override { return IsEmpty() ? 0 : bitmap_->Image().height(); }

 private:
  std::unique_ptr<TBMP> bitmap_;
};

// The picture of a shared bitmap as an image (null for none), and whether it
// is empty; both serve any implementation of the windows layer's bitmap.
QImage PictureImage(tNewReusableBitmap* picture);
bool PictureIsEmpty(tNewReusableBitmap* picture);

// The built-in picture -index for image type 0 and an index of 0 or below; else none.
void DefaultImageProvider(std::uint8_t imageType, std::int32_t imageIndex, IPtr<tNewReusableBitmap>& bitmap);
// The process-wide image provider; subsystems that look pictures up in the
// image references chain in front of it with ChainImageProvider at start-up.
inline Hook<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)> ImageProvider{&DefaultImageProvider};
// Puts first in front of the providers installed so far: what it leaves
// empty is asked of them.
void ChainImageProvider(std::function<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)> first);

}  // namespace vq
