// Icons: choosing the best image of an icon file for a size and colour
// depth, and the tinting, greying and overlaying of icons. Icons are QImage
// in ARGB32; the alpha channel is the icon's mask. Icon files (.ico) come
// from the program's icon source (Qt resources by default, injectable for
// tests). Nothing here raises: a failed step answers false or an empty image
// and tells the failure hook, when one is set, the step's name.
#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vq {

// Where icon files come from: names without extension.
class IIconSource {
 public:
  virtual ~IIconSource() = default;
  virtual std::vector<std::string> ListNames() const = 0;
  // The .ico file of name; empty when there is none.
  virtual QByteArray Data(const std::string& name) const = 0;
};

// The program's icons: every "<name>.ico" under the Qt resource folder
// ":/icons".
std::unique_ptr<IIconSource> NewResourceIconSource();
// The icon source in use; SetIconSource(nullptr) goes back to the resources.
const IIconSource& IconSource();
void SetIconSource(std::unique_ptr<IIconSource> source);

// Told the name of a failed step ("FindBestIcon.FindResource", ...); an
// empty function removes it. A test seam: no program installs one, and the
// failed operation's result already tells its caller.
void SetIconFailureHook(std::function<void(const std::string&)> hook);

// The image of the icon file ico for width x height with the highest bit
// count not above maxDepth (entries scanned in order, a later one only
// replacing with a strictly higher count, stopping at exactly maxDepth).
// Answers the image's byte size and its data, or 0 and nothing.
int FindBestIcon(const QByteArray& ico, int width, int maxDepth, int height, QByteArray* image);

// The icon of that name from the icon source, decoded from the best image;
// a null image when there is none.
QImage LoadBestResIcon(const std::string& name, int width, int maxDepth, int height);

// The 256 greys: entry i is red = green = blue = i.
QImage CreateGrayscaleBitmap(int width, int height);

// Replaces icon by its tinted form: mode 1 does nothing (true); mode 2 greys
// and mode 3 fades it: the icon's colours are laid with the constant alpha
// 255 - level over white, and for mode 2 each pixel becomes the grey
// round(mean(R, G, B)). The mask stays the icon's own.
// The working bitmaps of tinting (a colour one and an 8-bit grey one), kept
// for one size: made again when another size is asked for, released by
// FreeCopyBitmaps once the image lists are filled.
struct TCopyBitmaps {
  QImage Color;
  QImage Grey;
};
TCopyBitmaps& InitCopyBitmaps(int width, int height);
void FreeCopyBitmaps();
// How often the copy bitmaps were made since start (for tests).
int CopyBitmapsMade();

bool TintIcon(QImage& icon, int level, int tintMode);

// Lays overlay over icon: its opaque pixels replace the icon's and become
// opaque in the result.
bool ImposeIcon(QImage& icon, const QImage& overlay);

// Lays icon over the bitmap at (0, 0). With cornerKey the icon's pixel at
// (0, 0) is taken as transparent besides its mask.
bool OverlayIconOnBmp(QImage& bitmap, const QImage& icon, bool cornerKey);

}  // namespace vq
