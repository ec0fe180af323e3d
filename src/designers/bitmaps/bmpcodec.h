// Windows bitmap files for the bitmap editor and the picture editors: our own
// reader and writer, because the pictures stay indexed (1, 4 or 8 bits per
// pixel) and the GUI library neither paints into indexed images nor writes 4 bits.
#pragma once

#include <string>

#include "designers/bitmaps/indexedraster.h"

namespace vq {

// The largest width or height a bitmap file may declare.
inline constexpr int32_t kMaxBitmapSide = 16384;

// The picture of a bitmap file image of 1, 4, 8, 24 or 32 bits per pixel,
// uncompressed (32 bits also with the standard channel masks). 24- and 32-bit
// pictures become 8 bits: their own colours when they have at most 256, else
// the nearest colours of the standard palette. A header that lies (a side
// beyond kMaxBitmapSide, fewer bytes than it declares, another compression or
// depth, an index beyond the palette) raises EInvalidGraphic "Bitmap image is
// not valid" before the pixels are allocated.
TIndexedRaster ReadBitmap(const std::string& data);

// The bitmap file image of the picture at its own depth and palette.
std::string WriteBitmap(const TIndexedRaster& picture);

// File forms of the two above; LoadBitmapFile raises EInvalidGraphic also for
// a file that can't be read, SaveBitmapFile EFCreateError for one that can't be written.
TIndexedRaster LoadBitmapFile(const std::string& fileName);
void SaveBitmapFile(const TIndexedRaster& picture, const std::string& fileName);

}  // namespace vq
