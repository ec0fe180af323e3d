#include "designers/bitmaps/bmpcodec.h"

#include <fstream>
#include <iterator>
#include <unordered_map>

#include "core/data/bmppng.h"

namespace vq {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

uint32_t U32(const std::string& d, size_t at) { return BmpU32(d, at); }
uint16_t U16(const std::string& d, size_t at) { return BmpU16(d, at); }
void Put32(std::string& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(char(uint8_t(v >> (8 * i))));
}
void Put16(std::string& d, uint16_t v) {
  d.push_back(char(uint8_t(v)));
  d.push_back(char(uint8_t(v >> 8)));
}

uint64_t Stride(int64_t width, uint32_t bits) { return ((uint64_t(width) * bits + 31) / 32) * 4; }

// Deep pixels reduced to indices: their own palette while it fits in 256
// colours, else the nearest colours of the standard palette.
class TColourReducer {
 public:
  explicit TColourReducer(size_t pixelCount) : colours_(pixelCount) {}
  void Add(size_t at, TRgb colour) { colours_[at] = colour; }
  void Apply(TIndexedRaster& picture) {
    std::unordered_map<TRgb, uint8_t> indices;
    std::vector<TRgb> palette;
    for (TRgb c : colours_) {
      if (indices.contains(c)) continue;
      if (palette.size() == 256) {
        palette.clear();
        break;
      }
      indices.emplace(c, uint8_t(palette.size()));
      palette.push_back(c);
    }
    if (palette.empty()) {
      indices.clear();
      palette = TIndexedRaster::StandardPalette(8);
    }
    picture.SetPalette(palette);
    const int32_t w = picture.Width();
    for (size_t at = 0; at < colours_.size(); ++at) {
      auto [it, added] = indices.try_emplace(colours_[at], 0);
      if (added) it->second = picture.NearestIndex(colours_[at]);
      picture.SetIndex(int32_t(at % size_t(w)), int32_t(at / size_t(w)), it->second);
    }
  }

 private:
  std::vector<TRgb> colours_;
};

}  // namespace

TIndexedRaster ReadBitmap(const std::string& d) {
  if (d.size() < kFileHeaderSize + kInfoHeaderSize || d[0] != 'B' || d[1] != 'M') Invalid();
  const uint32_t offset = U32(d, 10);
  const uint32_t headerSize = U32(d, 14);
  if (headerSize < kInfoHeaderSize || kFileHeaderSize + uint64_t(headerSize) > d.size()) Invalid();
  const auto width = int32_t(U32(d, 18));
  const auto rawHeight = int32_t(U32(d, 22));
  const uint16_t bits = U16(d, 28);
  const uint32_t compression = U32(d, 30);
  uint32_t colours = U32(d, 46);
  if (width <= 0 || width > kMaxBitmapSide || rawHeight == 0 || rawHeight < -kMaxBitmapSide ||
      rawHeight > kMaxBitmapSide)
    Invalid();
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Invalid();
  if (compression == 3) {
    // Only the plain channel layout is taken; any other mask set is refused.
    if (bits != 32 || U32(d, 54) != 0xFF0000 || U32(d, 58) != 0xFF00 || U32(d, 62) != 0xFF) Invalid();
  } else if (compression != 0) {
    Invalid();
  }
  std::vector<TRgb> palette;
  if (bits <= 8) {
    if (colours == 0) colours = 1u << bits;
    if (colours > (1u << bits)) Invalid();
    const size_t at = kFileHeaderSize + headerSize;
    if (at + 4 * size_t(colours) > d.size()) Invalid();
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(U32(d, at + 4 * size_t(i)) & 0xFFFFFF);
  }
  const uint64_t stride = Stride(width, bits);
  if (offset > d.size() || stride * uint64_t(height) > d.size() - offset) Invalid();

  TIndexedRaster picture(width, height, bits <= 8 ? bits : 8);
  const auto* base = reinterpret_cast<const uint8_t*>(d.data()) + offset;
  if (bits <= 8) {
    picture.SetPalette(palette);
    const uint32_t mask = (1u << bits) - 1;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = base + stride * uint64_t(topDown ? y : height - 1 - y);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t bitPos = uint32_t(x) * bits;
        const uint32_t index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & mask;
        if (index >= palette.size()) Invalid();
        picture.SetIndex(x, y, uint8_t(index));
      }
    }
    return picture;
  }
  TColourReducer reducer(size_t(width) * size_t(height));
  const uint32_t bytes = bits / 8;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = base + stride * uint64_t(topDown ? y : height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + size_t(x) * bytes;
      reducer.Add(size_t(y) * size_t(width) + size_t(x), TRgb(p[2]) << 16 | TRgb(p[1]) << 8 | p[0]);
    }
  }
  reducer.Apply(picture);
  return picture;
}

std::string WriteBitmap(const TIndexedRaster& picture) {
  const auto bits = uint32_t(picture.BitsPerPixel());
  const auto colours = uint32_t(picture.Palette().size());
  const uint64_t stride = Stride(picture.Width(), bits);
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * colours;
  const auto imageSize = uint32_t(stride * uint64_t(picture.Height()));
  std::string d;
  d.reserve(size_t(offset) + imageSize);
  d += "BM";
  Put32(d, offset + imageSize);
  Put32(d, 0);
  Put32(d, offset);
  Put32(d, kInfoHeaderSize);
  Put32(d, uint32_t(picture.Width()));
  Put32(d, uint32_t(picture.Height()));
  Put16(d, 1);
  Put16(d, uint16_t(bits));
  Put32(d, 0);
  Put32(d, imageSize);
  Put32(d, 3780);  // 96 dots per inch
  Put32(d, 3780);
  Put32(d, colours);
  Put32(d, 0);
  for (TRgb c : picture.Palette()) Put32(d, c & 0xFFFFFF);
  std::string row(stride, '\0');
  for (int32_t y = picture.Height() - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), '\0');
    for (int32_t x = 0; x < picture.Width(); ++x) {
      const uint32_t bitPos = uint32_t(x) * bits;
      row[bitPos / 8] = char(uint8_t(row[bitPos / 8]) |
                             uint8_t((picture.Index(x, y) & picture.IndexMask()) << (8 - bits - bitPos % 8)));
    }
    d += row;
  }
  return d;
}

TIndexedRaster LoadBitmapFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) Invalid();
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadBitmap(data);
}

void SaveBitmapFile(const TIndexedRaster& picture, const std::string& fileName) {
  const std::string data = WriteBitmap(picture);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(data.data(), std::streamsize(data.size())) || !out.flush())
    throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

}  // namespace vq
