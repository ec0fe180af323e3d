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
#include "rtl/scopeguard.h"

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

int64_t Area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }

// The window of the work bound's seconds.
constexpr int64_t kSpySecondMs = 1000;
// A screen of the work bound counts at least this many pixels.
constexpr int64_t kSpyMinScreenPixels = 1024 * 1024;
// Work is reckoned in pixels, one about the time of a pixel the shade blends;
// what costs more than its pixels is weighed as so many pixels.
constexpr int64_t kSpyPainterCost = 1024;      // a painter begun on the picture
constexpr int64_t kSpyTextCost = 8192;         // a font matched and a text laid out
constexpr int64_t kSpyLineStepCost = 8;        // each step of a line
constexpr int kSpyCachedGlyphSize = 64;        // larger glyphs are filled as paths,
constexpr int64_t kSpyPathGlyphWeight = 20;    // some twenty times the work a pixel
constexpr int64_t kSpyDefaultTextHeight = 16;  // the cells of a slot without a height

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

// Where source's rectangle at from lands on image at to, in image
// coordinates: only the pixels both pictures have.
QRect BlitArea(const QImage& image, QPoint to, const QImage& source, const QRect& from) {
  const QRect inSource = from.intersected(source.rect());
  return inSource.translated(to - from.topLeft()).intersected(image.rect());
}

// Copies source's rectangle at from onto image at to; a transparent source
// skips its key colour, the bottom-left pixel's.
void Blit(QImage& image, QPoint to, const QImage& source, const QRect& from, bool transparent) {
  const QRect target = BlitArea(image, to, source, from);
  if (target.isEmpty()) return;
  const QImage src = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = src.pixel(0, src.height() - 1) & 0xFFFFFFu;
  const QPoint shift = from.topLeft() - to;
  for (int ty = target.top(); ty <= target.bottom(); ++ty) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(ty + shift.y())) + shift.x();
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(ty));
    for (int tx = target.left(); tx <= target.right(); ++tx) {
      const QRgb c = in[tx] & 0xFFFFFFu;
      if (transparent && c == key) continue;
      out[tx] = 0xFF000000u | c;
    }
  }
}

// Decoding a picture of another format copies it as ARGB32 first.
int64_t ConversionBytes(const QImage& source) {
  return source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
             ? 0
             : int64_t(source.width()) * source.height() * 4;
}

int32_t LittleInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The size a BMP payload declares, once its header stays within the bounds
// and all its bytes are there; refused before Qt allocates anything for it.
QSize CheckBmp(const uint8_t* p, size_t n) {
  if (n < 26 || p[0] != 'B' || p[1] != 'M') throw ESpyException("Bitmap payload is not a BMP file");
  const int64_t declared = static_cast<uint32_t>(LittleInt32(p + 2));
  const int64_t width = LittleInt32(p + 18);
  const int64_t height = LittleInt32(p + 22);
  if (declared > static_cast<int64_t>(n)) throw ESpyException("Bitmap payload is shorter than its header declares");
  if (width <= 0 || width > kMaxSpyScreenSide || height == 0 || std::abs(height) > kMaxSpyScreenSide)
    throw ESpyException("Bitmap payload is larger than 4096 x 4096");
  return QSize(static_cast<int>(width), static_cast<int>(std::abs(height)));
}

bool IsSpyCommand(uint8_t code) {
  return (code >= scInvalidate && code <= scShade) || (code >= scText && code <= scFile);
}

}  // namespace

TSpyWorkBound SpyWorkBoundFor(int32_t width, int32_t height) {
  const int64_t screen = std::max<int64_t>(int64_t(std::max(width, 0)) * std::max(height, 0), kSpyMinScreenPixels);
  // Pictures decoded: a screen's worth of ARGB32 a block, four a second.
  return {.PixelsPerBlock = 4 * screen,
          .PixelsPerSecond = 16 * screen,
          .DecodedPerBlock = 4 * screen,
          .DecodedPerSecond = 16 * screen};
}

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

