#include "ui/loadicons.h"

#include <algorithm>

#include "ui/graphics.h"
#include "ui/iconutils.h"

namespace vq {

const TImageStyle kImageStyles[kImageStyleCount] = {
    {1, 0, nullptr},      {2, 90, "SSI_DRAFT"}, {2, 90, nullptr},        {2, 90, "SSI_SUB_INACTIVE"},
    {1, 0, "SSI_PRESET"}, {3, 120, "SSI_CUT"},  {3, 120, "SSI_DELETED"},
};

namespace {

int StyledIconDepth() { return std::max(GetIconColorDepth(), 4); }

QImage Overlay(int style, int size) {
  const char* name = kImageStyles[style].Overlay;
  return name ? LoadBestResIcon(name, size, StyledIconDepth(), size) : QImage();
}

}  // namespace

int TvqImageList::Add(const QImage& image) {
  if (image.width() != Width || image.height() != Height) return -1;
  Images.push_back(image);
  return static_cast<int>(Images.size()) - 1;
}

bool AddStyledImages(TvqImageList* list, const std::string& prefix, TImageStyleSet styles, TNameIndexList* nameToIndex,
                     const std::function<void(int)>& progress) {
  if (!list || list->Width != list->Height || (list->Width != 16 && list->Width != 32)) return false;
  const int size = list->Width;
  QImage overlays[kImageStyleCount];
  for (int s = 0; s < kImageStyleCount; ++s) overlays[s] = Overlay(s, size);
  std::vector<std::string> names = IconSource().ListNames();
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.starts_with(prefix)) {
      const QImage icon = LoadBestResIcon(name, size, StyledIconDepth(), size);
      for (int s = 0; s < kImageStyleCount && !icon.isNull(); ++s) {
        if (!(styles & (1u << s))) continue;
        QImage copy = icon;
        if (!TintIcon(copy, kImageStyles[s].TintLevel, kImageStyles[s].TintMode)) continue;
        if (kImageStyles[s].Overlay && !ImposeIcon(copy, overlays[s])) continue;
        const int index = list->Add(copy);
        if (nameToIndex && index >= 0) nameToIndex->emplace_back(name + std::to_string(s), index);
      }
    }
    if (progress) progress(static_cast<int>(i));
  }
  return true;
}

void ApplyImageStyle(QImage& bitmap, int style) {
  if (bitmap.isNull() || style < 0 || style >= kImageStyleCount) return;
  if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  const TImageStyle& st = kImageStyles[style];
  const QRgb key = bitmap.pixel(0, 0);
  if (st.TintMode == 2 || st.TintMode == 3) {
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        const QRgb p = bitmap.pixel(x, y);
        if (p == key) continue;
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        if (st.TintMode == 2) {
          r = g = b = ((r + g + b + 1) / 3 + 192) / 2;
        } else {
          auto fade = [&](int c) { return c + ((255 - c) * st.TintLevel + 127) / 255; };
          r = fade(r);
          g = fade(g);
          b = fade(b);
        }
        bitmap.setPixel(x, y, qRgba(r, g, b, qAlpha(p)));
      }
    }
  }
  if (st.Overlay) {
    const int size = bitmap.width() == 16 ? 16 : 32;
    const QImage overlay = Overlay(style, size);
    if (!overlay.isNull()) OverlayIconOnBmp(bitmap, overlay, true);
  }
}

}  // namespace vq
