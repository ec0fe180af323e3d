// Colour arithmetic and per-pixel bitmap helpers: dimming and lightening,
// grey conversion, hue/lightness/saturation, a keyed blend of one picture
// into another, and the screen's usable colour depth. Colours are the class
// library's 32-bit values: red in the low byte, 0x1FFFFFFF for "no colour".
// Pictures are QImage; every formula is integer-exact.
#pragma once

#include <cstdint>
#include <string>

class QImage;

namespace vq {

using TColor = std::uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clFuchsia = 0xFF00FF;

constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

// The colour moved towards white by level (0..255): each channel becomes
// round(c * (1 - level/255) + level). White stays white.
TColor LightenColor(TColor color, int level);
// LightenColor, then the grey (77 R + 150 G + 29 B) div 256 in all channels.
TColor GrayLightenColor(TColor color, int level);

// Every pixel of bitmap by GrayLightenColor (kind 1) or LightenColor (kinds 0
// and 2); other kinds change nothing. Pixels of clFuchsia are left alone.
void DimBitmap(QImage& bitmap, int kind, int level);

// Hue, saturation and lightness on a 0..240 scale.
void RGBToHLS(TColor color, std::uint16_t& hue, std::uint16_t& saturation, std::uint16_t& lightness);

// Blends the width x height block of source at (sx, sy) over destination at
// (dx, dy) with level (0..255): each channel round(d + a s/255 - a d/255).
// Source pixels of the key colour are skipped (no key: clNone). Parts outside
// either picture are left out.
void AlphaBlendRect(QImage& destination, int dx, int dy, TColor key, int level, int width, int height,
                    const QImage& source, int sx, int sy);

// Bits per pixel of the primary screen (24 without a screen).
int GetScreenColorDepth();
// Our widgets draw icons with an alpha channel: the common-controls check of
// the icon depth always passes.
bool IsComCtl6();
// The screen depth, but 24 above 24 when icons cannot have alpha.
int GetIconColorDepth();
// Loads the program's own resource name of the type ("BITMAP": the built-in
// bitmaps) into bitmap; false when bitmap is null or there is no such resource.
bool LoadBitmapFromResource(const std::string& name, QImage* bitmap, const std::string& type = "BITMAP");

// The rule behind GetIconColorDepth, for any screen depth.
int IconColorDepthFor(int screenDepth, bool alphaIcons);

}  // namespace vq