TSpyReader::TSpyReader(std::string receivedFolder, Clock& clock)
    : receivedFolder_(std::move(receivedFolder)),
      clock_(clock),
      bound_(SpyWorkBoundFor(0, 0)),
      secondStart_(clock.NowMs()) {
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
  // Every pixel is opaque, so the premultiplied form holds the same values
  // and spares the painter a conversion at each line and text.
  offScreen_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  offScreen_.fill(0xFF000000u);
  *target_ = offScreen_.copy();
  bound_ = SpyWorkBoundFor(width, height);
  heldWhole_ = false;
  heldRegion_ = QRect();
}

void TSpyReader::Write(const uint8_t* data, size_t count) {
  if (OnRawData) OnRawData(data, count);
  const int64_t now = clock_.NowMs();
  if (now - secondStart_ >= kSpySecondMs || now < secondStart_) {
    second_ = {};
    secondStart_ = now;
  }
  block_ = {};
  inBlock_ = true;
  ScopeExit leaveBlock([this] { inBlock_ = false; });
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
  // A repaint held back goes out once the bound has room for it.
  if (heldWhole_ || !heldRegion_.isEmpty()) Invalidate(false, QRect(), true);
  if (block_.Skipped > 0 && OnWorkSkipped) OnWorkSkipped();
  if (failure) std::rethrow_exception(failure);
}

bool TSpyReader::Fits(int64_t pixels, int64_t decoded) const {
  if (!inBlock_) return true;
  return block_.Pixels + pixels <= bound_.PixelsPerBlock && second_.Pixels + pixels <= bound_.PixelsPerSecond &&
         block_.Decoded + decoded <= bound_.DecodedPerBlock && second_.Decoded + decoded <= bound_.DecodedPerSecond;
}

bool TSpyReader::Charge(int64_t pixels, int64_t decoded) {
  if (!Fits(pixels, decoded)) {
    ++block_.Skipped;
    ++second_.Skipped;
    ++skippedTotal_;
    return false;
  }
  if (!inBlock_) return true;
  for (TSpyWork* work : {&block_, &second_}) {
    work->Pixels += pixels;
    work->Decoded += decoded;
  }
  return true;
}

void TSpyReader::Invalidate(bool whole, const QRect& region, bool retry) {
  if (offScreen_.isNull()) {
    if (!retry && OnScreenUpdate) OnScreenUpdate();
    return;
  }
  const bool all = whole || heldWhole_;
  QRect r = all ? offScreen_.rect() : region.intersected(offScreen_.rect());
  if (!all && !heldRegion_.isEmpty()) r = r.isEmpty() ? heldRegion_ : r.united(heldRegion_);
  if (retry ? !Fits(Area(r), 0) : !Charge(Area(r), 0)) {
    heldWhole_ = all;
    heldRegion_ = all ? QRect() : r;
    return;
  }
  if (retry) Charge(Area(r), 0);
  heldWhole_ = false;
  heldRegion_ = QRect();
  Paint(all, r);
  if (OnScreenUpdate) OnScreenUpdate();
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
      Invalidate(whole, whole ? QRect() : RegionOf(ReadSpyPoint(&r[7]), ReadSpyPoint(&r[10])), false);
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
  if (offScreen_.isNull() || !Charge(Area(rect.intersected(offScreen_.rect())), 0)) return;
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
  const QRect bands[] = {RegionOf(tl, {br.X, tl.Y + w}), RegionOf(tl, {tl.X + w, br.Y}), RegionOf({tl.X, br.Y - w}, br),
                         RegionOf({br.X - w, tl.Y}, br)};
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  int64_t pixels = 0;
  for (const QRect& band : bands) pixels += Area(band.intersected(offScreen_.rect()));
  if (!Charge(pixels, 0)) return;
  for (int i = 0; i < 4; ++i) SolidFill(offScreen_, bands[i], i < 2 ? a : b);
}

