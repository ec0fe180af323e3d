#include "designers/remoteview/spystream.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/text/charsets.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

// The shade's checkerboard lies over the picture at 115 of 255.
constexpr uint32_t kShadeAlpha = 115;

[[noreturn]] void ReadError() { throw EReadError("Stream read error"); }
[[noreturn]] void RangeError() { throw ERangeError("Range check error"); }

// A payload read as a zero-filled record of size bytes.
template <size_t N>
std::array<uint8_t, N> Record(const uint8_t* p, size_t n) {
  std::array<uint8_t, N> r{};
  std::memcpy(r.data(), p, std::min(n, N));
  return r;
}

// Exact reads of a command's fixed parts.
class TPayload {
 public:
  TPayload(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  const uint8_t* Take(size_t count) {
    if (n_ - pos_ < count) ReadError();
    const uint8_t* at = p_ + pos_;
    pos_ += count;
    return at;
  }
  uint8_t Byte() { return *Take(1); }
  TSpyPoint Point() { return ReadSpyPoint(Take(3)); }
  size_t Left() const { return n_ - pos_; }
  const uint8_t* Rest() const { return p_ + pos_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

QRect RegionOf(TSpyPoint topLeft, TSpyPoint bottomRight) {
  // GDI rectangles exclude their right and bottom edges.
  return QRect(QPoint(topLeft.X, topLeft.Y), QPoint(bottomRight.X - 1, bottomRight.Y - 1));
}

QRgb Opaque(uint32_t colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }

void SolidFill(QImage& image, const QRect& rect, uint32_t colour) {
  const QRect r = rect.intersected(image.rect());
  if (r.isEmpty()) return;
  const QRgb c = Opaque(colour);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + r.left(), line + r.right() + 1, c);
  }
}

uint32_t Mix(uint32_t c1, uint32_t c2, int64_t step, int64_t steps) {
  if (steps <= 0) return c1;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int64_t a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
    out |= static_cast<uint32_t>(a + (b - a) * step / steps) << shift;
  }
  return out;
}

// A two-vertex gradient over the rectangle, left to right or top to bottom.
void GradientFill(QImage& image, const QRect& rect, uint32_t c1, uint32_t c2, bool vertical) {
  const QRect r = rect.intersected(image.rect());
  if (r.isEmpty()) return;
  if (vertical) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const QRgb c = Opaque(Mix(c1, c2, y - rect.top(), rect.height()));
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      std::fill(line + r.left(), line + r.right() + 1, c);
    }
    return;
  }
  std::vector<QRgb> row(static_cast<size_t>(r.width()));
  for (int x = r.left(); x <= r.right(); ++x) row[x - r.left()] = Opaque(Mix(c1, c2, x - rect.left(), rect.width()));
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::copy(row.begin(), row.end(), reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left());
}

// Copies source's rectangle at from onto image at to; a transparent source
// skips its key colour, the bottom-left pixel's.
void Blit(QImage& image, QPoint to, const QImage& source, QRect from, bool transparent) {
  const QImage src = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = src.isNull() ? 0 : (src.pixel(0, src.height() - 1) & 0xFFFFFFu);
  for (int dy = 0; dy < from.height(); ++dy) {
    const int sy = from.top() + dy, ty = to.y() + dy;
    if (sy < 0 || sy >= src.height() || ty < 0 || ty >= image.height()) continue;
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(ty));
    for (int dx = 0; dx < from.width(); ++dx) {
      const int sx = from.left() + dx, tx = to.x() + dx;
      if (sx < 0 || sx >= src.width() || tx < 0 || tx >= image.width()) continue;
      const QRgb c = in[sx] & 0xFFFFFFu;
      if (transparent && c == key) continue;
      out[tx] = 0xFF000000u | c;
    }
  }
}

int32_t LittleInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A BMP payload whose header stays within the bounds and whose bytes are all
// there; refused before Qt allocates anything for it.
void CheckBmp(const uint8_t* p, size_t n) {
  if (n < 26 || p[0] != 'B' || p[1] != 'M') throw ESpyException("Bitmap payload is not a BMP file");
  const int64_t declared = static_cast<uint32_t>(LittleInt32(p + 2));
  const int64_t width = LittleInt32(p + 18);
  const int64_t height = LittleInt32(p + 22);
  if (declared > static_cast<int64_t>(n)) throw ESpyException("Bitmap payload is shorter than its header declares");
  if (width <= 0 || width > kMaxSpyScreenSide || height == 0 || std::abs(height) > kMaxSpyScreenSide)
    throw ESpyException("Bitmap payload is larger than 4096 x 4096");
}

