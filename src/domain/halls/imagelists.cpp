#include "domain/halls/imagelists.h"

#include "domain/halls/halls.h"
#include "domain/staff/access.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

void PutLE(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

std::string MakePlaceholder() {
  constexpr uint32_t kWidth = 32, kHeight = 32, kColours = 16;
  constexpr uint32_t kRowBytes = kWidth / 2;
  constexpr uint32_t kDataOffset = 14 + 40 + kColours * 4;
  constexpr uint32_t kFileSize = kDataOffset + kRowBytes * kHeight;  // 630
  std::string bmp = "BM";
  PutLE(bmp, kFileSize, 4);
  PutLE(bmp, 0, 4);
  PutLE(bmp, kDataOffset, 4);
  PutLE(bmp, 40, 4);
  PutLE(bmp, kWidth, 4);
  PutLE(bmp, kHeight, 4);
  PutLE(bmp, 1, 2);
  PutLE(bmp, 4, 2);
  PutLE(bmp, 0, 4);  // uncompressed
  PutLE(bmp, kRowBytes * kHeight, 4);
  PutLE(bmp, 0, 4);
  PutLE(bmp, 0, 4);
  PutLE(bmp, kColours, 4);
  PutLE(bmp, 0, 4);
  // The 16 standard colours: black, the dark ones, greys and the bright ones.
  static constexpr uint32_t kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                            0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                            0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (uint32_t c : kPalette) PutLE(bmp, c, 4);  // stored as blue, green, red, 0
  // A grey frame with a white face and a red cross: "no picture".
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; x += 2) {
      auto pixel = [&](uint32_t px) -> uint8_t {
        if (px == 0 || y == 0 || px == kWidth - 1 || y == kHeight - 1) return 8;
        if (px == y || px == kWidth - 1 - y) return 9;
        return 15;
      };
      bmp += char((pixel(x) << 4) | pixel(x + 1));
    }
  }
  bmp.pop_back();  // the declared size is one byte more than what is kept
  return bmp;
}

}  // namespace

const std::string& PlaceholderBitmapBytes() {
  static const std::string bytes = MakePlaceholder();
  return bytes;
}

// --- image lists

uint8_t TVQ7ImageList::GetPresetLocks() const {
  switch (FSysOrigin) {
    case soEditablePreset:
      return 0x30;
    case soReadOnlyPreset:
      return 0x39;
    case soInvisiblePreset:
      return lfPresetLocks;
    default:
      return 0;
  }
}

void TVQ7ImageList::SetParent(TLinkToImageList value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

// --- image nodes

uint8_t TImageNode::GetPresetLocks() {
  auto* list = ObjectAs<TVQ7ImageList>(FParent > 0 ? FindItemByRefNo(kImageListsRefNo, FParent, false) : nullptr);
  return list && (list->FSysOrigin == soReadOnlyPreset || list->FSysOrigin == soInvisiblePreset) ? 0x31 : 0;
}

void TImageNode::SetImage(const std::string& bytes) {
  FImage = bytes;
  if (!HasFlag(rfLoading)) imageChanged_ = true;
}

const std::string& TImageNode::GetPictureBytes() const {
  return ImageDecodableHook(FImage) ? FImage : PlaceholderBitmapBytes();
}

void TImageNode::SetEditState(bool editing) {
  if (!editing) imageChanged_ = false;
  inherited::SetEditState(editing);
}

void TImageNode::SetParent(TLinkToImageList value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

TVQ7ImageLists::TVQ7ImageLists() : TClassifier(TVQ7ImageList::StaticClass(), 16, 16) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

TImageNodes::TImageNodes() : TReferentCollection(TImageNode::StaticClass(), 64, 64) {}
TImageNodes::~TImageNodes() { LeaveHallPlanNotifier(this); }
void TImageNodes::AfterLoaded() { JoinHallPlanNotifier(this); }

VQ_BEGIN_CLASS(TVQ7ImageList)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(SysOrigin, &Self::FSysOrigin, &Self::FSysOrigin);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TImageNode)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(Image, &Self::GetImage, &Self::SetImage);
VQ_PROP(ImageType, &Self::FImageType, &Self::FImageType);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Stretch, &Self::GetStretch, &Self::SetStretch).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7ImageLists)
VQ_END_CLASS
VQ_BEGIN_CLASS(TImageNodes)
VQ_END_CLASS

}  // namespace vq