void TSpyReader::Image(const uint8_t* p, size_t n) {
  const auto r = Record<14>(p, n);
  const TSpyPoint origin = ReadSpyPoint(&r[0]);
  TSpyPoint tl = ReadSpyPoint(&r[8]), br = ReadSpyPoint(&r[11]);
  if (n < 14) tl = br = {};
  if (!OnRequestImage) return;
  const TSpyImage image = OnRequestImage(r[3], LittleInt32(&r[4]));
  if (image.Image.isNull()) return;
  const QRect from = tl == br ? image.Image.rect() : QRect(tl.X - origin.X, tl.Y - origin.Y, br.X - tl.X, br.Y - tl.Y);
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  const QRect target = BlitArea(offScreen_, QPoint(tl.X, tl.Y), image.Image, from);
  if (target.isEmpty() || !Charge(Area(target), ConversionBytes(image.Image))) return;
  Blit(offScreen_, QPoint(tl.X, tl.Y), image.Image, from, image.Transparent);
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
  Draw(slot, head, at, text);
  if (remember) texts_.push_back(std::move(text));
}

void TSpyReader::Draw(const TSpyFontSlot& slot, const uint8_t* head, TSpyPoint at, const std::string& text) {
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  const QRect clip = RegionOf(ReadSpyPoint(head + 2), ReadSpyPoint(head + 5)).intersected(offScreen_.rect());
  // A character moves the pen on by a pixel at least, so none past the
  // clip's right edge shows.
  const int64_t visible = int64_t(clip.right()) - at.X + 1;
  if (clip.isEmpty() || visible <= 0 || text.empty()) return;
  QString shown;
  if (head[0] & 8) {
    // The station's wide buffer holds 254 characters and the terminator.
    shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).left(254);
  } else {
    const std::u16string wide = CharsetStrToWide(slot.Charset, kModeCodePage, text);
    shown = QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
  }
  shown.truncate(static_cast<qsizetype>(std::min<int64_t>(visible, shown.size())));
  if (shown.isEmpty()) return;
  const int64_t height = slot.Height != 0 ? std::min(std::abs(slot.Height), 512) : kSpyDefaultTextHeight;
  const int64_t width = std::min<int64_t>(int64_t(shown.size()) * height, kMaxSpyScreenSide * 2);
  const QRect cells(at.X, at.Y, static_cast<int>(width), static_cast<int>(height));
  const int64_t weight = height > kSpyCachedGlyphSize ? kSpyPathGlyphWeight : 1;
  if (!Charge(kSpyTextCost + weight * Area(cells.intersected(clip)), static_cast<int64_t>(text.size()))) return;
  QPainter painter(&offScreen_);
  QFont font = slot.Defined ? QFont(slot.FaceName) : QFont();
  if (slot.Height != 0) font.setPixelSize(std::min(std::abs(slot.Height), 512));
  font.setBold(slot.Styles & 1);
  font.setItalic(slot.Styles & 2);
  font.setUnderline(slot.Styles & 4);
  font.setStrikeOut(slot.Styles & 8);
  painter.setFont(font);
  painter.setPen(QColor::fromRgb(Opaque(palette_[head[1]])));
  painter.setClipRect(clip);
  // The reference point is the top-left of the text cell, not its baseline.
  painter.drawText(QPoint(at.X, at.Y + QFontMetrics(font).ascent()), shown);
}

void TSpyReader::Line(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const TSpyPoint from = in.Point(), to = in.Point();
  const uint8_t colour = in.Byte(), width = in.Byte();
  const int pen = std::max<int>(width, 1);
  std::lock_guard guard(lock_);
  if (offScreen_.isNull()) return;
  // The pen's stroke: no more than its box, nor than its length times its width.
  const QRect box = QRect(QPoint(std::min(from.X, to.X), std::min(from.Y, to.Y)),
                          QPoint(std::max(from.X, to.X), std::max(from.Y, to.Y)))
                        .adjusted(-pen, -pen, pen, pen)
                        .intersected(offScreen_.rect());
  const int64_t length = std::max(std::abs(to.X - from.X), std::abs(to.Y - from.Y)) + 1;
  if (!Charge(kSpyPainterCost + kSpyLineStepCost * length + std::min(Area(box), (length + pen) * pen), 0)) return;
  QPainter painter(&offScreen_);
  painter.setPen(QPen(QColor::fromRgb(Opaque(palette_[colour])), pen));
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
  if (c.isEmpty() || !Charge(Area(c), 0)) return;
  // Each channel blended with white and with black, ahead of the pixels.
  static const auto blend = [] {
    std::array<std::array<uint8_t, 256>, 2> table{};
    for (uint32_t pattern = 0; pattern < 2; ++pattern)
      for (uint32_t v = 0; v < 256; ++v)
        table[pattern][v] = static_cast<uint8_t>((pattern * 255 * kShadeAlpha + v * (255 - kShadeAlpha) + 127) / 255);
    return table;
  }();
  // The 0xAA/0x55 rows started at row (Left + Top) mod 2 put white wherever
  // x + y is even on the whole picture, black elsewhere.
  for (int y = c.top(); y <= c.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(offScreen_.scanLine(y));
    for (int x = c.left(); x <= c.right(); ++x) {
      const auto& to = blend[(x + y) % 2 == 0 ? 1 : 0];
      const QRgb d = line[x];
      line[x] = 0xFF000000u | uint32_t(to[d >> 16 & 0xFF]) << 16 | uint32_t(to[d >> 8 & 0xFF]) << 8 | to[d & 0xFF];
    }
  }
}

