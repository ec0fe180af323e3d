// QR Code symbols over libqrencode: TQRcode encodes one text at one
// error-correction level and hands out its rows of dark/light modules, and
// QRCodeToBitmapStream renders a symbol as a 32-bit bottom-up BMP picture.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/forward.h"

namespace vq {

// Called once per symbol row with the row's modules (true = dark) and the
// index of the last one; a negative result stops the walk.
using TQRRowCallback = int (*)(const bool* modules, int highIndex, void* userData);

class TQRcode {
 public:
  // Encodes the text's bytes as they are, in 8-bit mode, at the smallest
  // version that holds them. Levels 0 and 1 give L, 2 M, 3 Q; any other
  // value is taken as 0. Raises nothing: a failure leaves Size() 0. An empty
  // text gives the 21-module symbol holding no data.
  TQRcode(std::string_view text, uint8_t level);

  // Modules on one side; 0 when no symbol could be made.
  int Size() const { return size_; }
  // Whether module (row, column) is dark; false outside the symbol.
  bool IsDark(int row, int column) const;
  // Clears `count` entries of `modules`, then marks the dark modules of `row`
  // (0 is the top row) among the first Size() of them.
  void GetRowModules(int row, bool* modules, int count) const;
  // Visits the rows, from the last to the first with `bottomUp`; stops after
  // the first negative callback result and answers the last result (0 when
  // there was no row).
  int ForEachRow(TQRRowCallback callback, bool bottomUp, void* userData) const;

 private:
  int size_ = 0;
  std::vector<uint8_t> modules_;  // size_ × size_, row by row, 1 = dark
};

// Writes at the stream's position an imageSize × imageSize 32-bit BMP of the
// QR code of `text`, the symbol filling a qrSize square whose top-left corner
// is `left` pixels from the left and `top` from the top, white elsewhere.
// Answers 0 when written; -1 for a negative imageSize or qrSize, -3 when no
// symbol could be made, -4 when qrSize is below the symbol's Size. Writes
// nothing unless it answers 0.
int QRCodeToBitmapStream(std::string_view text, int imageSize, int qrSize, int left, int top, uint8_t level,
                         TStream& stream);
// The picture of `text` filling a size × size image; the result is dropped.
void QRCodeToStream(std::string_view text, int size, uint8_t level, TStream& stream);

}  // namespace vq