bool IsSpyCommand(uint8_t code) {
  return (code >= scInvalidate && code <= scShade) || (code >= scText && code <= scFile);
}

}  // namespace

TSpyPoint ReadSpyPoint(const uint8_t* bytes) {
  const uint32_t v = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
  auto field = [](uint32_t f) -> int32_t {
    if (f == 0x800) return 2048;
    return f & 0x800 ? static_cast<int32_t>(f) - 0x1000 : static_cast<int32_t>(f);
  };
  return {field(v >> 12), field(v & 0xFFF)};
}

void WriteSpyPoint(TSpyPoint point, uint8_t* bytes) {
  const uint32_t x = static_cast<uint32_t>(std::clamp(point.X, -2048, 2048)) & 0xFFF;
  const uint32_t y = static_cast<uint32_t>(std::clamp(point.Y, -2048, 2048)) & 0xFFF;
  bytes[0] = static_cast<uint8_t>(y);
  bytes[1] = static_cast<uint8_t>((x & 0xF) << 4 | y >> 8);
  bytes[2] = static_cast<uint8_t>(x >> 4);
}

std::string SpyFrame(uint8_t code, std::string_view payload) {
  std::string frame(1, static_cast<char>(code));
  frame += static_cast<char>(payload.size() & 0xFF);
  if (code >= 127) frame += static_cast<char>(payload.size() >> 8 & 0xFF);
  frame += payload;
  return frame;
}

bool IsBareSpyFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxSpyFileName) return false;
  if (name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':';
  });
}

TSpyReader::TSpyReader(std::string receivedFolder) : receivedFolder_(std::move(receivedFolder)) {
  if (receivedFolder_.empty()) return;
  fs::create_directories(receivedFolder_);
  fs::create_directories(fs::path(receivedFolder_) / kSpyTempFolder);
  for (const char* kind : kSpyFileKindFolders) fs::create_directories(fs::path(receivedFolder_) / kind);
}

void TSpyReader::SetCanvas(QImage* target, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kMaxSpyScreenSide || height > kMaxSpyScreenSide)
    throw ESpyException("The cash station's screen resolution must be between 1 x 1 and 4096 x 4096");
  std::lock_guard guard(lock_);
  target_ = target;
  offScreen_ = QImage(width, height, QImage::Format_ARGB32);
  offScreen_.fill(0xFF000000u);
  *target_ = offScreen_.copy();
}

