// Pictures of the reference data are stored as Windows bitmaps; the XML query
// interface hands them out as PNG. Safe for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/sysutils.h"

namespace vq {

// A byte string that is not a readable bitmap.
VQ_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// result := the PNG file image of the bitmap file image in data (1, 4, 8, 16,
// 24 or 32 bits per pixel, uncompressed; any PNG of the same pixels). Raises
// EInvalidGraphic "Bitmap image is not valid" for anything else.
void BitmapStringToPng(const std::string& data, std::string& result);

// The little-endian 32- and 16-bit values at byte at of a bitmap file image;
// EInvalidGraphic when they run past its end.
uint32_t BmpU32(const std::string& data, size_t at);
uint16_t BmpU16(const std::string& data, size_t at);

}  // namespace vq
