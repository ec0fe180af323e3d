// The picture hooks of the visual reference items: a picture kind and an
// ident name a picture (0 image node, 1 to 4 hall plan by picture type,
// 5 built-in picture, 6 shared slot, 250 to 255 none). The cash-screen layer
// answers them; the program's start-up installs it. Without it there is no picture.
#pragma once

#include <cstdint>

#include "core/data/showitem.h"
#include "rtl/hook.h"

namespace vq {

// What takes a picture's graphic (a picture box, a button face).
class IGraphicTarget {
 public:
  virtual ~IGraphicTarget() = default;
  // picture is never empty here.
  virtual void SetGraphic(tNewReusableBitmap& picture) = 0;
  virtual void ClearGraphic() = 0;
};

// (kind, ident, out picture): the picture cleared, then set when there is one.
inline Hook<void(std::int32_t, std::int32_t, IPtr<tNewReusableBitmap>&)> GetPictureHook{
    [](std::int32_t, std::int32_t, IPtr<tNewReusableBitmap>& picture) { picture = nullptr; }};
// (kind, ident, target): the target's graphic from the picture; no picture leaves it alone.
inline Hook<void(std::int32_t, std::int32_t, IGraphicTarget&)> SetGraphicFromPictureHook{
    [](std::int32_t, std::int32_t, IGraphicTarget&) {}};

}  // namespace vq
