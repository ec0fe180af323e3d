// The manager's side of a cash station's screen stream: cuts the pushed bytes
// into command frames, keeps the palette, font slots and remembered texts they
// build up, and draws each command on an opaque off-screen picture that Paint
// copies to the view's picture. The drawing a block and a second of blocks may
// cost is bounded; received file pieces land below a folder the owner gives,
// bounded in count and size. GUI thread only; the drawing lock is held by every
// drawing call.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "rtl/clock.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_DECLARE_EXCEPTION(ESpyException, Exception);

// Bounds checked before anything is allocated from what a datagram says.
inline constexpr int32_t kMaxSpyScreenSide = 4096;
inline constexpr int32_t kMaxSpyTexts = 65536;
inline constexpr int64_t kMaxSpyFileBytes = 16 * 1024 * 1024;
inline constexpr size_t kMaxSpyFileName = 255;
// What one decoder takes in received files: distinct names and bytes in all.
inline constexpr int32_t kMaxSpyFiles = 64;
inline constexpr int64_t kMaxSpyReceivedBytes = 64 * 1024 * 1024;

// Command codes of the stream.
enum TSpyCommand : uint8_t {
  scInvalidate = 3,
  scClearTexts = 4,
  scFill = 5,
  scFrame = 6,
  scImage = 7,
  scCachedText = 8,
  scLine = 9,
  scFont = 10,
  scPalette = 11,
  scShade = 12,
  scText = 128,
  scBitmap = 129,
  scFile = 130,
};

// The text drawn for a cache index the cache does not hold.
inline constexpr const char* kSpyMissingText = "#!#";
// The folders of received files below the received-files folder, by kind.
inline constexpr std::array<const char*, 4> kSpyFileKindFolders = {"ANY", "Bmp", "TTF", "FON"};
inline constexpr const char* kSpyTempFolder = "Tmp";

// What the frames of one block (a datagram) and of the blocks of one second
// may cost the thread that decodes them: pixels written (drawing and the
// copies to the view's picture, with texts and lines weighed by their work)
// and bytes decoded (pictures' pixels as ARGB32, texts' characters). A
// drawing frame past either bound is skipped; the state the stream builds
// (palette, fonts, remembered texts, files) still follows it.
struct TSpyWorkBound {
  int64_t PixelsPerBlock = 0;
  int64_t PixelsPerSecond = 0;
  int64_t DecodedPerBlock = 0;
  int64_t DecodedPerSecond = 0;
};

// The bound for a screen: four screens of drawing and one of decoded
// pictures a block, four times that a second; a screen counts at least
// 1024 x 1024 pixels.
TSpyWorkBound SpyWorkBoundFor(int32_t width, int32_t height);

// Work done and frames skipped.
struct TSpyWork {
  int64_t Pixels = 0;
  int64_t Decoded = 0;
  int64_t Skipped = 0;
};

struct TSpyPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TSpyPoint&) const = default;
};

// A packed point: 24 bits little-endian, x in bits 12-23 and y in bits 0-11,
// each two's complement except that 0x800 reads as +2048.
TSpyPoint ReadSpyPoint(const uint8_t* bytes);
// Each coordinate clamped to -2048..2048 first.
void WriteSpyPoint(TSpyPoint point, uint8_t* bytes);

// The frame header of a command with a payload of length bytes: 1 length
// byte below code 127, else 2 little-endian. The encoder of tests and benches.
std::string SpyFrame(uint8_t code, std::string_view payload);

// Whether name may be a received file's name: non-empty, at most 255 bytes,
// no "/", "\", ":", "..", nor control characters.
bool IsBareSpyFileName(std::string_view name);

// A stored image the owner hands over; a transparent one skips the pixels of
// its bottom-left pixel's colour.
struct TSpyImage {
  QImage Image;
  bool Transparent = false;
};

// One font slot as the font command left it.
struct TSpyFontSlot {
  QString FaceName;
  int32_t Charset = 0;
  int32_t Height = 0;
  uint8_t Styles = 0;  // bits 0-3: bold, italic, underline, strike-out
  bool Defined = false;
};

class TSpyReader {
 public:
  // Prepares receivedFolder (created with its parents) and its folders Tmp,
  // ANY, Bmp, TTF and FON. An empty folder keeps received files off. clock
  // tells the seconds of the work bound.
  explicit TSpyReader(std::string receivedFolder, Clock& clock = CurrentClock());
  TSpyReader(const TSpyReader&) = delete;
  TSpyReader& operator=(const TSpyReader&) = delete;

