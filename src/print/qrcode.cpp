#include "print/qrcode.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "rtl/streams.h"

namespace vq {

namespace {

QRecLevel EncoderLevel(uint8_t level) {
  switch (level) {
    case 2:
      return QR_ECLEVEL_M;
    case 3:
      return QR_ECLEVEL_Q;
    default:  // 0, 1 and everything out of range
      return QR_ECLEVEL_L;
  }
}

struct InputFree {
  void operator()(QRinput* input) const { QRinput_free(input); }
};
struct CodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

TQRcode::TQRcode(std::string_view text, uint8_t level) {
  // The input API rather than QRcode_encodeString8bit: the latter refuses an
  // empty text, which must still give a (data-less) symbol.
  std::unique_ptr<QRinput, InputFree> input{QRinput_new2(0, EncoderLevel(level))};
  if (!input) return;
  if (!text.empty() && QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()),
                                      reinterpret_cast<const unsigned char*>(text.data())) != 0)
    return;
  std::unique_ptr<QRcode, CodeFree> code{QRcode_encodeInput(input.get())};
  if (!code || code->width <= 0) return;
  const size_t cells = static_cast<size_t>(code->width) * static_cast<size_t>(code->width);
  modules_.resize(cells);
  for (size_t i = 0; i < cells; ++i) modules_[i] = code->data[i] & 1;  // bit 0 is the module's colour
  size_ = code->width;
}

bool TQRcode::IsDark(int row, int column) const {
  if (row < 0 || column < 0 || row >= size_ || column >= size_) return false;
  return modules_[static_cast<size_t>(row) * static_cast<size_t>(size_) + static_cast<size_t>(column)] != 0;
}

void TQRcode::GetRowModules(int row, bool* modules, int count) const {
  for (int c = 0; c < count; ++c) modules[c] = c < size_ && IsDark(row, c);
}

int TQRcode::ForEachRow(TQRRowCallback callback, bool bottomUp, void* userData) const {
  if (size_ == 0) return 0;
  std::unique_ptr<bool[]> modules{new bool[static_cast<size_t>(size_)]};
  int result = 0;
  for (int i = 0; i < size_; ++i) {
    GetRowModules(bottomUp ? size_ - 1 - i : i, modules.get(), size_);
    result = callback(modules.get(), size_ - 1, userData);
    if (result < 0) break;
  }
  return result;
}

namespace {

constexpr int kBmpHeaderSize = 54;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

int Nearest(double v) { return static_cast<int>(std::lround(v)); }

struct Picture {
  std::vector<uint8_t> bytes;
  int imageSize = 0;
  int rows = 0;  // pixel rows appended so far, bottom row first
  double pitch = 0;
  double left = 0;
  double y = 0;  // where the next symbol row starts, counted from the bottom

  void AppendPixel(uint32_t colour) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(colour >> (8 * i)));
  }
  void AppendWhiteRow() {
    for (int x = 0; x < imageSize; ++x) AppendPixel(kWhite);
    ++rows;
  }
};

int DrawSymbolRow(const bool* modules, int highIndex, void* userData) {
  auto& p = *static_cast<Picture*>(userData);
  const int from = Nearest(p.y);
  const int to = Nearest(p.y + p.pitch);
  p.y += p.pitch;
  for (int index = from; index < to; ++index) {
    if (index < 0) continue;
    if (index >= p.imageSize) return -1;
    std::vector<uint32_t> row(static_cast<size_t>(p.imageSize), kWhite);
    double x = p.left;
    for (int c = 0; c <= highIndex; ++c, x += p.pitch) {
      const int end = Nearest(x + p.pitch);
      for (int px = Nearest(x); px < end; ++px)
        if (px >= 0 && px < p.imageSize) row[static_cast<size_t>(px)] = modules[c] ? kBlack : kWhite;
    }
    for (uint32_t colour : row) p.AppendPixel(colour);
    ++p.rows;
  }
  return 0;
}

}  // namespace

int QRCodeToBitmapStream(std::string_view text, int imageSize, int qrSize, int left, int top, uint8_t level,
                         TStream& stream) {
  if (imageSize < 0 || qrSize < 0) return -1;
  const uint32_t pixelBytes = static_cast<uint32_t>(imageSize) * static_cast<uint32_t>(imageSize) * 4U;
  Picture p;
  p.bytes.assign(kBmpHeaderSize, 0);
  PutU16(p.bytes, 0, 0x4D42);
  PutU32(p.bytes, 2, pixelBytes + kBmpHeaderSize);
  PutU32(p.bytes, 10, kBmpHeaderSize);
  PutU32(p.bytes, 14, 40);
  PutU32(p.bytes, 18, static_cast<uint32_t>(imageSize));
  PutU32(p.bytes, 22, static_cast<uint32_t>(imageSize));
  PutU16(p.bytes, 26, 1);
  PutU16(p.bytes, 28, 32);
  PutU32(p.bytes, 34, pixelBytes);
  PutU32(p.bytes, 38, 4000);
  PutU32(p.bytes, 42, 4000);

  const TQRcode code{text, level};
  if (code.Size() == 0) return -3;
  if (code.Size() > qrSize) return -4;

  p.bytes.reserve(kBmpHeaderSize + pixelBytes);
  p.imageSize = imageSize;
  p.pitch = static_cast<double>(qrSize) / code.Size();
  p.left = left;
  p.y = static_cast<double>(imageSize) - top - qrSize;
  // The bottom margin; a margin taller than the image stops at its top so
  // the pixel data never outgrows what the header announces.
  for (int index = 0; index < Nearest(p.y) && index < imageSize; ++index) p.AppendWhiteRow();
  code.ForEachRow(DrawSymbolRow, true, &p);
  const int topEnd = Nearest(p.y + top);
  for (int index = std::max(Nearest(p.y), p.rows); index < topEnd && index < imageSize; ++index) p.AppendWhiteRow();

  stream.WriteBuffer(p.bytes.data(), static_cast<int64_t>(p.bytes.size()));
  return 0;
}

void QRCodeToStream(std::string_view text, int size, uint8_t level, TStream& stream) {
  QRCodeToBitmapStream(text, size, size, 0, 0, level, stream);
}

}  // namespace vq