void TSpyReader::Write(const uint8_t* data, size_t count) {
  if (OnRawData) OnRawData(data, count);
  // With nothing pending the block is decoded where it lies; only its
  // incomplete tail is kept.
  const bool inPlace = input_.empty();
  if (!inPlace) {
    input_.insert(input_.end(), data, data + count);
    data = input_.data();
    count = input_.size();
  }
  const uint8_t* at = data;
  const uint8_t* const end = data + count;
  std::exception_ptr failure;
  while (end - at >= 2) {
    const uint8_t code = *at;
    const bool wide = code >= 127;
    if (wide && end - at < 3) break;
    const size_t head = wide ? 3 : 2;
    const size_t length = wide ? at[1] | at[2] << 8 : at[1];
    if (static_cast<size_t>(end - at) < head + length) break;
    // The frame is consumed before it runs, so a failing one is never re-run.
    const uint8_t* payload = at + head;
    at = payload + length;
    if (!IsSpyCommand(code)) continue;
    try {
      ExecuteCommand(code, payload, length);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // One move per block, not per frame.
  if (inPlace)
    input_.assign(at, end);
  else
    input_.erase(input_.begin(), input_.begin() + (at - data));
  if (failure) std::rethrow_exception(failure);
}

void TSpyReader::Paint(bool whole, const QRect& region) {
  std::lock_guard guard(lock_);
  if (!target_ || offScreen_.isNull()) return;
  if (target_->size() != offScreen_.size() || target_->format() != offScreen_.format()) {
    QPainter painter(target_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (whole)
      painter.drawImage(QPoint(0, 0), offScreen_);
    else
      painter.drawImage(region.topLeft(), offScreen_, region);
    return;
  }
  const QRect r = whole ? offScreen_.rect() : region.intersected(offScreen_.rect());
  if (r.isEmpty()) return;
  const size_t bytes = static_cast<size_t>(r.width()) * 4;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(target_->scanLine(y) + r.left() * 4, offScreen_.constScanLine(y) + r.left() * 4, bytes);
}

void TSpyReader::ExecuteCommand(uint8_t code, const uint8_t* p, size_t n) {
  switch (code) {
    case scInvalidate: {
      const auto r = Record<13>(p, n);
      const bool whole = (r[6] & 4) == 0;
      const QRect region = whole ? QRect() : RegionOf(ReadSpyPoint(&r[7]), ReadSpyPoint(&r[10]));
      Paint(whole, region);
      if (OnScreenUpdate) OnScreenUpdate();
      break;
    }
    case scClearTexts:
      texts_.clear();
      break;
    case scFill:
      Fill(p, n);
      break;
    case scFrame:
      Frame(p, n);
      break;
    case scImage:
      Image(p, n);
      break;
    case scCachedText:
    case scText:
      Text(code, p, n);
      break;
    case scLine:
      Line(p, n);
      break;
    case scFont:
      Font(p, n);
      break;
    case scPalette: {
      TPayload in(p, n);
      const uint8_t* e = in.Take(4);
      palette_[e[0]] = static_cast<uint32_t>(e[1]) << 16 | static_cast<uint32_t>(e[2]) << 8 | e[3];
      break;
    }
    case scShade:
      Shade(p, n);
      break;
    case scBitmap:
      Bitmap(p, n);
      break;
    case scFile:
      FilePiece(p, n);
      break;
    default:
      break;
  }
}

void TSpyReader::Fill(const uint8_t* p, size_t n) {
  const auto r = Record<9>(p, n);
  const QRect rect = RegionOf(ReadSpyPoint(&r[0]), ReadSpyPoint(&r[3]));
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  const uint32_t c1 = palette_[r[6]], c2 = palette_[r[7]];
  if (r[8] == 0)
    SolidFill(offScreen_, rect, c1);
  else
    GradientFill(offScreen_, rect, c1, c2, r[8] == 1);
}

void TSpyReader::Frame(const uint8_t* p, size_t n) {
  const auto r = Record<9>(p, n);
  const TSpyPoint tl = ReadSpyPoint(&r[0]), br = ReadSpyPoint(&r[3]);
  const int32_t w = r[7] == 0 ? 1 : r[7];
  const uint32_t a = palette_[r[6]], b = palette_[n < 9 ? r[6] : r[8]];
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  SolidFill(offScreen_, RegionOf(tl, {br.X, tl.Y + w}), a);
  SolidFill(offScreen_, RegionOf(tl, {tl.X + w, br.Y}), a);
  SolidFill(offScreen_, RegionOf({tl.X, br.Y - w}, br), b);
  SolidFill(offScreen_, RegionOf({br.X - w, tl.Y}, br), b);
}

void TSpyReader::Image(const uint8_t* p, size_t n) {
  const auto r = Record<14>(p, n);
  const TSpyPoint origin = ReadSpyPoint(&r[0]);
  TSpyPoint tl = ReadSpyPoint(&r[8]), br = ReadSpyPoint(&r[11]);
  if (n < 14) tl = br = {};
  if (!OnRequestImage) return;
  const TSpyImage image = OnRequestImage(r[3], LittleInt32(&r[4]));
  if (image.Image.isNull()) return;
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  if (tl == br)
    Blit(offScreen_, QPoint(tl.X, tl.Y), image.Image, image.Image.rect(), image.Transparent);
  else
    Blit(offScreen_, QPoint(tl.X, tl.Y), image.Image, QRect(tl.X - origin.X, tl.Y - origin.Y, br.X - tl.X, br.Y - tl.Y),
         image.Transparent);
}

void TSpyReader::Text(uint8_t code, const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const uint8_t* head = in.Take(8);
  TSpyFontSlot& slot = fonts_[head[0] >> 4];
  if (head[0] & 2) slot.Height = static_cast<int8_t>(in.Byte());
  const TSpyPoint at = in.Point();
  std::string text;
  if (code == scCachedText) {
    // A missing index is no index the cache holds.
    const size_t index = in.Left() >= 2 ? in.Rest()[0] | in.Rest()[1] << 8 : texts_.size();
    text = index < texts_.size() ? texts_[index] : kSpyMissingText;
  } else {
    text.assign(reinterpret_cast<const char*>(in.Rest()), in.Left());
  }
  const bool remember = code == scText && (head[0] & 1);
  if (remember && texts_.size() >= static_cast<size_t>(kMaxSpyTexts))
    throw ESpyException("The text cache holds 65536 texts already");
  QString shown;
  if (head[0] & 8) {
    // The station's wide buffer holds 254 characters and the terminator.
    shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).left(254);
  } else if (!text.empty()) {
    const std::u16string wide = CharsetStrToWide(slot.Charset, kModeCodePage, text);
    shown = QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
  }
  if (!shown.isEmpty()) {
    std::lock_guard guard(lock_);
    if (!offScreen_.isNull()) {
      QPainter painter(&offScreen_);
      QFont font = slot.Defined ? QFont(slot.FaceName) : QFont();
      if (slot.Height != 0) font.setPixelSize(std::min(std::abs(slot.Height), 512));
      font.setBold(slot.Styles & 1);
      font.setItalic(slot.Styles & 2);
      font.setUnderline(slot.Styles & 4);
      font.setStrikeOut(slot.Styles & 8);
      painter.setFont(font);
      painter.setPen(QColor::fromRgb(Opaque(palette_[head[1]])));
      painter.setClipRect(RegionOf(ReadSpyPoint(head + 2), ReadSpyPoint(head + 5)));
      // The reference point is the top-left of the text cell, not its baseline.
      painter.drawText(QPoint(at.X, at.Y + QFontMetrics(font).ascent()), shown);
    }
  }
  if (remember) texts_.push_back(std::move(text));
}

void TSpyReader::Line(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const TSpyPoint from = in.Point(), to = in.Point();
  const uint8_t colour = in.Byte(), width = in.Byte();
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  QPainter painter(&offScreen_);
  painter.setPen(QPen(QColor::fromRgb(Opaque(palette_[colour])), std::max<int>(width, 1)));
  painter.drawLine(from.X, from.Y, to.X, to.Y);
}

void TSpyReader::Font(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const uint8_t* head = in.Take(2);
  if (head[1] > 15) RangeError();
  TSpyFontSlot& slot = fonts_[head[1]];
  if (head[0] & 0x10) slot.Charset = in.Byte();
  if (head[0] & 0x20) slot.Height = static_cast<int8_t>(in.Byte());
  slot.FaceName = QString::fromLatin1(reinterpret_cast<const char*>(in.Rest()), static_cast<qsizetype>(in.Left()));
  slot.Styles = head[0] & 0x0F;
  slot.Defined = true;
}

void TSpyReader::Shade(const uint8_t* p, size_t n) {
  const auto r = Record<9>(p, n);
  const QRect rect = RegionOf(ReadSpyPoint(&r[0]), ReadSpyPoint(&r[3]));
  std::lock_guard guard(lock_);
  const QRect c = rect.intersected(offScreen_.rect());
  if (c.isEmpty()) return;
  // The 0xAA/0x55 rows started at row (Left + Top) mod 2 put white wherever
  // x + y is even on the whole picture, black elsewhere.
  for (int y = c.top(); y <= c.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(offScreen_.scanLine(y));
    for (int x = c.left(); x <= c.right(); ++x) {
      const uint32_t pattern = (x + y) % 2 == 0 ? 255 : 0;
      const QRgb d = line[x];
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t v = (pattern * kShadeAlpha + ((d >> shift) & 0xFF) * (255 - kShadeAlpha) + 127) / 255;
        out |= v << shift;
      }
      line[x] = out;
    }
  }
}

void TSpyReader::Bitmap(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const TSpyPoint tl = in.Point();
  in.Point();
  if (in.Left() == 0) return;
  CheckBmp(in.Rest(), in.Left());
  const QImage bmp = QImage::fromData(in.Rest(), static_cast<int>(in.Left()), "BMP");
  if (bmp.isNull()) throw ESpyException("Bitmap payload cannot be read");
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  Blit(offScreen_, QPoint(tl.X, tl.Y), bmp, bmp.rect(), false);
}

void TSpyReader::FilePiece(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const uint8_t kind = in.Byte();
  const uint8_t nameLength = in.Byte();
  const std::string name(reinterpret_cast<const char*>(in.Take(nameLength)), nameLength);
  const bool last = in.Byte() & 1;
  if (kind >= kSpyFileKindFolders.size()) RangeError();
  if (!IsBareSpyFileName(name)) throw ESpyException("Refused received file name '" + name + "'");
  if (receivedFolder_.empty()) throw ESpyException("No folder for received files");
  const fs::path temp = fs::path(receivedFolder_) / kSpyTempFolder / name;
  std::error_code ec;
  const auto had = fs::exists(temp, ec) ? fs::file_size(temp, ec) : 0;
  if (static_cast<int64_t>(had) + static_cast<int64_t>(in.Left()) > kMaxSpyFileBytes) {
    fs::remove(temp, ec);
    throw ESpyException("Received file '" + name + "' is larger than 16 MiB");
  }
  {
    std::ofstream out(temp, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(in.Rest()), static_cast<std::streamsize>(in.Left()));
    if (!out) throw ESpyException("Cannot write received file '" + name + "'");
  }
  if (!last) return;
  const fs::path final = fs::path(receivedFolder_) / kSpyFileKindFolders[kind] / name;
  fs::remove(final, ec);
  fs::rename(temp, final, ec);
  if (ec) throw ESpyException("Cannot store received file '" + name + "': " + ec.message());
}

}  // namespace vq