  // Binds the view's picture and makes it and the off-screen picture black
  // pictures of the station's resolution, with the work bound of that
  // screen; raises ESpyException above 4,096 x 4,096.
  void SetCanvas(QImage* target, int32_t width, int32_t height);

  // Appends the block and runs every complete frame within the work bound.
  // A frame that fails is cut off before it runs and the frames after it
  // still run; the first failure is raised at the end, so the caller leaves
  // the block unacknowledged. A region whose repaint was over the bound is
  // repainted with the next one that is not, at the latest.
  void Write(const uint8_t* data, size_t count);

  // Copies the off-screen picture, all or the region, to the view's picture.
  void Paint(bool whole, const QRect& region);

  // Raised by a frame: EReadError for a payload short of its fixed part,
  // ERangeError for a font slot above 15 or a file kind above 3 on a file's
  // last piece, ESpyException for a bound exceeded or a refused file name.
  // Outside Write no work bound applies.
  void ExecuteCommand(uint8_t code, const uint8_t* payload, size_t length);

  const TSpyWorkBound& WorkBound() const { return bound_; }
  void SetWorkBound(const TSpyWorkBound& bound) { bound_ = bound; }
  // The work of the last block.
  const TSpyWork& BlockWork() const { return block_; }
  // Frames skipped over the bound since the decoder was made.
  int64_t SkippedFrames() const { return skippedTotal_; }
  // Received files begun and their bytes, since the decoder was made.
  int32_t ReceivedFiles() const { return static_cast<int32_t>(receivedNames_.size()); }
  int64_t ReceivedBytes() const { return receivedBytes_; }

  std::function<void(const uint8_t*, size_t)> OnRawData;
  std::function<void()> OnScreenUpdate;
  // After a block that skipped frames over the work bound.
  std::function<void()> OnWorkSkipped;
  // The station's stored image of a kind and ident; a null image when none.
  std::function<TSpyImage(uint8_t kind, int32_t ident)> OnRequestImage;

  const QImage& OffScreen() const { return offScreen_; }
  std::mutex& DrawLock() { return lock_; }
  const std::vector<std::string>& Texts() const { return texts_; }
  uint32_t PaletteEntry(uint8_t index) const { return palette_[index]; }
  const TSpyFontSlot& FontSlot(int slot) const { return fonts_[slot]; }
  const std::string& ReceivedFolder() const { return receivedFolder_; }
  // Bytes of an incomplete frame waiting for the next block.
  size_t Pending() const { return input_.size(); }

 private:
  void Fill(const uint8_t* p, size_t n);
  void Frame(const uint8_t* p, size_t n);
  void Image(const uint8_t* p, size_t n);
  void Text(uint8_t code, const uint8_t* p, size_t n);
  // Draws a text of slot with the head of its frame, within the bound.
  void Draw(const TSpyFontSlot& slot, const uint8_t* head, TSpyPoint at, const std::string& text);
  void Line(const uint8_t* p, size_t n);
  void Font(const uint8_t* p, size_t n);
  void Shade(const uint8_t* p, size_t n);
  void Bitmap(const uint8_t* p, size_t n);
  void FilePiece(const uint8_t* p, size_t n);
  // Whether work of pixels and decoded bytes fits what the block and the
  // second have left (always, outside Write).
  bool Fits(int64_t pixels, int64_t decoded) const;
  // Charges the work when it fits; counts a skipped frame when not.
  bool Charge(int64_t pixels, int64_t decoded);
  // Copies the region with the repaint held back before it, when they fit;
  // else holds both back. retry: the held repaint alone, no frame of its own.
  void Invalidate(bool whole, const QRect& region, bool retry);

  std::vector<uint8_t> input_;
  QImage* target_ = nullptr;
  QImage offScreen_;
  std::vector<std::string> texts_;
  std::array<uint32_t, 256> palette_{};
  std::array<TSpyFontSlot, 16> fonts_{};
  std::mutex lock_;
  std::string receivedFolder_;
  std::vector<std::string> receivedNames_;
  int64_t receivedBytes_ = 0;

  Clock& clock_;
  TSpyWorkBound bound_;
  bool inBlock_ = false;
  TSpyWork block_;
  TSpyWork second_;
  int64_t secondStart_ = 0;
  int64_t skippedTotal_ = 0;
  // The repaint held back over the bound: nothing, a region or the whole.
  QRect heldRegion_;
  bool heldWhole_ = false;
};

}  // namespace vq