void TSpyReader::Bitmap(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const TSpyPoint tl = in.Point();
  in.Point();
  if (in.Left() == 0) return;
  const QSize size = CheckBmp(in.Rest(), in.Left());
  {
    // Decoding makes a picture of the declared size whatever the payload's.
    std::lock_guard guard(lock_);
    if (offScreen_.isNull()) return;
    const QRect placed = QRect(QPoint(tl.X, tl.Y), size).intersected(offScreen_.rect());
    if (!Charge(Area(placed), int64_t(size.width()) * size.height() * 4)) return;
  }
  const QImage bmp = QImage::fromData(in.Rest(), static_cast<int>(in.Left()), "BMP");
  if (bmp.isNull()) throw ESpyException("Bitmap payload cannot be read");
  std::lock_guard guard(lock_);
  Blit(offScreen_, QPoint(tl.X, tl.Y), bmp, bmp.rect(), false);
}

void TSpyReader::FilePiece(const uint8_t* p, size_t n) {
  TPayload in(p, n);
  const uint8_t kind = in.Byte();
  const uint8_t nameLength = in.Byte();
  const std::string name(reinterpret_cast<const char*>(in.Take(nameLength)), nameLength);
  const bool last = in.Byte() & 1;
  if (!IsBareSpyFileName(name)) throw ESpyException("Refused received file name '" + name + "'");
  if (receivedFolder_.empty()) throw ESpyException("No folder for received files");
  const bool known = std::find(receivedNames_.begin(), receivedNames_.end(), name) != receivedNames_.end();
  if (!known && receivedNames_.size() >= static_cast<size_t>(kMaxSpyFiles))
    throw ESpyException("Received file '" + name + "' is one more than the 64 files a view takes");
  const fs::path temp = fs::path(receivedFolder_) / kSpyTempFolder / name;
  std::error_code ec;
  const auto had = fs::exists(temp, ec) ? fs::file_size(temp, ec) : 0;
  const auto piece = static_cast<int64_t>(in.Left());
  if (static_cast<int64_t>(had) + piece > kMaxSpyFileBytes) {
    fs::remove(temp, ec);
    throw ESpyException("Received file '" + name + "' is larger than 16 MiB");
  }
  if (receivedBytes_ + piece > kMaxSpyReceivedBytes) {
    fs::remove(temp, ec);
    throw ESpyException("Received file '" + name + "' goes past the 64 MiB of files a view takes");
  }
  if (!known) receivedNames_.push_back(name);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(in.Rest()), static_cast<std::streamsize>(in.Left()));
    if (!out) throw ESpyException("Cannot write received file '" + name + "'");
  }
  receivedBytes_ += piece;
  if (!last) return;
  // A kind without a folder fails on the last piece; its pieces stay in Tmp.
  if (kind >= kSpyFileKindFolders.size()) RangeError();
  const fs::path final = fs::path(receivedFolder_) / kSpyFileKindFolders[kind] / name;
  fs::remove(final, ec);
  fs::rename(temp, final, ec);
  if (ec) throw ESpyException("Cannot store received file '" + name + "': " + ec.message());
}

}  // namespace vq
